#include "codec/blur.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include "base/numeric.h"

namespace qm::codec {

namespace {

// 3 * sqrt(2 * pi) / 4.
constexpr double kBoxFactor = 1.8799712059732503;
// Box blurs whose padded image would pass this many pixels are not run.
constexpr std::uint64_t kMaxPaddedPixels = 268435456;
// The widest spread (twice the centring offset) the box kernels run.
constexpr std::uint64_t kMaxBoxSpan = 16777216;
// The largest box whose sums fit 32 bits; larger ones use an exact rounded division.
constexpr std::uint32_t kMaxFixedPointBox = 256;
// The sampled kernel holds one double per channel byte: at most 2^26 pixels (2 GiB).
constexpr std::uint64_t kMaxSampledPixels = 67108864;
constexpr std::uint64_t kMaxSampledRadius = 16777216;

bool usable(const RgbaImage& image, float sigma) {
    return std::isfinite(sigma) && sigma > 0 && image.width != 0 && image.height != 0 &&
           image.pixels.size() == std::size_t{image.width} * image.height * 4;
}

bool usable(const RgbaRegion& region, float sigma) {
    return std::isfinite(sigma) && sigma > 0 && region.width != 0 && region.height != 0;
}

std::uint32_t third_width(std::uint32_t d) { return d % 2 == 1 ? d : d + 1; }
std::uint64_t spread(std::uint32_t d) { return (2 * std::uint64_t{d} + third_width(d) - 3) / 2; }

// The fixed-point kernel's sums of a box up to 256 stay below 2^32 (255 * 256 * 256 * 257) and
// their product with its reciprocal within 64 bits.
bool fixed_point_sums(std::uint32_t d, std::uint64_t reciprocal) {
    return reciprocal != 0 && d <= kMaxFixedPointBox && reciprocal <= UINT32_MAX;
}

// Columns blurred side by side in one pass; their sums and rings stay within a few hundred KiB.
constexpr std::size_t kColumnBlock = 512;

// The column pass of the fixed-point kernel over `w` columns at once, row by row: the running
// sums of box3_blur_line kept per column, so the image is read and written in row order and the
// loops over a row vectorise. The reciprocal's sums fit 32 bits (boxes up to 256) and their
// product with it 64. The last d input rows are kept aside, for the output overwrites them.
// Once the 2d + K - 1 rows the sums reach back over are all alike, every sum and ring entry
// stays as it is, so the output row repeats the one before: the flat middle of a shape costs a
// comparison per row.
template <std::size_t Step>
void blur_columns_fixed_point(std::uint8_t* base, std::size_t w, std::uint32_t height, std::size_t row_step,
                              std::uint32_t d, std::uint64_t reciprocal) {
    const std::size_t k = third_width(d), j = static_cast<std::size_t>(spread(d));
    const std::size_t steady_rows = 2 * std::size_t{d} + k - 1;
    std::size_t alike_rows = 0;  // input rows up to this one equal to it
    std::vector<std::uint32_t> sums(3 * w, 0);
    std::vector<std::uint32_t> a_ring(d * w, 0), t_ring(k * w, 0);
    std::vector<std::uint8_t> x_ring(d * w, 0);
    std::uint32_t* __restrict a = sums.data();
    std::uint32_t* __restrict t = a + w;
    std::uint32_t* __restrict b = t + w;
    std::size_t ai = 0, ti = 0;
    for (std::size_t i = 0; i < j + height; ++i) {
        std::uint8_t* __restrict x_old = x_ring.data() + ai * w;  // input row i - d (zeros outside)
        std::uint32_t* __restrict a_old = a_ring.data() + ai * w;
        std::uint32_t* __restrict t_old = t_ring.data() + ti * w;
        if (i < height) {
            const std::uint8_t* __restrict in = base + i * row_step;
            const std::uint8_t* __restrict x_last = x_ring.data() + (ai == 0 ? d - 1 : ai - 1) * w;
            std::uint8_t differs = 0;
            for (std::size_t c = 0; c < w; ++c) differs |= in[c * Step] ^ x_last[c];
            alike_rows = i > 0 && differs == 0 ? alike_rows + 1 : 1;
            if (alike_rows >= steady_rows) {
                std::uint8_t* __restrict out = base + (i - j) * row_step;
                const std::uint8_t* __restrict above = out - row_step;
                for (std::size_t c = 0; c < w; ++c) out[c * Step] = above[c * Step];
                if (++ai == d) ai = 0;
                if (++ti == k) ti = 0;
                continue;
            }
            for (std::size_t c = 0; c < w; ++c) {
                const std::uint8_t x = in[c * Step];
                a[c] = a[c] + x - x_old[c];
                x_old[c] = x;
            }
        } else {
            for (std::size_t c = 0; c < w; ++c) {
                a[c] -= x_old[c];
                x_old[c] = 0;
            }
        }
        for (std::size_t c = 0; c < w; ++c) {
            t[c] = t[c] + a[c] - a_old[c];
            a_old[c] = a[c];
            b[c] = b[c] + t[c] - t_old[c];
            t_old[c] = t[c];
        }
        if (++ai == d) ai = 0;
        if (++ti == k) ti = 0;
        if (i < j) continue;
        std::uint8_t* __restrict out = base + (i - j) * row_step;
        for (std::size_t c = 0; c < w; ++c) {
            const std::uint64_t value = (std::uint64_t{b[c]} * reciprocal + (std::uint64_t{1} << 31)) >> 32;
            out[c * Step] = static_cast<std::uint8_t>(value > 255 ? 255 : value);
        }
    }
}

// Blurs every row, then every column, of a plane of bytes with the given stride between
// samples (4 for one channel of RGBA, 1 for a plane) and row_step bytes between rows, keeping
// each line's aligned bytes. The sample stride is a constant, so that the loops that copy and
// compare lines vectorise.
template <std::size_t Step>
void blur_plane(std::uint8_t* base, std::uint32_t width, std::uint32_t height, std::size_t row_step,
                std::uint32_t d, std::uint64_t reciprocal, BoxBlurScratch& scratch) {
    const std::size_t j = static_cast<std::size_t>(spread(d));
    // Raw pointers in the per-sample loops: checked element access costs more than the blur.
    std::vector<std::uint8_t> line_bytes(std::max(width, height)), last_line_bytes(width);
    std::uint8_t* line = line_bytes.data();
    std::uint8_t* last_line = last_line_bytes.data();
    bool last_blurred = false;  // the row above was blurred from last_line
    // A line of zeros blurs to zeros, so it is left as it is: transparent areas (most of a
    // shadow's padding) cost one read. A row like the one above blurs like it.
    for (std::uint32_t y = 0; y < height; ++y) {
        std::uint8_t* row = base + std::size_t{y} * row_step;
        std::uint8_t any = 0;
        for (std::uint32_t x = 0; x < width; ++x) any |= line[x] = row[x * Step];
        if (any == 0) {
            last_blurred = false;
            continue;
        }
        if (last_blurred && std::equal(line, line + width, last_line)) {
            const std::uint8_t* above = row - row_step;
            for (std::uint32_t x = 0; x < width; ++x) row[x * Step] = above[x * Step];
            continue;
        }
        box3_blur_line(std::span<const std::uint8_t>(line, width), d, reciprocal, scratch);
        const std::uint8_t* blurred = scratch.out.data() + j;
        for (std::uint32_t x = 0; x < width; ++x) row[x * Step] = blurred[x];
        std::swap(line, last_line);
        last_blurred = true;
    }
    line = line_bytes.data();  // the columns take the buffer long enough for them back
    if (fixed_point_sums(d, reciprocal)) {
        for (std::size_t x = 0; x < width; x += kColumnBlock)
            blur_columns_fixed_point<Step>(base + x * Step, std::min<std::size_t>(kColumnBlock, width - x), height,
                                           row_step, d, reciprocal);
        return;
    }
    for (std::uint32_t x = 0; x < width; ++x) {
        std::uint8_t* col = base + std::size_t{x} * Step;
        std::uint8_t any = 0;
        for (std::uint32_t y = 0; y < height; ++y) any |= line[y] = col[y * row_step];
        if (any == 0) continue;
        box3_blur_line(std::span<const std::uint8_t>(line, height), d, reciprocal, scratch);
        const std::uint8_t* blurred = scratch.out.data() + j;
        for (std::uint32_t y = 0; y < height; ++y) col[y * row_step] = blurred[y];
    }
}

// The rings hold d + K sums per line. The single-colour kernel has no padded-size bound to
// limit d, so it runs no box whose spread passes kMaxBoxSpan.
bool box_fits(std::uint32_t d) { return 2 * spread(d) <= kMaxBoxSpan; }

}  // namespace

std::uint32_t box_blur_size(float sigma) {
    return saturating_cast<std::uint32_t>(std::floor(static_cast<double>(sigma) * kBoxFactor + 0.5));
}

std::uint64_t box_blur_reciprocal(std::uint32_t d) {
    // Beyond 256 the sums pass 32 bits and the reciprocal loses precision fast (d = 1000 gives
    // 4 for 4.29, so an opaque interior would come out at 238): such lines divide exactly.
    if (d > kMaxFixedPointBox) return 0;
    const u128 product = u128{d} * d * third_width(d);
    if (product == 0) return 0;
    return static_cast<std::uint64_t>(((u128{1} << 32) + product / 2) / product);
}

void box3_blur_line(std::span<const std::uint8_t> line, std::uint32_t d, std::uint64_t reciprocal,
                    BoxBlurScratch& scratch) {
    const std::uint8_t* x = line.data();
    const std::size_t n = line.size();
    const std::size_t k = third_width(d);
    const std::size_t j = static_cast<std::size_t>(spread(d));
    const std::size_t total = n + 2 * j;
    const u128 product = u128{d} * d * k;
    scratch.out.resize(total);
    std::uint8_t* out = scratch.out.data();
    // Two rings: the last d values of A and the last K values of T.
    scratch.ring.assign(d + k, 0);
    std::uint64_t* a_ring = scratch.ring.data();
    std::uint64_t* t_ring = a_ring + d;
    std::uint64_t a = 0;  // sum of x[i - d + 1 .. i]
    std::uint64_t t = 0;  // sum of A[i - d + 1 .. i]
    std::size_t ai = 0;   // i mod d
    std::size_t ti = 0;   // i mod K
    if (fixed_point_sums(d, reciprocal)) {
        // The line between d zeros and zeros enough for every step to read x[i] and x[i - d]
        // without a test; B stays below 2^32, so its product with the reciprocal fits 64 bits.
        scratch.padded.assign(total + d, 0);
        std::copy_n(x, n, scratch.padded.data() + d);
        const std::uint8_t* padded = scratch.padded.data();
        std::uint64_t b = 0;
        for (std::size_t i = 0; i < total; ++i) {
            a = a + padded[i + d] - padded[i];
            t = t + a - a_ring[ai];
            a_ring[ai] = a;
            if (++ai == d) ai = 0;
            b = b + t - t_ring[ti];
            t_ring[ti] = t;
            if (++ti == k) ti = 0;
            // Rounding may reach 256, so the result is clamped.
            const std::uint64_t value = (b * reciprocal + (std::uint64_t{1} << 31)) >> 32;
            out[i] = static_cast<std::uint8_t>(value > 255 ? 255 : value);
        }
        return;
    }
    u128 b = 0;  // sum of T[i - K + 1 .. i]
    for (std::size_t i = 0; i < total; ++i) {
        a += i < n ? x[i] : 0;
        if (i >= d && i - d < n) a -= x[i - d];
        t += a;
        t -= a_ring[ai];
        a_ring[ai] = a;
        if (++ai == d) ai = 0;
        b += t;
        b -= t_ring[ti];
        t_ring[ti] = t;
        if (++ti == k) ti = 0;
        // A reciprocal given for a box beyond the fixed-point range, or an exact rounded
        // division for boxes whose sums pass 32 bits. Sums are wide enough never to wrap, and
        // rounding may reach 256, so the result is clamped.
        const u128 value = reciprocal != 0 ? (b * reciprocal + (u128{1} << 31)) >> 32 : div_round_half_away(b, product);
        out[i] = static_cast<std::uint8_t>(value > 255 ? 255 : value);
    }
}

void gaussian_blur_box3_rgba8(const RgbaRegion& region, float sigma) {
    if (!usable(region, sigma)) return;
    const std::uint32_t d = box_blur_size(sigma);
    if (d <= 1) return;
    // The blur is that of the image padded with 3 * ceil(d / 2) transparent pixels on every
    // side; computed on the unpadded lines, whose outside already counts as transparent.
    const std::uint64_t pad = 3 * ((std::uint64_t{d} + 1) / 2);
    const std::uint64_t pw = region.width + 2 * pad;
    const std::uint64_t ph = region.height + 2 * pad;
    if (pw > UINT32_MAX || ph > UINT32_MAX || pw * ph > kMaxPaddedPixels) return;
    BoxBlurScratch scratch;
    const std::uint64_t reciprocal = box_blur_reciprocal(d);
    for (std::size_t c = 0; c < 4; ++c)
        blur_plane<4>(region.pixels + c, region.width, region.height, region.stride, d, reciprocal, scratch);
}

void gaussian_blur_box3_pixmap(const RgbaRegion& region, float sigma) {
    if (!usable(region, sigma)) return;
    const std::uint32_t d = box_blur_size(sigma);
    if (d <= 1 || !box_fits(d)) return;
    const std::size_t width = region.width, count = width * region.height;
    std::vector<std::uint8_t> alpha(count);
    std::size_t most = 0;
    const std::uint8_t* most_pixel = region.pixels;
    for (std::size_t y = 0; y < region.height; ++y) {
        const std::uint8_t* row = region.pixels + y * region.stride;
        for (std::size_t x = 0; x < width; ++x) {
            const std::size_t i = y * width + x;
            alpha[i] = row[x * 4 + 3];
            if (alpha[i] > alpha[most]) {
                most = i;
                most_pixel = row + x * 4;
            }
        }
    }
    const std::uint32_t a_max = alpha[most];
    if (a_max == 0) return;
    std::uint32_t colour[3];
    for (int c = 0; c < 3; ++c) colour[c] = std::min<std::uint32_t>(255, (most_pixel[c] * 255u + a_max / 2) / a_max);
    BoxBlurScratch scratch;
    blur_plane<1>(alpha.data(), region.width, region.height, width, d, box_blur_reciprocal(d), scratch);
    // The premultiplied pixel of each alpha, looked up instead of worked out per pixel.
    std::array<std::array<std::uint8_t, 4>, 256> shade{};
    for (std::uint32_t a = 0; a < 256; ++a) {
        for (int c = 0; c < 3; ++c) shade[a][c] = static_cast<std::uint8_t>((colour[c] * a + 127) / 255);
        shade[a][3] = static_cast<std::uint8_t>(a);
    }
    for (std::size_t y = 0; y < region.height; ++y) {
        std::uint8_t* row = region.pixels + y * region.stride;
        const std::uint8_t* blurred = alpha.data() + y * width;
        for (std::size_t x = 0; x < width; ++x) std::memcpy(row + x * 4, shade[blurred[x]].data(), 4);
    }
}

RgbaImage gaussian_blur_sampled_rgba8(const RgbaImage& image, float sigma) {
    if (!usable(image, sigma)) return image;
    const std::uint32_t r = std::max<std::uint32_t>(saturating_cast<std::uint32_t>(std::ceil(sigma * 2.0f)), 1);
    const std::uint64_t count = std::uint64_t{image.width} * image.height;
    // Too large for its working buffer: the box kernel gives a close blur in constant memory.
    if (count >= kMaxSampledPixels || r > kMaxSampledRadius) {
        RgbaImage out = image;
        gaussian_blur_box3_rgba8(whole_image(out), sigma);
        return out;
    }
    const double s = sigma;
    const double denominator = (s * 2) * s;
    std::vector<double> weights(2 * std::size_t{r} + 1);
    double sum = 0;
    for (std::size_t i = 0; i < weights.size(); ++i) {
        const double k = static_cast<double>(static_cast<std::int64_t>(i) - static_cast<std::int64_t>(r));
        weights[i] = std::exp(-(k * k) / denominator);
        sum += weights[i];
    }
    for (double& w : weights) w /= sum;

    const std::int64_t w = image.width;
    const std::int64_t h = image.height;
    const std::int64_t radius = r;
    std::vector<double> horizontal(static_cast<std::size_t>(count) * 4);
    for (std::int64_t y = 0; y < h; ++y) {
        const std::uint8_t* row = image.pixels.data() + y * w * 4;
        double* dst = horizontal.data() + y * w * 4;
        for (std::int64_t x = 0; x < w; ++x)
            for (int c = 0; c < 4; ++c) {
                double v = 0;
                for (std::int64_t k = -radius; k <= radius; ++k)
                    v += weights[static_cast<std::size_t>(k + radius)] * row[std::clamp(x + k, std::int64_t{0}, w - 1) * 4 + c];
                dst[x * 4 + c] = v;
            }
    }
    RgbaImage out;
    out.width = image.width;
    out.height = image.height;
    out.pixels.resize(static_cast<std::size_t>(count) * 4);
    for (std::int64_t y = 0; y < h; ++y)
        for (std::int64_t x = 0; x < w; ++x)
            for (int c = 0; c < 4; ++c) {
                double v = 0;
                for (std::int64_t k = -radius; k <= radius; ++k)
                    v += weights[static_cast<std::size_t>(k + radius)] *
                         horizontal[(std::clamp(y + k, std::int64_t{0}, h - 1) * w + x) * 4 + c];
                const double rounded = std::clamp(round_half_away(v), 0.0, 255.0);
                out.pixels[(y * w + x) * 4 + c] = saturating_cast<std::uint8_t>(rounded);
            }
    return out;
}

}  // namespace qm::codec
