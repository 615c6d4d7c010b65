#include "codec/png_encode.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "base/base64.h"
#include "base/panic.h"
#include "base/parallel.h"
#include "codec/byte_vectors.h"
#include "codec/checksum.h"
#include "codec/deflate.h"
#include "codec/png_decode.h"
#include "codec/png_filters.h"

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
std::uint8_t byte_cost(std::uint8_t v) { return std::min(v, static_cast<std::uint8_t>(0u - v)); }

enum PngFilter : std::uint8_t { kNone = 0, kSub = 1, kUp = 2, kAverage = 3, kPaeth = 4 };

template <PngFilter F>
std::uint8_t filtered_byte(std::uint8_t x, std::uint8_t a, std::uint8_t b, std::uint8_t c) {
    if constexpr (F == kNone) return static_cast<std::uint8_t>(x);
    if constexpr (F == kSub) return static_cast<std::uint8_t>(x - a);
    if constexpr (F == kUp) return static_cast<std::uint8_t>(x - b);
    if constexpr (F == kAverage) return static_cast<std::uint8_t>(x - ((a + b) >> 1));
    return static_cast<std::uint8_t>(x - png_paeth(a, b, c));
}

Bytes16 min16(Bytes16 a, Bytes16 b) { return a < b ? a : b; }
Bytes16 max16(Bytes16 a, Bytes16 b) { return a < b ? b : a; }

// The Paeth predictor of sixteen bytes in byte lanes: |p - a| = |b - c| and |p - b| = |a - c|,
// and |p - c| = |(b - c) + (a - c)| is the sum of the two when b and a lie on the same side of
// c, else their difference. The sum saturates at 255, which changes no comparison: both other
// distances are at most 255.
[[gnu::always_inline]] inline Bytes16 paeth16(Bytes16 a, Bytes16 b, Bytes16 c) {
    const Bytes16 pa = max16(b, c) - min16(b, c), pb = max16(a, c) - min16(a, c);
    const Bytes16 sum = pa + pb;
    const Bytes16 saturated = sum | reinterpret_cast<Bytes16>(sum < pa);
    const Bytes16 apart = max16(pa, pb) - min16(pa, pb);
    const Bytes16 pc = reinterpret_cast<Bytes16>((b >= c) == (a >= c)) ? saturated : apart;
    return ((pa <= pb) & (pa <= pc)) ? a : (pb <= pc ? b : c);
}

template <PngFilter F>
[[gnu::always_inline]] inline Bytes16 filtered16(Bytes16 x, Bytes16 a, Bytes16 b, Bytes16 c) {
    if constexpr (F == kNone) return x;
    if constexpr (F == kSub) return x - a;
    if constexpr (F == kUp) return x - b;
    if constexpr (F == kAverage) return x - ((a & b) + ((a ^ b) >> 1));
    return x - paeth16(a, b, c);
}

// Sixteen filtered bytes from x, with the pixel before each at x - 4 and b the row above.
template <PngFilter F>
[[gnu::always_inline]] inline Bytes16 filtered16_at(const std::uint8_t* x, const std::uint8_t* b) {
    return filtered16<F>(load16(x), load16(x - 4), load16(b), load16(b - 4));
}

// byte_cost of each byte, summed in pairs into 16-bit lanes.
Sums8 pair_costs(Bytes16 v) {
    const auto pairs = reinterpret_cast<Sums8>(min16(v, Bytes16{} - v));
    return (pairs & 0xFF) + (pairs >> 8);
}

// The first pixel has no left neighbour; the rest goes in blocks of sixteen bytes.
template <PngFilter F>
void write_filtered(const std::uint8_t* x, const std::uint8_t* b, std::size_t n, std::uint8_t* dst) {
    const std::size_t first = std::min<std::size_t>(4, n);
    std::size_t i = 0;
    for (; i < first; ++i) dst[i] = filtered_byte<F>(x[i], 0, b[i], 0);
    for (; i + 16 <= n; i += 16) {
        const Bytes16 out = filtered16_at<F>(x + i, b + i);
        std::memcpy(dst + i, &out, sizeof out);
    }
    for (; i < n; ++i) dst[i] = filtered_byte<F>(x[i], x[i - 4], b[i], b[i - 4]);
}

