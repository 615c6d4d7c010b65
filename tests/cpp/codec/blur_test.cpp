#include "codec/blur.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

#include "base/numeric.h"
#include "codec_test_util.h"

namespace qm::codec {
namespace {

using test::Bytes;

RgbaImage uniform(std::uint32_t w, std::uint32_t h, std::array<std::uint8_t, 4> px) {
    RgbaImage im{ZeroedBytes(std::size_t{w} * h * 4), w, h};
    for (std::size_t i = 0; i < im.pixels.size(); ++i) im.pixels[i] = px[i % 4];
    return im;
}

// The box blur of a copy of the image.
RgbaImage box_blurred(RgbaImage im, float sigma) {
    gaussian_blur_box3_rgba8(whole_image(im), sigma);
    return im;
}

// The single-colour blur of a copy of the image.
RgbaImage shadow_of(RgbaImage im, float sigma) {
    gaussian_blur_box3_pixmap(whole_image(im), sigma);
    return im;
}

// Applies the three boxes to a line, as the Filter Effects specification describes them,
// with the sums kept exactly, then divides with the fixed-point reciprocal.
Bytes blur_line(const Bytes& line, std::uint32_t d) {
    BoxBlurScratch scratch;
    box3_blur_line(line, d, box_blur_reciprocal(d), scratch);
    return scratch.out;
}

TEST(BoxBlur, SizesAndReciprocal) {
    EXPECT_EQ(box_blur_size(0.5f), 1u);
    EXPECT_EQ(box_blur_size(1.0f), 2u);
    EXPECT_EQ(box_blur_size(1.5f), 3u);
    EXPECT_EQ(box_blur_size(std::numeric_limits<float>::denorm_min()), 0u);
    EXPECT_EQ(box_blur_size(1e30f), UINT32_MAX);
    EXPECT_EQ(box_blur_reciprocal(2), 357913941u);  // floor((2^32 + 6) / 12)
    EXPECT_EQ(box_blur_reciprocal(3), 159072863u);  // floor((2^32 + 13) / 27)
}

TEST(BoxBlur, LineOfOneSpike) {
    struct Case {
        std::uint32_t d;
        Bytes around;  // the non-zero output bytes
        std::size_t spread;
    } cases[] = {
        {2, {21, 64, 85, 64, 21}, 2},
        {3, {9, 28, 57, 66, 57, 28, 9}, 3},
    };
    for (const auto& c : cases) {
        Bytes line(9, 0);
        line[4] = 255;
        const Bytes out = blur_line(line, c.d);
        ASSERT_EQ(out.size(), line.size() + 2 * c.spread) << c.d;
        // Output byte i + J lines up with input byte i: the peak stays at input position 4.
        const std::size_t first = 4 + c.spread - c.around.size() / 2;
        for (std::size_t i = 0; i < out.size(); ++i) {
            const bool inside = i >= first && i < first + c.around.size();
            EXPECT_EQ(out[i], inside ? c.around[i - first] : 0) << "d " << c.d << " at " << i;
        }
    }
    // With d = 2 a sum of 6 (D = 12) gives 0: the reciprocal decides, not exact rounding.
    // A byte 2 gives the sums 2, 6, 8, 6, 2.
    EXPECT_EQ(blur_line({2}, 2), (Bytes{0, 0, 1, 0, 0}));
}

TEST(BoxBlur, LargeBoxesNeverWrapOpaqueToTransparent) {
    // d = 300: sums pass 32 bits and exact rounding of the reciprocal could reach 256.
    const Bytes line(2000, 255);
    const Bytes out = blur_line(line, 300);
    const std::size_t j = (3 * 300 - 2) / 2;
    EXPECT_EQ(out[j + 1000], 255);
    for (std::size_t i = 0; i < 2000; ++i) EXPECT_GE(out[j + i], 1) << i;
    // Boxes beyond the fixed-point range (d = 3000) still average instead of vanishing.
    const Bytes wide(20000, 255);
    EXPECT_EQ(blur_line(wide, 3000)[(3 * 3000 - 2) / 2 + 10000], 255);
    // Above 256 the division is exact: with d = 1000 the reciprocal would be 4 instead of 4.29
    // and turn an opaque interior into 238; d = 256 still uses it.
    EXPECT_EQ(box_blur_reciprocal(1000), 0u);
    EXPECT_EQ(box_blur_reciprocal(256), 255u);  // floor((2^32 + D / 2) / D), D = 256 * 256 * 257
    const Bytes opaque(4000, 255);
    const Bytes out1000 = blur_line(opaque, 1000);
    for (std::size_t i = 1500; i < 2500; ++i) ASSERT_EQ(out1000[(3 * 1000 - 2) / 2 + i], 255) << i;
}

TEST(BoxBlur, FixedPointLinesMatchTheSumsByTheirDefinition) {
    // Each output byte from the three box sums written out term by term (outside the line: 0)
    // and the fixed-point rounding, for the smallest box, an odd one and the largest in the
    // fixed-point range, on lines with opaque stretches, where the sums are largest.
    for (const std::uint32_t d : {2u, 7u, 256u}) {
        SCOPED_TRACE(d);
        Bytes line(600);
        for (std::size_t i = 0; i < line.size(); ++i) line[i] = i % 150 < 100 ? 255 : static_cast<std::uint8_t>(i * 53 % 256);
        const std::int64_t k = d % 2 == 1 ? d : d + 1, n = static_cast<std::int64_t>(line.size());
        const std::int64_t j = (2 * std::int64_t{d} + k - 3) / 2, total = n + 2 * j;
        auto x = [&](std::int64_t m) -> std::uint64_t { return m >= 0 && m < n ? line[static_cast<std::size_t>(m)] : 0; };
        std::vector<std::uint64_t> a(static_cast<std::size_t>(total)), t(a.size());
        for (std::int64_t i = 0; i < total; ++i)
            for (std::int64_t m = i - d + 1; m <= i; ++m) a[static_cast<std::size_t>(i)] += x(m);
        for (std::int64_t i = 0; i < total; ++i)
            for (std::int64_t m = std::max<std::int64_t>(0, i - d + 1); m <= i; ++m) t[static_cast<std::size_t>(i)] += a[static_cast<std::size_t>(m)];
        const std::uint64_t reciprocal = box_blur_reciprocal(d);
        const Bytes out = blur_line(line, d);
        ASSERT_EQ(out.size(), static_cast<std::size_t>(total));
        for (std::int64_t i = 0; i < total; ++i) {
            u128 b = 0;
            for (std::int64_t m = std::max<std::int64_t>(0, i - k + 1); m <= i; ++m) b += t[static_cast<std::size_t>(m)];
            const u128 value = (b * reciprocal + (u128{1} << 31)) >> 32;
            ASSERT_EQ(out[static_cast<std::size_t>(i)], value > 255 ? 255 : static_cast<std::uint8_t>(value)) << i;
        }
    }
}

TEST(GaussianBlur, BoxKernelSpreadsOnePixel) {
    RgbaImage im = uniform(15, 15, {0, 0, 0, 0});
    for (int c = 0; c < 4; ++c) im.pixels[(7 * 15 + 7) * 4 + c] = 255;
    const RgbaImage out = box_blurred(im, 1.5f);  // d = 3
    EXPECT_EQ(out.width, 15u);
    int sum = 0;
    for (int y = 0; y < 15; ++y)
        for (int x = 0; x < 15; ++x) {
            const int a = out.pixels[(y * 15 + x) * 4 + 3];
            sum += a;
            if (a != 0) {
                EXPECT_LE(std::abs(x - 7), 3);
                EXPECT_LE(std::abs(y - 7), 3);
            }
        }
    EXPECT_EQ(out.pixels[(7 * 15 + 7) * 4 + 3], 17);
    EXPECT_EQ(sum, 249);
}

TEST(GaussianBlur, EdgesFadeWithBoxesAndRepeatWithSamples) {
    const RgbaImage opaque = uniform(20, 20, {200, 100, 50, 255});
    const RgbaImage box = box_blurred(opaque, 2.0f);
    EXPECT_LT(box.pixels[3], 255);                        // corner fades
    EXPECT_EQ(box.pixels[(10 * 20 + 10) * 4 + 3], 255);  // centre stays opaque
    EXPECT_EQ(gaussian_blur_sampled_rgba8(opaque, 2.0f), opaque);
}

// One channel of the image through box3_blur_line, every row and then every column.
Bytes channel_blurred_line_by_line(const RgbaImage& im, std::size_t channel, std::uint32_t d) {
    const std::size_t w = im.width, h = im.height;
    const std::size_t j = (2 * std::size_t{d} + (d % 2 == 1 ? d : d + 1) - 3) / 2;
    Bytes plane(w * h);
    for (std::size_t i = 0; i < w * h; ++i) plane[i] = im.pixels[i * 4 + channel];
    for (std::size_t y = 0; y < h; ++y) {
        const Bytes row(plane.begin() + static_cast<std::ptrdiff_t>(y * w), plane.begin() + static_cast<std::ptrdiff_t>((y + 1) * w));
        const Bytes out = blur_line(row, d);
        std::copy_n(out.begin() + static_cast<std::ptrdiff_t>(j), w, plane.begin() + static_cast<std::ptrdiff_t>(y * w));
    }
    for (std::size_t x = 0; x < w; ++x) {
        Bytes column(h);
        for (std::size_t y = 0; y < h; ++y) column[y] = plane[y * w + x];
        const Bytes out = blur_line(column, d);
        for (std::size_t y = 0; y < h; ++y) plane[y * w + x] = out[j + y];
    }
    return plane;
}

// Both box kernels against the expected plane of each channel: every channel of the colour
// blur, and the alpha of the single-colour one.
template <typename ExpectedChannel>
void expect_both_kernels(const RgbaImage& im, float sigma, ExpectedChannel&& expected_channel) {
    const RgbaImage blurred = box_blurred(im, sigma);
    const RgbaImage shadow = shadow_of(im, sigma);
    for (std::size_t channel = 0; channel < 4; ++channel) {
        const Bytes expected = expected_channel(channel);
        Bytes got(expected.size()), alpha(expected.size());
        for (std::size_t i = 0; i < got.size(); ++i) {
            got[i] = blurred.pixels[i * 4 + channel];
            alpha[i] = shadow.pixels[i * 4 + 3];
        }
        EXPECT_EQ(got, expected) << "channel " << channel;
        if (channel == 3) {
            EXPECT_EQ(alpha, expected);
        }
    }
}

TEST(GaussianBlur, ColumnsBlurredSideBySideMatchLineByLine) {
    // The column pass runs over blocks of columns at once: across block edges, at odd widths,
    // for the smallest boxes and the largest whose sums stay in 32 bits (opaque runs give the
    // largest sums), each channel comes out as a line-by-line blur gives it.
    struct Case {
        std::uint32_t w, h;
        float sigma;
        std::uint32_t d;
    } cases[] = {{1031, 6, 1.0f, 2}, {517, 23, 1.5f, 3}, {9, 40, 4.2f, 8}, {600, 5, 136.0f, 256}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.d);
        ASSERT_EQ(box_blur_size(c.sigma), c.d);
        RgbaImage im = uniform(c.w, c.h, {0, 0, 0, 0});
        for (std::size_t i = 0; i < std::size_t{c.w} * c.h; ++i) {
            // Opaque stretches, a gradient and stray pixels; colour never above alpha.
            const std::uint8_t a = i % 97 < 60 ? 255 : static_cast<std::uint8_t>(i * 37 % 256);
            const std::uint8_t px[4] = {static_cast<std::uint8_t>(a / 2), static_cast<std::uint8_t>(i % (a + 1u)), a, a};
            std::copy_n(px, 4, &im.pixels[i * 4]);
        }
        expect_both_kernels(im, c.sigma, [&](std::size_t channel) { return channel_blurred_line_by_line(im, channel, c.d); });
    }
}

// The three boxes of width d, d and K as one kernel of 2d + K - 2 weights.
std::vector<std::uint64_t> box3_kernel(std::uint32_t d) {
    std::vector<std::uint64_t> kernel{1};
    for (const std::uint32_t width : {d, d, d % 2 == 1 ? d : d + 1}) {
        std::vector<std::uint64_t> wider(kernel.size() + width - 1, 0);
        for (std::size_t i = 0; i < kernel.size(); ++i)
            for (std::size_t m = 0; m < width; ++m) wider[i + m] += kernel[i];
        kernel = std::move(wider);
    }
    return kernel;
}

// A line blurred by the kernel's weighted sum at every byte (outside the line: 0), divided as
// the blur divides: no running sums, no shortcuts.
Bytes plain_blur_line(const Bytes& line, std::uint32_t d) {
    const std::vector<std::uint64_t> kernel = box3_kernel(d);
    const std::uint64_t k = d % 2 == 1 ? d : d + 1;
    const std::int64_t j = static_cast<std::int64_t>(kernel.size() - 1) / 2, n = static_cast<std::int64_t>(line.size());
    const std::uint64_t reciprocal = box_blur_reciprocal(d);
    Bytes out(line.size());
    for (std::int64_t i = 0; i < n; ++i) {
        u128 b = 0;
        for (std::int64_t m = 0; m < static_cast<std::int64_t>(kernel.size()); ++m) {
            const std::int64_t at = i + j - m;
            if (at >= 0 && at < n) b += u128{kernel[static_cast<std::size_t>(m)]} * line[static_cast<std::size_t>(at)];
        }
        const u128 value = reciprocal != 0 ? (b * reciprocal + (u128{1} << 31)) >> 32 : div_round_half_away(b, u128{d} * d * k);
        out[static_cast<std::size_t>(i)] = value > 255 ? 255 : static_cast<std::uint8_t>(value);
    }
    return out;
}

// One channel blurred row by row, then column by column, with plain_blur_line.
Bytes plain_blur_channel(const RgbaImage& im, std::size_t channel, std::uint32_t d) {
    const std::size_t w = im.width, h = im.height;
    Bytes plane(w * h);
    for (std::size_t i = 0; i < w * h; ++i) plane[i] = im.pixels[i * 4 + channel];
    for (std::size_t y = 0; y < h; ++y) {
        const Bytes row(plane.begin() + static_cast<std::ptrdiff_t>(y * w), plane.begin() + static_cast<std::ptrdiff_t>((y + 1) * w));
        std::copy_n(plain_blur_line(row, d).begin(), w, plane.begin() + static_cast<std::ptrdiff_t>(y * w));
    }
    for (std::size_t x = 0; x < w; ++x) {
        Bytes column(h);
        for (std::size_t y = 0; y < h; ++y) column[y] = plane[y * w + x];
        const Bytes out = plain_blur_line(column, d);
        for (std::size_t y = 0; y < h; ++y) plane[y * w + x] = out[y];
    }
    return plane;
}

// Rows of `patterns` (0: transparent) repeated as many times as `runs` says, one run per pattern
// in turn; each pattern pixel is (a / 3, a / 2, a, a) for its alpha a.
RgbaImage rows_of(std::uint32_t w, const std::vector<std::vector<std::uint8_t>>& patterns, const std::vector<std::size_t>& runs) {
    std::vector<std::uint8_t> alphas;
    for (std::size_t r = 0; r < runs.size(); ++r)
        for (std::size_t n = 0; n < runs[r]; ++n) {
            const std::vector<std::uint8_t>& pattern = patterns[r % patterns.size()];
            for (std::uint32_t x = 0; x < w; ++x) alphas.push_back(pattern.empty() ? 0 : pattern[x % pattern.size()]);
        }
    const auto h = static_cast<std::uint32_t>(alphas.size() / w);
    RgbaImage im = uniform(w, h, {0, 0, 0, 0});
    for (std::size_t i = 0; i < alphas.size(); ++i) {
        const std::uint8_t a = alphas[i];
        const std::uint8_t px[4] = {static_cast<std::uint8_t>(a / 3), static_cast<std::uint8_t>(a / 2), a, a};
        std::copy_n(px, 4, &im.pixels[i * 4]);
    }
    return im;
}

// A translucent rounded rectangle with soft edges inside a clear margin, as a shadow's form
// rasterises: rows and columns alike through its middle.
RgbaImage rounded_card(std::uint32_t w, std::uint32_t h, std::uint32_t margin, double radius) {
    RgbaImage im = uniform(w, h, {0, 0, 0, 0});
    const double x0 = margin, y0 = margin, x1 = w - margin, y1 = h - margin;
    for (std::uint32_t y = 0; y < h; ++y)
        for (std::uint32_t x = 0; x < w; ++x) {
            const double px = x + 0.5, py = y + 0.5;
            const double cx = std::clamp(px, x0 + radius, x1 - radius), cy = std::clamp(py, y0 + radius, y1 - radius);
            const double outside = std::hypot(px - cx, py - cy) - radius;
            const double cover = std::clamp(0.5 - outside, 0.0, 1.0);
            const auto a = static_cast<std::uint8_t>(77 * cover + 0.5);
            const std::uint8_t p[4] = {static_cast<std::uint8_t>(a / 4), 0, static_cast<std::uint8_t>(a / 2), a};
            std::copy_n(p, 4, &im.pixels[(std::size_t{y} * w + x) * 4]);
        }
    return im;
}

TEST(GaussianBlur, ShapesWithFlatMiddlesMatchThePlainConvolution) {
    // Rows like the row above and columns whose sums stop changing are where the blur saves
    // work; every byte must still be the plain convolution's. Runs of alike rows one short of,
    // at and past the 2d + K - 1 rows the column sums reach over (6 for d = 2, 24 for d = 8),
    // alike rows from the first row on, alike rows on both sides of clear ones, blocks of
    // columns, and a box past the fixed-point range.
    const std::vector<std::uint8_t> ramp{0, 9, 60, 200, 255, 255, 255, 200, 60, 9}, flat{77}, other{76};
    struct Case {
        const char* name;
        RgbaImage image;
        float sigma;
        std::uint32_t d;
    };
    const Case cases[] = {
        {"card, d 2", rounded_card(41, 60, 5, 6.3), 1.0f, 2},
        {"card, d 8", rounded_card(70, 120, 14, 9.5), 4.2f, 8},
        {"card over column blocks", rounded_card(1100, 70, 10, 12.0), 4.2f, 8},
        {"runs around the reach, d 2", rows_of(23, {ramp, flat, {}, other, ramp, flat, ramp}, {5, 6, 2, 7, 4, 12, 1}), 1.0f, 2},
        {"runs around the reach, d 8", rows_of(37, {flat, ramp, other, {}, flat}, {23, 24, 25, 3, 48}), 4.2f, 8},
        {"alike rows from the top", rows_of(19, {ramp, {}}, {30, 4}), 1.5f, 3},
        {"one row between alike ones", rows_of(16, {flat, other, flat, ramp, flat}, {9, 1, 9, 1, 9}), 1.0f, 2},
        {"box past the fixed point", rounded_card(30, 50, 4, 5.0), 160.0f, 301},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(box_blur_size(c.sigma), c.d);
        expect_both_kernels(c.image, c.sigma, [&](std::size_t channel) { return plain_blur_channel(c.image, channel, c.d); });
    }
}

TEST(GaussianBlur, PixmapPaintsTheMostOpaqueColour) {
    RgbaImage im = uniform(9, 9, {0, 0, 0, 0});
    for (int y = 3; y < 6; ++y)
        for (int x = 3; x < 6; ++x) {
            std::uint8_t* p = &im.pixels[(y * 9 + x) * 4];
            p[2] = 128;
            p[3] = 128;
        }
    const RgbaImage out = shadow_of(im, 1.5f);
    for (std::size_t i = 0; i < out.pixels.size(); i += 4) {
        const std::uint32_t a = out.pixels[i + 3];
        EXPECT_EQ(out.pixels[i], 0);
        EXPECT_EQ(out.pixels[i + 1], 0);
        EXPECT_EQ(out.pixels[i + 2], (255 * a + 127) / 255);  // (0, 0, 255) premultiplied
    }
    EXPECT_GT(out.pixels[(4 * 9 + 4) * 4 + 3], 0);
    const RgbaImage clear = uniform(5, 5, {9, 9, 9, 0});
    EXPECT_EQ(shadow_of(clear, 3.0f), clear);
}

TEST(GaussianBlur, DegenerateInputsComeBackUnchanged) {
    RgbaImage im = uniform(6, 4, {1, 2, 3, 4});
    im.pixels[5] = 250;
    const float sigmas[] = {0.0f, -1.0f, std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN(),
                            0.5f};
    for (const float s : sigmas) {
        EXPECT_EQ(box_blurred(im, s), im) << s;
        EXPECT_EQ(shadow_of(im, s), im) << s;
        if (s != 0.5f) {
            EXPECT_EQ(gaussian_blur_sampled_rgba8(im, s), im) << s;
        }
    }
    const RgbaImage empty{{}, 0, 0};
    EXPECT_EQ(box_blurred(empty, 3.0f), empty);
    EXPECT_EQ(gaussian_blur_sampled_rgba8(empty, 3.0f), empty);
    // A box so large that the padded image passes 2^28 pixels: copy.
    EXPECT_EQ(box_blurred(im, 20000.0f), im);
}

TEST(GaussianBlur, LinesLongerThanTwoToTheTwentyFourAreBlurred) {
    // Only the padded pixel count bounds the box kernel: a row of 2^24 pixels (padded to
    // 2^24 + 6 by 7) is blurred, and around its one opaque pixel exactly as a short row is.
    const std::uint32_t wide = 16777216;
    const std::uint32_t spot = 1000;
    RgbaImage long_row{ZeroedBytes(std::size_t{wide} * 4), wide, 1};  // transparent black
    RgbaImage short_row{ZeroedBytes(std::size_t{2 * spot} * 4), 2 * spot, 1};
    for (int c = 0; c < 4; ++c) long_row.pixels[spot * 4 + c] = short_row.pixels[spot * 4 + c] = 255;
    const RgbaImage expected = box_blurred(short_row, 1.0f);
    ASSERT_NE(expected, short_row);
    const RgbaImage rgba = box_blurred(long_row, 1.0f);
    const RgbaImage alpha = shadow_of(long_row, 1.0f);
    const RgbaImage expected_alpha = shadow_of(short_row, 1.0f);
    for (std::size_t i = 0; i < short_row.pixels.size(); ++i) {
        ASSERT_EQ(rgba.pixels[i], expected.pixels[i]) << i;
        ASSERT_EQ(alpha.pixels[i], expected_alpha.pixels[i]) << i;
    }
}

TEST(GaussianBlur, ARegionBlursAsItsOwnImageAndLeavesTheRestAlone) {
    // A 7 x 5 region at (3, 2) of a 14 x 9 buffer whose pixels all differ: both kernels give the
    // region the bytes of the cropped image's blur and keep every byte around it.
    constexpr std::uint32_t kW = 14, kH = 9, kX = 3, kY = 2, kRw = 7, kRh = 5;
    RgbaImage buffer{ZeroedBytes(std::size_t{kW} * kH * 4), kW, kH};
    for (std::size_t i = 0; i < buffer.pixels.size(); ++i) buffer.pixels[i] = static_cast<std::uint8_t>(i * 37 % 251);
    RgbaImage crop{ZeroedBytes(std::size_t{kRw} * kRh * 4), kRw, kRh};
    for (std::uint32_t y = 0; y < kRh; ++y)
        std::copy_n(&buffer.pixels[((kY + y) * kW + kX) * 4], kRw * 4, &crop.pixels[y * kRw * 4]);
    for (const bool single_colour : {false, true}) {
        RgbaImage blurred = buffer;
        const RgbaRegion region{&blurred.pixels[(kY * kW + kX) * 4], kRw, kRh, kW * 4};
        if (single_colour)
            gaussian_blur_box3_pixmap(region, 1.5f);
        else
            gaussian_blur_box3_rgba8(region, 1.5f);
        const RgbaImage expected = single_colour ? shadow_of(crop, 1.5f) : box_blurred(crop, 1.5f);
        ASSERT_NE(expected, crop);
        for (std::uint32_t y = 0; y < kH; ++y)
            for (std::uint32_t x = 0; x < kW; ++x) {
                const bool inside = x >= kX && x < kX + kRw && y >= kY && y < kY + kRh;
                for (std::uint32_t c = 0; c < 4; ++c) {
                    const std::uint8_t want = inside ? expected.pixels[((y - kY) * kRw + x - kX) * 4 + c]
                                                     : buffer.pixels[(y * kW + x) * 4 + c];
                    ASSERT_EQ(blurred.pixels[(y * kW + x) * 4 + c], want) << single_colour << " " << x << "," << y;
                }
            }
    }
}

TEST(GaussianBlur, SampledKernelWeights) {
    // A 1 x 1 image: every tap repeats the one pixel, so the weights' sum (1) shows.
    const RgbaImage dot = uniform(1, 1, {10, 20, 30, 40});
    EXPECT_EQ(gaussian_blur_sampled_rgba8(dot, 3.0f), dot);
    // A step edge blurs symmetrically around its centre.
    RgbaImage step = uniform(8, 1, {0, 0, 0, 255});
    for (int x = 4; x < 8; ++x) step.pixels[x * 4] = 200;
    const RgbaImage out = gaussian_blur_sampled_rgba8(step, 1.0f);
    for (int x = 0; x < 4; ++x) EXPECT_EQ(out.pixels[x * 4] + out.pixels[(7 - x) * 4], 200) << x;
    EXPECT_LT(out.pixels[3 * 4], 100);
    EXPECT_GT(out.pixels[3 * 4], 0);
}

}  // namespace
}  // namespace qm::codec
