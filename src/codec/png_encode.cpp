#include "codec/png_encode.h"

#include <array>
#include <cstring>

#include "codec/checksum.h"
#include "codec/deflate.h"
#include "codec/png_decode.h"
#include "codec/png_reconstruct.h"

namespace qm::codec {

namespace {

constexpr std::uint32_t kPngEffort = 64;

void put_u32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    out.push_back(static_cast<std::uint8_t>(v >> 24));
    out.push_back(static_cast<std::uint8_t>(v >> 16));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
    out.push_back(static_cast<std::uint8_t>(v));
}

// The heuristic cost of a filtered row: the sum of its bytes read as signed magnitudes.
std::uint64_t row_cost(const std::uint8_t* row, std::size_t n) {
    std::uint64_t sum = 0;
    for (std::size_t i = 0; i < n; ++i) sum += row[i] < 128 ? row[i] : 256 - row[i];
    return sum;
}

}  // namespace

void write_png_chunk(std::vector<std::uint8_t>& out, const char (&type)[5], std::span<const std::uint8_t> data) {
    put_u32(out, static_cast<std::uint32_t>(data.size()));
    const std::size_t type_at = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    const std::uint32_t crc = crc32(std::span<const std::uint8_t>(out).subspan(type_at, 4 + data.size()));
    put_u32(out, crc);
}

Result<std::vector<std::uint8_t>, ImageError> encode_png_rgba8(std::span<const std::uint8_t> pixels,
                                                               std::uint32_t width, std::uint32_t height) {
    const std::uint64_t count = std::uint64_t{width} * height;
    if (count > UINT32_MAX || count > kMaxImagePixels) return image_fail("PNG dimensions exceed the image limit");
    if (width == 0 || height == 0) return image_fail("PNG dimensions must be nonzero");
    if (pixels.size() != count * 4) return image_fail("RGBA buffer length does not match dimensions");
    const std::uint64_t row_bytes = std::uint64_t{width} * 4;
    if (row_bytes > UINT32_MAX) return image_fail("PNG row length overflow");
    const std::uint64_t filtered_size = (row_bytes + 1) * height;
    if (filtered_size > UINT32_MAX) return image_fail("PNG filtered data length overflow");

    const std::size_t n = static_cast<std::size_t>(row_bytes);
    std::vector<std::uint8_t> filtered(static_cast<std::size_t>(filtered_size));
    std::array<std::vector<std::uint8_t>, 5> candidates;
    for (auto& c : candidates) c.resize(n);
    const std::vector<std::uint8_t> zero_row(n, 0);
    std::uint8_t* dst = filtered.data();
    for (std::uint32_t y = 0; y < height; ++y) {
        const std::uint8_t* x = pixels.data() + std::size_t{y} * n;
        const std::uint8_t* b = y == 0 ? zero_row.data() : x - n;
        std::uint8_t* none = candidates[0].data();
        std::uint8_t* sub = candidates[1].data();
        std::uint8_t* up = candidates[2].data();
        std::uint8_t* avg = candidates[3].data();
        std::uint8_t* paeth = candidates[4].data();
        for (std::size_t i = 0; i < n; ++i) {
            const int a = i >= 4 ? x[i - 4] : 0;
            const int c = i >= 4 ? b[i - 4] : 0;
            none[i] = x[i];
            sub[i] = static_cast<std::uint8_t>(x[i] - a);
            up[i] = static_cast<std::uint8_t>(x[i] - b[i]);
            avg[i] = static_cast<std::uint8_t>(x[i] - ((a + b[i]) >> 1));
            paeth[i] = static_cast<std::uint8_t>(x[i] - png_paeth(a, b[i], c));
        }
        std::size_t best = 0;
        std::uint64_t best_cost = row_cost(none, n);
        for (std::size_t t = 1; t < 5; ++t) {
            const std::uint64_t cost = row_cost(candidates[t].data(), n);
            if (cost < best_cost) {
                best_cost = cost;
                best = t;
            }
        }
        *dst++ = static_cast<std::uint8_t>(best);
        std::memcpy(dst, candidates[best].data(), n);
        dst += n;
    }

    const std::vector<std::uint8_t> stream = zlib_compress_parallel(filtered, kPngEffort);
    std::vector<std::uint8_t>().swap(filtered);
    std::vector<std::uint8_t> out;
    out.reserve(stream.size() + 57);
    out.insert(out.end(), kPngSignature.begin(), kPngSignature.end());
    std::vector<std::uint8_t> ihdr;
    put_u32(ihdr, width);
    put_u32(ihdr, height);
    ihdr.insert(ihdr.end(), {8, 6, 0, 0, 0});
    write_png_chunk(out, "IHDR", ihdr);
    const std::span<const std::uint8_t> all(stream);
    for (std::size_t at = 0; at < all.size(); at += kMaxIdatChunk)
        write_png_chunk(out, "IDAT", all.subspan(at, std::min(kMaxIdatChunk, all.size() - at)));
    write_png_chunk(out, "IEND", {});
    return out;
}

}  // namespace qm::codec