void write_filtered(PngFilter filter, const std::uint8_t* x, const std::uint8_t* b, std::size_t n, std::uint8_t* dst) {
    switch (filter) {
        case kNone: std::memcpy(dst, x, n); break;
        case kSub: write_filtered<kSub>(x, b, n, dst); break;
        case kUp: write_filtered<kUp>(x, b, n, dst); break;
        case kAverage: write_filtered<kAverage>(x, b, n, dst); break;
        case kPaeth: write_filtered<kPaeth>(x, b, n, dst); break;
    }
}

constexpr std::size_t kFilterCount = 5;
using FilterCosts = std::array<std::uint64_t, kFilterCount>;

// The costs of `count` bytes through every filter, added to `costs`; the first pixel of a row
// has zeros for its left neighbours (First).
template <bool First>
void add_costs(const std::uint8_t* x, const std::uint8_t* b, std::size_t count, FilterCosts& costs) {
    for (std::size_t k = 0; k < count; ++k) {
        const std::uint8_t a = First ? 0 : (x + k)[-4], c = First ? 0 : (b + k)[-4];
        costs[kNone] += byte_cost(filtered_byte<kNone>(x[k], a, b[k], c));
        costs[kSub] += byte_cost(filtered_byte<kSub>(x[k], a, b[k], c));
        costs[kUp] += byte_cost(filtered_byte<kUp>(x[k], a, b[k], c));
        costs[kAverage] += byte_cost(filtered_byte<kAverage>(x[k], a, b[k], c));
        costs[kPaeth] += byte_cost(filtered_byte<kPaeth>(x[k], a, b[k], c));
    }
}

std::uint64_t lane_sum(Sums8 sums) {
    std::uint64_t total = 0;
    for (int i = 0; i < 8; ++i) total += sums[i];
    return total;
}

// Blocks of sixteen bytes summed into the 16-bit lanes before they are added up: each block
// adds at most 256 to a lane.
constexpr std::size_t kBlocksPerSum = 255;

// The cost of the row through each filter (the sum of byte_cost over its filtered bytes), all
// five in one pass over the row that stores nothing.
FilterCosts row_costs(const std::uint8_t* x, const std::uint8_t* b, std::size_t n) {
    FilterCosts costs{};
    const std::size_t first = std::min<std::size_t>(4, n);
    add_costs<true>(x, b, first, costs);
    std::size_t i = first;
    while (i + 16 <= n) {
        std::array<Sums8, kFilterCount> sums{};
        for (std::size_t block = 0; block < kBlocksPerSum && i + 16 <= n; ++block, i += 16) {
            sums[kNone] += pair_costs(filtered16_at<kNone>(x + i, b + i));
            sums[kSub] += pair_costs(filtered16_at<kSub>(x + i, b + i));
            sums[kUp] += pair_costs(filtered16_at<kUp>(x + i, b + i));
            sums[kAverage] += pair_costs(filtered16_at<kAverage>(x + i, b + i));
            sums[kPaeth] += pair_costs(filtered16_at<kPaeth>(x + i, b + i));
        }
        for (std::size_t f = 0; f < kFilterCount; ++f) costs[f] += lane_sum(sums[f]);
    }
    add_costs<false>(x + i, b + i, n - i, costs);
    return costs;
}

