#include "codec/png_encode.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "codec/checksum.h"
#include "codec/deflate.h"
#include "codec/png_decode.h"
#include "codec/png_reconstruct.h"

namespace qm::codec {

namespace {

constexpr std::uint32_t kPngEffort = 8;

void put_u32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    out.push_back(static_cast<std::uint8_t>(v >> 24));
    out.push_back(static_cast<std::uint8_t>(v >> 16));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
    out.push_back(static_cast<std::uint8_t>(v));
}

// The magnitude of a filtered byte read as signed: the heuristic cost of a row is their sum.
std::uint32_t byte_cost(std::uint8_t v) { return v < 128 ? v : 256u - v; }

enum PngFilter : std::uint8_t { kNone = 0, kSub = 1, kUp = 2, kAverage = 3, kPaeth = 4 };

template <PngFilter F>
std::uint8_t filtered_byte(int x, int a, int b, int c) {
    if constexpr (F == kNone) return static_cast<std::uint8_t>(x);
    if constexpr (F == kSub) return static_cast<std::uint8_t>(x - a);
    if constexpr (F == kUp) return static_cast<std::uint8_t>(x - b);
    if constexpr (F == kAverage) return static_cast<std::uint8_t>(x - ((a + b) >> 1));
    return static_cast<std::uint8_t>(x - png_paeth(a, b, c));
}

template <PngFilter F>
void write_filtered(const std::uint8_t* x, const std::uint8_t* b, std::size_t n, std::uint8_t* dst) {
    for (std::size_t i = 0; i < n; ++i)
        dst[i] = filtered_byte<F>(x[i], i >= 4 ? x[i - 4] : 0, b[i], i >= 4 ? b[i - 4] : 0);
}

// The filter whose row costs least (the first of equal ones), then the row through it into dst.
// A row equal to the one above costs nothing through Up; only an all-zero row costs nothing
// through None, which comes first.
void filter_row(const std::uint8_t* x, const std::uint8_t* b, std::size_t n, std::uint8_t* dst) {
    PngFilter best = kNone;
    if (std::memcmp(x, b, n) == 0) {
        best = std::all_of(x, x + n, [](std::uint8_t v) { return v == 0; }) ? kNone : kUp;
    } else {
        std::uint64_t cost[5] = {0, 0, 0, 0, 0};
        for (std::size_t i = 0; i < n; ++i) {
            const int xi = x[i], bi = b[i], a = i >= 4 ? x[i - 4] : 0, c = i >= 4 ? b[i - 4] : 0;
            cost[kNone] += byte_cost(filtered_byte<kNone>(xi, a, bi, c));
            cost[kSub] += byte_cost(filtered_byte<kSub>(xi, a, bi, c));
            cost[kUp] += byte_cost(filtered_byte<kUp>(xi, a, bi, c));
            cost[kAverage] += byte_cost(filtered_byte<kAverage>(xi, a, bi, c));
            cost[kPaeth] += byte_cost(filtered_byte<kPaeth>(xi, a, bi, c));
        }
        for (std::uint8_t f = kSub; f <= kPaeth; ++f)
            if (cost[f] < cost[best]) best = static_cast<PngFilter>(f);
    }
    *dst++ = best;
    switch (best) {
        case kNone: std::memcpy(dst, x, n); break;
        case kSub: write_filtered<kSub>(x, b, n, dst); break;
        case kUp: write_filtered<kUp>(x, b, n, dst); break;
        case kAverage: write_filtered<kAverage>(x, b, n, dst); break;
        case kPaeth: write_filtered<kPaeth>(x, b, n, dst); break;
    }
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
    const std::vector<std::uint8_t> zero_row(n, 0);
    for (std::uint32_t y = 0; y < height; ++y) {
        const std::uint8_t* x = pixels.data() + std::size_t{y} * n;
        filter_row(x, y == 0 ? zero_row.data() : x - n, n, filtered.data() + std::size_t{y} * (n + 1));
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
