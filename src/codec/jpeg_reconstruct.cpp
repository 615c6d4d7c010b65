// JPEG reconstruction: dequantisation and the inverse DCT of T.81 A.3.3 evaluated directly in
// double precision, bilinear upsampling of subsampled components, and colour conversion by the
// component count, the Adobe transform, the JFIF marker and the component identifiers.
#include "codec/jpeg.h"

#include <algorithm>
#include <cmath>

#include "base/numeric.h"

namespace qm::codec {

namespace {

constexpr std::uint64_t kMaxPaddedBlocks = 536870911;  // 2^29 - 1 per axis
constexpr std::uint64_t kMaxPlaneBytes = 1073741824;

// Rounds half away from zero (as std::round) and clamps to a byte. The fractional part v - t
// of a value truncated towards zero is exact, so the comparison with 0.5 decides exactly.
// Written without branches: the rounding direction is as good as random, so branches on it
// would be mispredicted half the time.
inline std::uint8_t clamp_round(double v) {
    std::int64_t i = saturating_cast<std::int64_t>(v);
    const double fraction = v - static_cast<double>(i);
    i += static_cast<std::int64_t>(fraction >= 0.5) - static_cast<std::int64_t>(fraction <= -0.5);
    i = i < 0 ? 0 : i;
    i = i > 255 ? 255 : i;
    return static_cast<std::uint8_t>(i);
}

// One block into the plane at (bx * 8, by * 8).
void idct_block(const std::int32_t* f, const std::array<std::uint16_t, 64>& q, std::uint8_t* out,
                std::size_t stride) {
    bool dc_only = true;
    for (int i = 1; i < 64 && dc_only; ++i) dc_only = f[i] == 0;
    if (dc_only) {
        const std::uint8_t s = clamp_round(static_cast<double>(f[0]) * q[0] * 0.125 + 128);
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x) out[y * stride + x] = s;
        return;
    }
    const auto& c = jpeg_idct_cosines();
    static const std::array<double, 64> ct = [] {
        std::array<double, 64> t{};
        const auto& cos_table = jpeg_idct_cosines();
        for (int x = 0; x < 8; ++x)
            for (int u = 0; u < 8; ++u) t[u * 8 + x] = cos_table[x * 8 + u];
        return t;
    }();
    // Each sum adds its terms in increasing u (then v) order, as the direct evaluation does;
    // the loops run over x innermost so that eight independent sums advance together. Terms
    // with a zero coefficient add a zero, which leaves a sum unchanged, so they are skipped
    // (whole zero rows in the column pass too).
    double t[8][8];
    bool row_used[8];
    for (int v = 0; v < 8; ++v) {
        const std::int32_t* fr = f + v * 8;
        row_used[v] = false;
        for (int x = 0; x < 8; ++x) t[v][x] = 0.0;
        for (int u = 0; u < 8; ++u) {
            if (fr[u] == 0) continue;
            row_used[v] = true;
            const double fu = static_cast<double>(fr[u]);
            const double qu = q[v * 8 + u];
            const double* cu = ct.data() + u * 8;
            for (int x = 0; x < 8; ++x) t[v][x] += (fu * cu[x]) * qu;
        }
    }
    for (int y = 0; y < 8; ++y) {
        double sum[8] = {0, 0, 0, 0, 0, 0, 0, 0};
        for (int v = 0; v < 8; ++v) {
            if (!row_used[v]) continue;
            const double cyv = c[y * 8 + v];
            for (int x = 0; x < 8; ++x) sum[x] += cyv * t[v][x];
        }
        for (int x = 0; x < 8; ++x) out[y * stride + x] = clamp_round(sum[x] * 0.25 + 128);
    }
}

struct Plane {
    std::vector<std::uint8_t> samples;
    std::size_t stride = 0;
};

// Per output coordinate: the two source samples and the weight of the second.
struct Tap {
    std::uint32_t i0 = 0;
    std::uint32_t i1 = 0;
    double f = 0;
};

std::vector<Tap> taps(std::uint32_t count, std::uint32_t factor, std::uint32_t max_factor, std::uint32_t own) {
    const double last = own - 1;
    std::vector<Tap> out(count);
    for (std::uint32_t x = 0; x < count; ++x) {
        const double s = (x + 0.5) * factor / max_factor - 0.5;
        const double limited = std::clamp(s, 0.0, last);
        const double x0 = std::clamp(std::floor(s), 0.0, last);
        const double x1 = std::min(x0 + 1, last);
        out[x] = {saturating_cast<std::uint32_t>(x0), saturating_cast<std::uint32_t>(x1), limited - x0};
    }
    return out;
}

}  // namespace