// The filter whose row costs least (the first of equal ones), then the row through it into dst.
// A row equal to the one above costs nothing through Up; only an all-zero row costs nothing
// through None, which comes first.
void filter_row(const std::uint8_t* x, const std::uint8_t* b, std::size_t n, std::uint8_t* dst) {
    PngFilter best = kNone;
    if (std::memcmp(x, b, n) == 0) {
        best = std::all_of(x, x + n, [](std::uint8_t v) { return v == 0; }) ? kNone : kUp;
    } else {
        const FilterCosts costs = row_costs(x, b, n);
        for (std::uint8_t f = kSub; f <= kPaeth; ++f)
            if (costs[f] < costs[best]) best = static_cast<PngFilter>(f);
    }
    *dst++ = best;
    write_filtered(best, x, b, n, dst);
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

Result<PngRgba8Parts, ImageError> PngRgba8Parts::start(std::span<const std::uint8_t> pixels, std::uint32_t width,
                                                        std::uint32_t height) {
    const std::uint64_t count = std::uint64_t{width} * height;
    if (count > UINT32_MAX || count > kMaxImagePixels) return image_fail("PNG dimensions exceed the image limit");
    if (width == 0 || height == 0) return image_fail("PNG dimensions must be nonzero");
    if (pixels.size() != count * 4) return image_fail("RGBA buffer length does not match dimensions");
    const std::uint64_t row_bytes = std::uint64_t{width} * 4;
    if (row_bytes > UINT32_MAX) return image_fail("PNG row length overflow");
    const std::uint64_t filtered_size = (row_bytes + 1) * height;
    if (filtered_size > UINT32_MAX) return image_fail("PNG filtered data length overflow");
    PngRgba8Parts parts;
    parts.pixels_ = pixels;
    parts.width_ = width;
    parts.height_ = height;
    parts.ranges_ = chunk_ranges(static_cast<std::size_t>(filtered_size), kCompressionChunk);
    parts.chunks_.resize(parts.ranges_.size());
    return parts;
}

void PngRgba8Parts::code_chunk(std::size_t k) {
    QM_VERIFY(k < ranges_.size());
    const auto [first, end] = ranges_[k];
    const std::size_t n = std::size_t{width_} * 4, stride = n + 1;
    // The chunk's part of the filtered rows: rows wholly inside are filtered in place, a row
    // cut by the chunk's edge whole beside it, and each chunk filters the rows it needs, so
    // that chunks are coded apart.
    thread_local std::vector<std::uint8_t> bytes, cut_row, zero_row;
    if (bytes.size() < end - first) bytes.resize(end - first);
    if (cut_row.size() < stride) cut_row.resize(stride);
    for (std::size_t y = first / stride; y * stride < end; ++y) {
        const std::uint8_t* x = pixels_.data() + y * n;
        const std::uint8_t* above = x - n;
        if (y == 0) {
            if (zero_row.size() < n) zero_row.assign(n, 0);
            above = zero_row.data();
        }
        const std::size_t row_at = y * stride;
        if (row_at >= first && row_at + stride <= end) {
            filter_row(x, above, n, bytes.data() + (row_at - first));
            continue;
        }
        filter_row(x, above, n, cut_row.data());
        const std::size_t from = std::max(row_at, first), to = std::min(row_at + stride, end);
        std::memcpy(bytes.data() + (from - first), cut_row.data() + (from - row_at), to - from);
    }
    chunks_[k] = deflate_stretch(std::span<const std::uint8_t>(bytes.data(), end - first), kPngEffort,
                                 k + 1 == ranges_.size());
}

std::vector<std::uint8_t> PngRgba8Parts::finish() const {
    std::vector<const DeflateStretch*> chunks;
    chunks.reserve(chunks_.size());
    for (const DeflateStretch& chunk : chunks_) chunks.push_back(&chunk);
    const std::vector<std::uint8_t> stream = zlib_join_stretches(chunks);
    std::vector<std::uint8_t> out;
    out.reserve(stream.size() + 57);
    out.insert(out.end(), kPngSignature.begin(), kPngSignature.end());
    std::vector<std::uint8_t> ihdr;
    put_u32(ihdr, width_);
    put_u32(ihdr, height_);
    ihdr.insert(ihdr.end(), {8, 6, 0, 0, 0});
    write_png_chunk(out, "IHDR", ihdr);
    const std::span<const std::uint8_t> all(stream);
    for (std::size_t at = 0; at < all.size(); at += kMaxIdatChunk)
        write_png_chunk(out, "IDAT", all.subspan(at, std::min(kMaxIdatChunk, all.size() - at)));
    write_png_chunk(out, "IEND", {});
    return out;
}

Result<std::vector<std::uint8_t>, ImageError> encode_png_rgba8(std::span<const std::uint8_t> pixels,
                                                               std::uint32_t width, std::uint32_t height) {
    PngRgba8Parts parts = TRY(PngRgba8Parts::start(pixels, width, height));
    std::vector<std::size_t> chunks(parts.chunk_count());
    for (std::size_t k = 0; k < chunks.size(); ++k) chunks[k] = k;
    parallel_map(chunks, [&](std::uint32_t, std::size_t k) {
        parts.code_chunk(k);
        return Unit{};
    });
    return parts.finish();
}

std::string png_data_uri(std::span<const std::uint8_t> png) {
    return "data:image/png;base64," + base64_encode(png, kBase64Standard, true);
}

}  // namespace qm::codec