const std::array<double, 64>& jpeg_idct_cosines() {
    static const std::array<double, 64> table = [] {
        std::array<double, 64> t{};
        for (int x = 0; x < 8; ++x)
            for (int u = 0; u < 8; ++u)
                t[x * 8 + u] = u == 0 ? 0.7071067811865476
                                      : std::cos(static_cast<double>(u * (2 * x + 1)) * 3.141592653589793 * 0.0625);
        return t;
    }();
    return table;
}

Result<DecodedJpeg, JpegError> reconstruct_jpeg_image(JpegDecoderState state, JpegFourComponents four) {
    if (!state.frame) return jpeg_fail("missing JPEG frame");
    JpegFrame& frame = *state.frame;
    for (const auto& c : frame.components) {
        if (!frame.progressive && !c.in_sequential_scan) return jpeg_fail("sequential component omits its scan");
        if (frame.progressive && c.approximation[0] == 0xFF) return jpeg_fail("progressive component omits its DC scan");
    }
    std::vector<Plane> planes;
    for (auto& c : frame.components) {
        const JpegQuantTable& q = state.quant_tables[c.quant_selector];
        if (!q.present) return jpeg_fail("component references an undefined quantization table");
        if (c.padded_block_cols > kMaxPaddedBlocks) return jpeg_fail("JPEG component width overflow");
        if (c.padded_block_rows > kMaxPaddedBlocks) return jpeg_fail("JPEG component height overflow");
        const std::uint64_t size = std::uint64_t{c.padded_block_cols} * 8 * (std::uint64_t{c.padded_block_rows} * 8);
        if (size > kMaxPlaneBytes) return jpeg_fail("JPEG component plane exceeds the image limit");
        Plane plane;
        plane.stride = std::size_t{c.padded_block_cols} * 8;
        plane.samples.assign(static_cast<std::size_t>(size), 0);
        static constexpr std::array<std::int32_t, 64> kUnwritten{};
        for (std::uint32_t by = 0; by < c.padded_block_rows; ++by)
            for (std::uint32_t bx = 0; bx < c.padded_block_cols; ++bx) {
                const std::int32_t* block = c.coefficients.find(std::uint64_t{by} * c.padded_block_cols + bx);
                idct_block(block != nullptr ? block : kUnwritten.data(), q.values,
                           plane.samples.data() + std::size_t{by} * 8 * plane.stride + bx * 8, plane.stride);
            }
        c.coefficients.release();
        planes.push_back(std::move(plane));
    }
    const std::uint64_t pixels = std::uint64_t{frame.width} * frame.height;
    if (pixels > UINT32_MAX || pixels > kJpegMaxPixels) return jpeg_fail("JPEG output exceeds the image limit");

    const std::size_t n = frame.components.size();
    bool ycc_three = false;
    if (n == 3) {
        const bool rgb_ids =
            frame.components[0].id == 0x52 && frame.components[1].id == 0x47 && frame.components[2].id == 0x42;
        if (state.adobe_present)
            ycc_three = state.adobe_transform == 1 || state.jfif_present || (!rgb_ids && state.adobe_transform != 0);
        else
            ycc_three = !rgb_ids || state.jfif_present;
    }

    // Sampling taps per component; full-resolution components read their plane directly.
    struct Axis {
        bool full = true;
        std::vector<Tap> x, y;
    };
    std::vector<Axis> axes(n);
    for (std::size_t i = 0; i < n; ++i) {
        const auto& c = frame.components[i];
        if (c.h == frame.max_h && c.v == frame.max_v) continue;
        const auto own_w = static_cast<std::uint32_t>((std::uint64_t{c.h} * frame.width + frame.max_h - 1) / frame.max_h);
        const auto own_h = static_cast<std::uint32_t>((std::uint64_t{c.v} * frame.height + frame.max_v - 1) / frame.max_v);
        axes[i].full = false;
        axes[i].x = taps(frame.width, c.h, frame.max_h, own_w);
        axes[i].y = taps(frame.height, c.v, frame.max_v, own_h);
    }

    DecodedJpeg out;
    out.width = frame.width;
    out.height = frame.height;
    out.adobe_present = state.adobe_present;
    out.adobe_transform = state.adobe_transform;
    out.layout = n == 1 ? JpegColorLayout::OneComponent
                 : n == 3 ? JpegColorLayout::ThreeComponent
                          : JpegColorLayout::FourComponent;
    out.pixels.resize(static_cast<std::size_t>(pixels) * 4);

    // The products of the colour conversion for every chroma value, each computed exactly as
    // the per-pixel formula would.
    std::array<double, 256> r_cr{}, g_cb{}, g_cr{}, b_cb{};
    for (int v = 0; v < 256; ++v) {
        const double c = v - 128.0;
        r_cr[v] = 1.402 * c;
        g_cb[v] = 0.344136 * c;
        g_cr[v] = 0.714136 * c;
        b_cb[v] = 1.772 * c;
    }
    auto ycc = [&](std::uint8_t y, std::uint8_t cb, std::uint8_t cr, std::uint8_t* rgb) {
        const double luma = y;
        rgb[0] = clamp_round(r_cr[cr] + luma);
        rgb[1] = clamp_round((luma - g_cb[cb]) - g_cr[cr]);
        rgb[2] = clamp_round(b_cb[cb] + luma);
    };

    const bool cmyk_samples = n == 4 && four == JpegFourComponents::CmykSamples;
    // One output row of samples per component, then the colour conversion over the row.
    std::array<std::vector<std::uint8_t>, 4> rows;
    for (std::size_t i = 0; i < n; ++i) rows[i].resize(frame.width);
    std::uint8_t* dst = out.pixels.data();
    for (std::uint32_t y = 0; y < frame.height; ++y) {
        for (std::size_t i = 0; i < n; ++i) {
            const Plane& p = planes[i];
            std::uint8_t* row = rows[i].data();
            if (axes[i].full) {
                std::copy_n(p.samples.data() + std::size_t{y} * p.stride, frame.width, row);
                continue;
            }
            const Tap& ty = axes[i].y[y];
            const std::uint8_t* r0 = p.samples.data() + std::size_t{ty.i0} * p.stride;
            const std::uint8_t* r1 = p.samples.data() + std::size_t{ty.i1} * p.stride;
            for (std::uint32_t x = 0; x < frame.width; ++x) {
                const Tap& tx = axes[i].x[x];
                const double p00 = r0[tx.i0];
                const double p01 = r0[tx.i1];
                const double p10 = r1[tx.i0];
                const double p11 = r1[tx.i1];
                const double top = (1 - tx.f) * p00 + tx.f * p01;
                const double bottom = tx.f * p11 + (1 - tx.f) * p10;
                row[x] = clamp_round((1 - ty.f) * top + ty.f * bottom);
            }
        }
        const std::uint8_t* s0 = rows[0].data();
        const std::uint8_t* s1 = n > 1 ? rows[1].data() : s0;
        const std::uint8_t* s2 = n > 2 ? rows[2].data() : s0;
        const std::uint8_t* s3 = n > 3 ? rows[3].data() : s0;
        for (std::uint32_t x = 0; x < frame.width; ++x, dst += 4) {
            if (n == 1) {
                dst[0] = dst[1] = dst[2] = s0[x];
            } else if (n == 3) {
                if (ycc_three) {
                    ycc(s0[x], s1[x], s2[x], dst);
                } else {
                    dst[0] = s0[x];
                    dst[1] = s1[x];
                    dst[2] = s2[x];
                }
            } else if (cmyk_samples) {
                if (state.adobe_present && state.adobe_transform == 2) {
                    ycc(s0[x], s1[x], s2[x], dst);
                    for (int c = 0; c < 3; ++c) dst[c] = static_cast<std::uint8_t>(255 - dst[c]);
                } else {
                    dst[0] = s0[x];
                    dst[1] = s1[x];
                    dst[2] = s2[x];
                }
            } else {
                const std::uint32_t k = s3[x];
                if (!state.adobe_present) {
                    dst[0] = static_cast<std::uint8_t>(255 - std::min(255u, s0[x] + k));
                    dst[1] = static_cast<std::uint8_t>(255 - std::min(255u, s1[x] + k));
                    dst[2] = static_cast<std::uint8_t>(255 - std::min(255u, s2[x] + k));
                } else if (state.adobe_transform == 2) {
                    ycc(s0[x], s1[x], s2[x], dst);
                    for (int c = 0; c < 3; ++c) dst[c] = static_cast<std::uint8_t>((dst[c] * k + 127) / 255);
                } else {
                    dst[0] = static_cast<std::uint8_t>((s0[x] * k + 127) / 255);
                    dst[1] = static_cast<std::uint8_t>((s1[x] * k + 127) / 255);
                    dst[2] = static_cast<std::uint8_t>((s2[x] * k + 127) / 255);
                }
            }
            dst[3] = cmyk_samples ? s3[x] : std::uint8_t{255};
        }
    }
    return out;
}

}  // namespace qm::codec
