#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>

#include "raster/coverage.h"
#include "raster/image_draw.h"
#include "raster/paint.h"
#include "raster/stroke.h"

namespace qm::raster {
namespace {

std::vector<Polyline> device_rect(float x, float y, float w, float h) {
    return flatten_raster_path(rect_path(x, y, w, h), RasterTransform{});
}

std::uint8_t at(const CoverageMask& m, std::uint32_t x, std::uint32_t y) {
    if (x < m.x || y < m.y || x >= m.x + m.width || y >= m.y + m.height) return 0;
    return m.coverage[(y - m.y) * m.width + (x - m.x)];
}

TEST(Coverage, UnitSquareCoversOnePixelWithAOnePixelBorderBox) {
    const auto lines = device_rect(1, 1, 1, 1);
    const auto mask = rasterize_coverage(lines, FillRule::NonZero, 10, 10, true);
    ASSERT_TRUE(mask);
    EXPECT_EQ(mask->x, 0u);
    EXPECT_EQ(mask->y, 0u);
    EXPECT_EQ(mask->x + mask->width, 3u);
    EXPECT_EQ(mask->y + mask->height, 3u);
    for (std::uint32_t y = 0; y < 3; ++y)
        for (std::uint32_t x = 0; x < 3; ++x) EXPECT_EQ(at(*mask, x, y), x == 1 && y == 1 ? 255 : 0) << x << "," << y;
}

TEST(Coverage, PartialPixelsCarryTheirArea) {
    struct Case {
        float x, y, w, h;
        bool anti_alias;
        std::uint8_t expected;
    };
    const Case cases[] = {
        {2, 2, 0.5f, 1, true, 128},    // left half
        {2, 2, 1, 0.25f, true, 64},    // top quarter
        {2.25f, 2.25f, 0.5f, 0.5f, true, 64},
        {2, 2, 0.6f, 1, false, 255},   // centre covered
        {2, 2, 0.4f, 1, false, 0},     // centre not covered
    };
    for (const Case& c : cases) {
        const auto lines = device_rect(c.x, c.y, c.w, c.h);
        const auto mask = rasterize_coverage(lines, FillRule::NonZero, 8, 8, c.anti_alias);
        ASSERT_TRUE(mask);
        EXPECT_EQ(at(*mask, 2, 2), c.expected) << c.x << " " << c.w << " " << c.h;
    }
}

TEST(Coverage, PathsOutsideTheTargetAreClippedButKeepTheirWinding) {
    // A rectangle from far left of the target to its middle covers the left columns fully.
    const auto lines = device_rect(-1000, 1, 1003, 2);
    const auto mask = rasterize_coverage(lines, FillRule::NonZero, 6, 6, true);
    ASSERT_TRUE(mask);
    for (std::uint32_t x = 0; x < 6; ++x) EXPECT_EQ(at(*mask, x, 1), x < 3 ? 255 : 0) << x;
    EXPECT_FALSE(rasterize_coverage(device_rect(20, 20, 5, 5), FillRule::NonZero, 6, 6, true));
}

// A five-pointed star drawn in one stroke, centred on (cx, cy): its centre is wound twice.
std::vector<Polyline> star_polylines(float cx, float cy, float rx, float ry) {
    RasterPath star;
    for (int i = 0; i < 5; ++i) {
        const double a = -M_PI / 2 + i * 4 * M_PI / 5;
        const float x = cx + rx * static_cast<float>(std::cos(a)), y = cy + ry * static_cast<float>(std::sin(a));
        star.push_back(i == 0 ? move_seg(x, y) : line_seg(x, y));
    }
    star.push_back(close_seg());
    return flatten_raster_path(star, RasterTransform{});
}

TEST(Coverage, FillRulesDifferOnASelfOverlappingStar) {
    const auto lines = star_polylines(50, 50, 40, 40);
    EXPECT_EQ(at(*rasterize_coverage(lines, FillRule::NonZero, 100, 100, true), 50, 50), 255);
    EXPECT_EQ(at(*rasterize_coverage(lines, FillRule::EvenOdd, 100, 100, true), 50, 50), 0);
}

// The pieces of a wide stroke's outline: a huge quad whose edge crosses the target, and slanted
// quads on a grid reaching past every side of it, a pixel or less from one another at places.
std::vector<Polyline> scattered_quads() {
    std::vector<Polyline> quads{Polyline{{{-1e6f, -2e6f}, {60.3f, -1e6f}, {61.7f, 3e6f}, {-2e6f, 2e6f}}, true}};
    for (float y = -30.5f; y < 220; y += 19.25f)
        for (float x = -40.25f; x < 170; x += 17.5f)
            quads.push_back(Polyline{{{x, y}, {x + 16.5f, y + 1.5f}, {x + 15.75f, y + 18.5f}, {x - 0.5f, y + 17}}, true});
    return quads;
}

TEST(Coverage, AMaskKeptToALimitHasTheBytesOfTheWholeMask) {
    // Paths of every kind of edge on a target taller than a band, cut to limits that cross each
    // side of the path, start inside a band, hold a single pixel or miss the path.
    const std::vector<Polyline> shapes[] = {
        star_polylines(60, 90, 55, 80),
        flatten_raster_path(rounded_rect_path(-30.3f, 7.6f, 100.2f, 150.7f, 25), RasterTransform{}),
        device_rect(10.5f, -40, 30.25f, 300),
        // Shallow edges crossing many columns, and two rectangles whose shared edge cancels.
        {Polyline{{{-5.5f, 10.2f}, {130.3f, 14.7f}, {119.2f, 160.4f}, {0.7f, 15.9f}}, true}},
        {Polyline{{{10.25f, 20.5f}, {50.5f, 20.5f}, {50.5f, 90.75f}, {10.25f, 90.75f}}, true},
         Polyline{{{50.5f, 20.5f}, {90.125f, 20.5f}, {90.125f, 90.75f}, {50.5f, 90.75f}}, true}},
        scattered_quads(),
    };
    const PixelBounds limits[] = {
        {0, 0, 120, 180}, {0, 70, 120, 75},  {33, 0, 34, 180}, {47, 100, 48, 101},
        {0, 0, 20, 20},   {90, 65, 200, 200}, {5, 129, 64, 131}, {119, 179, 120, 180},
    };
    for (std::size_t s = 0; s < std::size(shapes); ++s) {
        for (const FillRule rule : {FillRule::NonZero, FillRule::EvenOdd}) {
            const auto whole = rasterize_coverage(shapes[s], rule, 120, 180, true);
            ASSERT_TRUE(whole);
            for (const PixelBounds& limit : limits) {
                SCOPED_TRACE(testing::Message() << "shape " << s << " limit " << limit.x0 << "," << limit.y0 << " "
                                                << limit.x1 << "," << limit.y1);
                const auto kept = rasterize_coverage(shapes[s], rule, 120, 180, true, limit);
                const PixelBounds meet =
                    intersect_bounds(limit, {whole->x, whole->y, whole->x + whole->width, whole->y + whole->height});
                if (meet.empty()) {
                    EXPECT_FALSE(kept);
                    continue;
                }
                ASSERT_TRUE(kept);
                EXPECT_EQ((PixelBounds{kept->x, kept->y, kept->x + kept->width, kept->y + kept->height}), meet);
                for (std::uint32_t y = meet.y0; y < meet.y1; ++y)
                    for (std::uint32_t x = meet.x0; x < meet.x1; ++x)
                        ASSERT_EQ(at(*kept, x, y), at(*whole, x, y)) << x << "," << y;
            }
        }
    }
}

// The area of [x0, x1) x [y0, y1) inside pixel (px, py).
float pixel_overlap(float x0, float y0, float x1, float y1, std::uint32_t px, std::uint32_t py) {
    const float w = std::clamp(x1, float(px), float(px + 1)) - std::clamp(x0, float(px), float(px + 1));
    const float h = std::clamp(y1, float(py), float(py + 1)) - std::clamp(y0, float(py), float(py + 1));
    return w * h;
}

TEST(Coverage, EveryPixelCarriesTheAreaOfTheRectanglesOverIt) {
    struct Rect {
        float x0, y0, x1, y1;
    };
    struct Case {
        const char* name;
        std::vector<Rect> rects;  // disjoint, or each inside the one before it
        FillRule rule;
        bool hole;  // the second rectangle is cut out of the first
    };
    const Case cases[] = {
        {"two spans on the same rows", {{1.25f, 0.5f, 3.5f, 3}, {6.75f, 1, 9.5f, 2.25f}}, FillRule::NonZero, false},
        {"running off both sides", {{-4, 1.5f, 30, 2.75f}}, FillRule::NonZero, false},
        {"a hole by even-odd", {{1, 1, 11, 4}, {3.5f, 1.5f, 6.25f, 3}}, FillRule::EvenOdd, true},
        {"a hole by winding back", {{1, 1, 11, 4}, {3.5f, 1.5f, 6.25f, 3}}, FillRule::NonZero, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Polyline> lines;
        for (std::size_t i = 0; i < c.rects.size(); ++i) {
            const Rect& r = c.rects[i];
            // The hole of the winding case runs the other way round.
            const bool reversed = c.hole && i == 1 && c.rule == FillRule::NonZero;
            auto outline = reversed ? device_rect(r.x1, r.y0, r.x0 - r.x1, r.y1 - r.y0)
                                    : device_rect(r.x0, r.y0, r.x1 - r.x0, r.y1 - r.y0);
            lines.insert(lines.end(), outline.begin(), outline.end());
        }
        const auto mask = rasterize_coverage(lines, c.rule, 12, 5, true);
        ASSERT_TRUE(mask);
        for (std::uint32_t y = 0; y < 5; ++y) {
            for (std::uint32_t x = 0; x < 12; ++x) {
                float area = 0;
                for (std::size_t i = 0; i < c.rects.size(); ++i) {
                    const Rect& r = c.rects[i];
                    area += (c.hole && i == 1 ? -1.0f : 1.0f) * pixel_overlap(r.x0, r.y0, r.x1, r.y1, x, y);
                }
                EXPECT_NEAR(at(*mask, x, y), area * 255, 1.0) << x << "," << y;
            }
        }
    }
}

TEST(Paint, SolidCoverageCompositesAsEachPixelAlone) {
    // Spans of opaque and translucent colour over a backdrop, with coverage of every kind:
    // painting a mask gives what compositing each pixel by itself gives.
    CoverageMask mask{0, 0, 4, 1, {0, 1, 128, 255}};
    for (const float alpha : {1.0f, 0.6f}) {
        const RasterPaint paint{SolidPaint{0.2f, 0.4f, 0.8f, alpha}};
        Pixmap target{4, 1, {}};
        for (int i = 0; i < 4; ++i) target.bytes.insert(target.bytes.end(), {90, 30, 60, 200});
        Pixmap expected = target;
        paint_coverage(target, mask, paint, nullptr);
        for (std::uint32_t x = 0; x < 4; ++x)
            composite_pixel(&expected.bytes[x * 4], paint_color_at(paint, 0, 0), mask.coverage[x] / 255.0f,
                            BlendMode::Normal);
        EXPECT_EQ(target.bytes, expected.bytes) << alpha;
    }
}

// A backdrop of varied translucent pixels, a circle of coverage and a clip that lets paint
// through only inside a box, in steps of coverage.
Pixmap varied_backdrop(std::uint32_t w, std::uint32_t h) {
    Pixmap p = Pixmap::transparent(w, h);
    for (std::size_t i = 0; i < p.pixel_count(); ++i) {
        const auto a = static_cast<std::uint8_t>(55 + i % 200);
        p.bytes[i * 4] = static_cast<std::uint8_t>(i * 7 % (a + 1));
        p.bytes[i * 4 + 1] = static_cast<std::uint8_t>(i * 13 % (a + 1));
        p.bytes[i * 4 + 2] = static_cast<std::uint8_t>(i % (a + 1));
        p.bytes[i * 4 + 3] = a;
    }
    return p;
}

// A clip over the whole target whose bytes are 0 outside the box.
ClipMask whole_target_clip(std::uint32_t w, std::uint32_t h, const PixelBounds& box) {
    ClipMask clip{w, h, PixelBounds{0, 0, w, h}, std::vector<std::uint8_t>(std::size_t{w} * h, 0)};
    for (std::uint32_t y = box.y0; y < box.y1; ++y)
        for (std::uint32_t x = box.x0; x < box.x1; ++x) clip.bytes[std::size_t{y} * w + x] = static_cast<std::uint8_t>(40 + (x * 9 + y) % 216);
    return clip;
}

// The same clip keeping only the bytes of its box.
ClipMask cropped_clip(const ClipMask& whole, const PixelBounds& box) {
    ClipMask clip{whole.width, whole.height, box, {}};
    for (std::uint32_t y = box.y0; y < box.y1; ++y)
        for (std::uint32_t x = box.x0; x < box.x1; ++x) clip.bytes.push_back(whole.at(x, y));
    return clip;
}

TEST(Paint, RunsOfEqualPixelsCompositeAsEachPixelAlone) {
    // Painting copies runs of full coverage and repeats a pixel's result while its inputs stay
    // the same: at run ends, row ends, clip edges and odd widths, over a backdrop that is uniform
    // in places and varied in others, a mask paints what compositing each pixel by itself does.
    const std::uint32_t w = 13, h = 4;
    CoverageMask mask{0, 0, w, h, std::vector<std::uint8_t>(std::size_t{w} * h)};
    const std::uint8_t rows[h][w] = {
        {255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255},
        {0, 255, 255, 128, 128, 128, 0, 255, 1, 255, 255, 255, 7},
        {128, 128, 0, 0, 255, 255, 255, 0, 255, 128, 128, 128, 255},
        {255, 0, 255, 0, 255, 0, 1, 1, 1, 0, 255, 255, 0},
    };
    for (std::uint32_t y = 0; y < h; ++y) std::copy_n(rows[y], w, &mask.coverage[std::size_t{y} * w]);
    Pixmap backdrop = varied_backdrop(w, h);
    // The first two rows uniform, so that the repeated inputs meet a uniform backdrop.
    for (std::size_t i = 0; i < 2 * std::size_t{w}; ++i) std::copy_n(std::array<std::uint8_t, 4>{90, 30, 60, 200}.data(), 4, &backdrop.bytes[i * 4]);
    ClipMask clip{w, h, PixelBounds{2, 0, 11, h}, std::vector<std::uint8_t>(9 * std::size_t{h}, 255)};
    for (std::uint32_t y = 0; y < h; ++y) clip.bytes[y * 9 + 4] = static_cast<std::uint8_t>(y * 60);
    const LinearGradient vertical{{{1, 0, 0, 1, 0}, {0, 0, 1, 0.5f, 1}}, 0, 0, 0, 4, RasterTransform{}, false};
    const LinearGradient sideways{{{1, 0.5f, 0, 1, 0}, {0, 1, 0, 1, 1}}, 0, 0, 13, 0, RasterTransform{}, false};
    struct Case {
        const char* name;
        RasterPaint paint;
        const ClipMask* clip;
    };
    const Case cases[] = {
        {"opaque", {SolidPaint{0.2f, 0.4f, 0.8f, 1}}, nullptr},
        {"opaque, clipped", {SolidPaint{0.2f, 0.4f, 0.8f, 1}}, &clip},
        {"translucent", {SolidPaint{0.2f, 0.4f, 0.8f, 0.6f}}, nullptr},
        {"opaque multiply, clipped", {SolidPaint{0.2f, 0.4f, 0.8f, 1}, true, BlendMode::Multiply}, &clip},
        {"vertical gradient", {vertical}, nullptr},
        {"vertical gradient, clipped", {vertical}, &clip},
        {"sideways gradient, screen", {sideways, true, BlendMode::Screen}, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Pixmap got = backdrop, expected = backdrop;
        const auto changed = paint_coverage(got, mask, c.paint, c.clip);
        ASSERT_TRUE(changed);
        for (std::uint32_t y = 0; y < h; ++y)
            for (std::uint32_t x = 0; x < w; ++x) {
                const std::uint32_t through = c.clip ? c.clip->at(x, y) : 255;
                const std::uint32_t coverage = div255(std::uint32_t{rows[y][x]} * through);
                if (coverage == 0) continue;
                composite_pixel(&expected.bytes[(std::size_t{y} * w + x) * 4], paint_color_at(c.paint, x + 0.5f, y + 0.5f),
                                static_cast<float>(coverage) / 255.0f, c.paint.blend);
            }
        EXPECT_EQ(got.bytes, expected.bytes);
    }
    // A layer with runs of equal pixels, composited through the clip.
    Pixmap layer = Pixmap::transparent(w, h);
    for (std::size_t i = 0; i < layer.pixel_count(); ++i) {
        const std::array<std::uint8_t, 4> px = i % 5 == 4 ? std::array<std::uint8_t, 4>{0, 0, 0, 0}
                                                          : std::array<std::uint8_t, 4>{20, 40, 60, static_cast<std::uint8_t>(i < 20 ? 80 : 160)};
        std::copy_n(px.data(), 4, &layer.bytes[i * 4]);
    }
    for (const BlendMode mode : {BlendMode::Normal, BlendMode::PlusLighter}) {
        Pixmap got = backdrop, expected = backdrop;
        composite_layer(got, layer, 0.7f, mode, &clip);
        for (std::uint32_t y = 0; y < h; ++y)
            for (std::uint32_t x = clip.box.x0; x < clip.box.x1; ++x) {
                const std::uint8_t* s = &layer.bytes[(std::size_t{y} * w + x) * 4];
                const float coverage = 0.7f * (static_cast<float>(clip.at(x, y)) / 255.0f);
                if ((mode == BlendMode::Normal && s[3] == 0) || coverage <= 0) continue;
                composite_pixel(&expected.bytes[(std::size_t{y} * w + x) * 4],
                                {s[0] / 255.0f, s[1] / 255.0f, s[2] / 255.0f, s[3] / 255.0f}, coverage, mode);
            }
        EXPECT_EQ(got.bytes, expected.bytes) << static_cast<int>(mode);
    }
}

TEST(Paint, ALayerOverClearPixelsCompositesAsEachPixelAlone) {
    // Every colour byte with every alpha, colour above alpha included, over a target clear in
    // most places: at full coverage (opacity 1, a clip letting all through) a clear pixel takes
    // the layer's pixel as the float compositing gives it; elsewhere the coverage is partial.
    const std::uint32_t w = 256, h = 256;
    Pixmap layer = Pixmap::transparent(w, h);
    for (std::uint32_t a = 0; a < h; ++a)
        for (std::uint32_t c = 0; c < w; ++c) {
            const std::uint8_t px[4] = {static_cast<std::uint8_t>(c), static_cast<std::uint8_t>(std::min(c, a)),
                                        static_cast<std::uint8_t>(c * 7 % 256), static_cast<std::uint8_t>(a)};
            std::copy_n(px, 4, &layer.bytes[(std::size_t{a} * w + c) * 4]);
        }
    Pixmap backdrop = Pixmap::transparent(w, h);
    const Pixmap varied = varied_backdrop(w, h);
    for (std::size_t i = 0; i < backdrop.pixel_count(); i += 3) std::copy_n(&varied.bytes[i * 4], 4, &backdrop.bytes[i * 4]);
    ClipMask clip{w, h, PixelBounds{0, 0, w, h}, std::vector<std::uint8_t>(std::size_t{w} * h, 255)};
    for (std::size_t i = 0; i < clip.bytes.size(); i += 5) clip.bytes[i] = static_cast<std::uint8_t>(i % 255);
    for (const ClipMask* through : {static_cast<const ClipMask*>(nullptr), static_cast<const ClipMask*>(&clip)}) {
        SCOPED_TRACE(through ? "clipped" : "unclipped");
        Pixmap got = backdrop, expected = backdrop;
        composite_layer(got, layer, 1.0f, BlendMode::Normal, through);
        for (std::uint32_t y = 0; y < h; ++y)
            for (std::uint32_t x = 0; x < w; ++x) {
                const std::uint8_t* s = &layer.bytes[(std::size_t{y} * w + x) * 4];
                const float coverage = through ? static_cast<float>(through->at(x, y)) / 255.0f : 1.0f;
                if (std::all_of(s, s + 4, [](std::uint8_t v) { return v == 0; }) || coverage <= 0) continue;
                composite_pixel(&expected.bytes[(std::size_t{y} * w + x) * 4],
                                {s[0] / 255.0f, s[1] / 255.0f, s[2] / 255.0f, s[3] / 255.0f}, coverage, BlendMode::Normal);
            }
        EXPECT_EQ(got.bytes, expected.bytes);
    }
}

TEST(Paint, WorkKeptToTheClipBoxGivesThePixelsOfTheWholeClip) {
    // The same clip with and without its box, for fills, images and layers in several blend
    // modes: the box only skips pixels the clip hides.
    const std::uint32_t w = 90, h = 70;
    const PixelBounds box{20, 15, 61, 48};
    const ClipMask open = whole_target_clip(w, h, box);
    const ClipMask boxed = cropped_clip(open, box);
    LinearGradient gradient{{{1, 0, 0, 1, 0}, {0, 0, 1, 0.5f, 1}}, 0, 0, 90, 70, RasterTransform{}, false};
    Pixmap layer = varied_backdrop(w, h);
    const PixelBounds painted{5, 30, 80, 66};
    for (std::size_t y = 0; y < h; ++y)
        for (std::size_t x = 0; x < w; ++x)
            if (x < painted.x0 || x >= painted.x1 || y < painted.y0 || y >= painted.y1)
                std::fill_n(&layer.bytes[(y * w + x) * 4], 4, 0);
    const std::uint8_t image[16] = {255, 0, 0, 255, 0, 128, 0, 128, 0, 0, 255, 255, 40, 40, 40, 80};
    for (const BlendMode mode : {BlendMode::Normal, BlendMode::Multiply, BlendMode::PlusLighter, BlendMode::Hue}) {
        SCOPED_TRACE(static_cast<int>(mode));
        Pixmap expected = varied_backdrop(w, h), got = expected;
        const RasterPaint paint{gradient, true, mode};
        const RasterPath circle = rounded_rect_path(10.3f, 5.7f, 60, 60, 30);
        raster_fill_path(circle, expected, paint, FillRule::NonZero, RasterTransform{}, &open);
        const auto filled = raster_fill_path(circle, got, paint, FillRule::NonZero, RasterTransform{}, &boxed);
        ASSERT_TRUE(filled);
        EXPECT_TRUE(intersect_bounds(*filled, box) == *filled);
        const RasterTransform placement{40, 0, 0, 30, 3.5f, 9.25f};
        raster_draw_image(expected, {image, 2, 2}, placement, {0.8f, mode, true}, &open);
        raster_draw_image(got, {image, 2, 2}, placement, {0.8f, mode, true}, &boxed);
        composite_layer(expected, layer, 0.7f, mode, &open);
        const auto composited = composite_layer(got, layer, 0.7f, mode, &boxed, painted);
        EXPECT_EQ(composited, intersect_bounds(box, painted));
        EXPECT_EQ(got.bytes, expected.bytes);
    }
}

TEST(Bounds, PaintedBoundsHoldEveryPaintedPixelAndNoMore) {
    // Only the alpha counts. Later rows widen the box to either side or only reach lower, with
    // clear rows between; a search window cuts pixels off.
    struct Case {
        const char* name;
        std::vector<std::array<std::uint32_t, 2>> painted;  // x, y
        PixelBounds within;
        std::optional<PixelBounds> expected;
    };
    const PixelBounds all{0, 0, 12, 9};
    const Case cases[] = {
        {"none", {}, all, std::nullopt},
        {"one pixel", {{5, 4}}, all, PixelBounds{5, 4, 6, 5}},
        {"corners", {{0, 0}, {11, 8}}, all, PixelBounds{0, 0, 12, 9}},
        {"wider below on both sides", {{5, 1}, {6, 1}, {2, 3}, {9, 6}}, all, PixelBounds{2, 1, 10, 7}},
        {"lower rows inside the box", {{1, 2}, {10, 2}, {5, 5}, {4, 8}}, all, PixelBounds{1, 2, 11, 9}},
        {"only the last column", {{11, 3}, {11, 4}}, all, PixelBounds{11, 3, 12, 5}},
        {"a row painted at both ends", {{3, 2}, {0, 6}, {11, 6}}, all, PixelBounds{0, 2, 12, 7}},
        {"window cuts off", {{0, 0}, {4, 2}, {7, 5}, {11, 8}}, PixelBounds{2, 1, 10, 7}, PixelBounds{4, 2, 8, 6}},
        {"window holds none", {{0, 0}, {11, 8}}, PixelBounds{2, 1, 10, 7}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Pixmap pixels = Pixmap::transparent(all.x1, all.y1);
        // Colour without alpha is not paint.
        for (std::size_t i = 0; i < pixels.pixel_count(); ++i) pixels.bytes[i * 4 + 1] = 9;
        for (const auto& [x, y] : c.painted) pixels.bytes[(std::size_t{y} * all.x1 + x) * 4 + 3] = 1;
        EXPECT_EQ(painted_bounds(pixels, c.within), c.expected);
    }
}

TEST(Bounds, NewPixmapsAreTransparentWhateverTheirMemoryHeldBefore) {
    // Small buffers come back from the heap with the bytes of the last one freed there; large
    // ones are fresh pages. Neither may show paint it did not receive.
    for (const auto& [w, h] : {std::pair<std::uint32_t, std::uint32_t>{8, 8}, {1200, 900}}) {
        SCOPED_TRACE(w);
        for (int round = 0; round < 2; ++round) {
            Pixmap pixels = Pixmap::transparent(w, h);
            ASSERT_EQ(pixels.bytes.size(), std::size_t{w} * h * 4);
            EXPECT_TRUE(std::all_of(pixels.bytes.begin(), pixels.bytes.end(), [](std::uint8_t b) { return b == 0; }));
            std::fill(pixels.bytes.begin(), pixels.bytes.end(), std::uint8_t{255});
        }
        ZeroedBytes grown;
        grown.resize(std::size_t{w} * h * 4);
        EXPECT_TRUE(std::all_of(grown.begin(), grown.end(), [](std::uint8_t b) { return b == 0; }));
    }
}

TEST(Bounds, ACropTakenFromAPixmapGivenUpHasTheBytesOfACopiedCrop) {
    // Every byte differs, so a row taken from the wrong place shows; the whole box hands the
    // buffer itself over.
    Pixmap source = Pixmap::transparent(5, 4);
    for (std::size_t i = 0; i < source.bytes.size(); ++i) source.bytes[i] = static_cast<std::uint8_t>(i);
    const PixelBounds whole{0, 0, 5, 4};
    for (const PixelBounds box : {whole, PixelBounds{1, 1, 4, 3}, PixelBounds{0, 2, 5, 4}, PixelBounds{4, 0, 5, 4}}) {
        SCOPED_TRACE(box.x0 * 1000 + box.y0 * 100 + box.x1 * 10 + box.y1);
        const Pixmap copied = crop_pixmap(source, box);
        Pixmap given = source;
        const std::uint8_t* held = given.bytes.data();
        const Pixmap taken = crop_pixmap(std::move(given), box);
        EXPECT_EQ(taken.width, copied.width);
        EXPECT_EQ(taken.height, copied.height);
        EXPECT_EQ(taken.bytes, copied.bytes);
        EXPECT_EQ(taken.bytes.data() == held, box == whole);
    }
}

TEST(Composite, WorkedValues) {
    struct Case {
        std::array<std::uint8_t, 4> dst;
        RgbaF src;
        float coverage;
        BlendMode mode;
        std::array<std::uint8_t, 4> expected;
    };
    const Case cases[] = {
        {{255, 255, 255, 255}, {1, 0, 0, 1}, 0.5f, BlendMode::Normal, {255, 128, 128, 255}},
        {{0, 0, 0, 0}, {0, 0, 0, 1}, 0.5f, BlendMode::Normal, {0, 0, 0, 128}},
        {{20, 100, 200, 255}, {1, 1, 1, 1}, 1, BlendMode::PlusDarker, {20, 100, 200, 255}},
        {{100, 100, 100, 255}, {0.5f, 0.5f, 0.5f, 1}, 1, BlendMode::Multiply, {50, 50, 50, 255}},
        {{100, 100, 100, 255}, {0.2f, 0.2f, 0.2f, 1}, 1, BlendMode::PlusLighter, {151, 151, 151, 255}},
        {{200, 0, 0, 255}, {0, 0, 1, 1}, 1, BlendMode::Difference, {200, 0, 255, 255}},
    };
    for (const Case& c : cases) {
        std::array<std::uint8_t, 4> px = c.dst;
        composite_pixel(px.data(), c.src, c.coverage, c.mode);
        EXPECT_EQ(px, c.expected) << static_cast<int>(c.mode);
    }
    EXPECT_EQ(div255(1 * 128), 0u);
    EXPECT_EQ(div255(255 * 128), 128u);
    EXPECT_EQ(div255_exact(1 * 128), 1u);
}

TEST(Gradient, StopsInterpolatePremultipliedAndPadAtTheEnds) {
    const std::vector<RasterGradientStop> stops = {{1, 0, 0, 1, 0.25f}, {0, 0, 1, 0, 0.75f}};
    const RgbaF start = gradient_color_at(stops, 0);
    EXPECT_FLOAT_EQ(start.r, 1);
    const RgbaF mid = gradient_color_at(stops, 0.5f);
    // Halfway to a transparent stop: half the red, no blue bleeding in.
    EXPECT_FLOAT_EQ(mid.r, 0.5f);
    EXPECT_FLOAT_EQ(mid.b, 0);
    EXPECT_FLOAT_EQ(mid.a, 0.5f);
    EXPECT_FLOAT_EQ(gradient_color_at(stops, 1).a, 0);
}

std::vector<std::pair<float, float>> spans_of(const std::vector<Polyline>& pieces) {
    std::vector<std::pair<float, float>> out;
    for (const Polyline& p : pieces) out.emplace_back(p.points.front()[0], p.points.back()[0]);
    return out;
}

TEST(Dash, PatternAndOffsetCutTheLine) {
    const std::vector<Polyline> line = {Polyline{{{0, 0}, {30, 0}}, false}};
    const std::vector<float> pattern = {10, 5};
    using Spans = std::vector<std::pair<float, float>>;
    EXPECT_EQ(spans_of(dash_polylines(line, pattern, 0)), (Spans{{0, 10}, {15, 25}}));
    EXPECT_EQ(spans_of(dash_polylines(line, pattern, 12)), (Spans{{3, 13}, {18, 28}}));
}

TEST(Dash, AClosedPathThatIsOnAtBothEndsMergesAcrossItsStart) {
    const std::vector<Polyline> square = {Polyline{{{0, 0}, {10, 0}, {10, 10}, {0, 10}}, true}};
    const std::vector<float> pattern = {6, 3};  // 40 long: the last dash runs from 36 to the end
    const auto pieces = dash_polylines(square, pattern, 0);
    ASSERT_EQ(pieces.size(), 4u);
    // The last dash (from (0, 4) down to the start) continues into the first.
    EXPECT_EQ(pieces.front().points.front(), (std::array<float, 2>{0, 4}));
    EXPECT_EQ(pieces.front().points.back(), (std::array<float, 2>{6, 0}));
}

// Lines that leave the reach box and come back: the pieces inside are those of the whole line,
// cut where they cross the box, and the pattern goes on over what is left out.
TEST(Dash, PiecesWithinAReachAreThoseOfTheWholeLine) {
    struct Case {
        const char* name;
        Polyline line;
        float offset;
    };
    const Case cases[] = {
        {"out and back", Polyline{{{0, 0}, {1000, 0}, {1000, 4}, {0, 4}}, false}, 0},
        {"starting outside", Polyline{{{-777.5f, 4}, {1000, 4}, {1000, 0}, {3, 0}}, false}, 2},
        {"closed across the start", Polyline{{{0, 0}, {600, 0}, {600, 4}, {0, 4}}, true}, 1},
    };
    const std::vector<float> pattern = {7, 3};
    const StrokeReach reach{RasterTransform{}, PolylineBounds{-10, -10, 40, 10}};
    auto inside = [](const std::vector<Polyline>& pieces) {
        // The parts of the pieces' segments (all level or upright) within -10 <= x <= 40.
        std::vector<std::array<float, 4>> kept;
        for (const Polyline& piece : pieces) {
            for (std::size_t i = 0; i + 1 < piece.points.size(); ++i) {
                auto a = piece.points[i], b = piece.points[i + 1];
                if (std::max(a[0], b[0]) < -10 || std::min(a[0], b[0]) > 40) continue;
                a[0] = std::clamp(a[0], -10.0f, 40.0f);
                b[0] = std::clamp(b[0], -10.0f, 40.0f);
                if (a != b) kept.push_back({a[0], a[1], b[0], b[1]});
            }
        }
        std::sort(kept.begin(), kept.end());
        return kept;
    };
    for (const Case& c : cases) {
        const std::vector<Polyline> line = {c.line};
        const auto whole = inside(dash_polylines(line, pattern, c.offset));
        const auto within = inside(dash_polylines(line, pattern, c.offset, &reach));
        ASSERT_EQ(within.size(), whole.size()) << c.name;
        for (std::size_t i = 0; i < whole.size(); ++i)
            for (int k = 0; k < 4; ++k) EXPECT_NEAR(within[i][k], whole[i][k], 1e-3f) << c.name << " " << i;
        for (const Polyline& piece : dash_polylines(line, pattern, c.offset, &reach))
            for (const auto& p : piece.points) EXPECT_TRUE(p[0] >= -10.001f && p[0] <= 40.001f) << c.name;
    }
}

TEST(Dash, ASolidLineWithinAReachIsKeptWholeAndOutsideItIsCut) {
    const std::vector<float> solid;
    const StrokeReach reach{RasterTransform{}, PolylineBounds{-10, -10, 40, 10}};
    const std::vector<Polyline> near = {Polyline{{{0, 0}, {30, 0}, {30, 5}}, true}};
    const auto kept = dash_polylines(near, solid, 0, &reach);
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_TRUE(kept.front().closed);
    EXPECT_EQ(kept.front().points, near.front().points);
    // Out past the box and back: two pieces, each ending on the box's edge.
    const std::vector<Polyline> far = {Polyline{{{0, 0}, {5000, 0}, {5000, 5}, {0, 5}}, false}};
    using Spans = std::vector<std::pair<float, float>>;
    EXPECT_EQ(spans_of(dash_polylines(far, solid, 0, &reach)), (Spans{{0, 40}, {40, 0}}));
}

Pixmap white(std::uint32_t w, std::uint32_t h) { return Pixmap{w, h, ZeroedBytes(std::size_t{w} * h * 4, 255)}; }
std::uint8_t red_of(const Pixmap& p, std::uint32_t x, std::uint32_t y) { return p.bytes[(y * p.width + x) * 4 + 1]; }

TEST(Stroke, MiterLimitTurnsASharpCornerIntoABevel) {
    // A right angle at (20, 20), stroked 8 wide: the miter tip is at (24, 24).
    const RasterPath corner = {move_seg(5, 20), line_seg(20, 20), line_seg(20, 5)};
    RasterPaint black;
    black.kind = SolidPaint{0, 0, 0, 1};
    for (const auto& [limit, tip_dark] : {std::pair{4.0f, true}, std::pair{1.0f, false}}) {
        Pixmap p = white(40, 40);
        StrokeStyle style;
        style.width = 8;
        style.miter_limit = limit;
        raster_stroke_path(corner, p, black, style, RasterTransform{}, nullptr);
        EXPECT_EQ(red_of(p, 23, 23) < 64, tip_dark) << limit;
        EXPECT_LT(red_of(p, 17, 17), 64);
    }
}

TEST(Stroke, WidthZeroIsAHairlineAndInvalidWidthsDrawNothing) {
    const RasterPath line = {move_seg(0, 10.5f), line_seg(30, 10.5f)};
    RasterPaint black;
    black.kind = SolidPaint{0, 0, 0, 1};
    struct Case {
        float width;
        bool drawn;
    };
    for (const Case c : {Case{0, true}, Case{-1, false}, Case{NAN, false}}) {
        Pixmap p = white(40, 20);
        StrokeStyle style;
        style.width = c.width;
        // A device scale of 10 must not widen the hairline.
        raster_stroke_path(line, p, black, style, RasterTransform{1, 0, 0, 1, 0, 0}, nullptr);
        EXPECT_EQ(red_of(p, 15, 10) == 0, c.drawn) << c.width;
        EXPECT_EQ(red_of(p, 15, 9), 255) << c.width;
        EXPECT_EQ(red_of(p, 15, 11), 255) << c.width;
    }
}

// A dash finer than the line would allow over its whole length is still drawn as a dash where
// the line is visible: only the visible length counts against the piece limit.
TEST(Stroke, AFineDashOnAVeryLongLineIsDashedWhereVisible) {
    const RasterPath line = {move_seg(0, 10), line_seg(1e8f, 10)};
    RasterPaint black;
    black.kind = SolidPaint{0, 0, 0, 1};
    Pixmap p = white(40, 20);
    StrokeStyle style;
    style.width = 4;
    style.dash = std::vector<float>{4, 4};
    raster_stroke_path(line, p, black, style, RasterTransform{}, nullptr);
    for (std::uint32_t x : {1u, 2u, 9u, 10u, 17u}) EXPECT_EQ(red_of(p, x, 10), 0) << x;
    for (std::uint32_t x : {5u, 6u, 13u, 14u, 21u}) EXPECT_EQ(red_of(p, x, 10), 255) << x;
}

// Dotted borders are dashes of no length under round caps: each shows as a dot as wide as the
// line, the one where the line starts as well; other caps draw nothing there.
TEST(Stroke, DashesOfNoLengthShowTheirRoundCapsAsDots) {
    RasterPaint black;
    black.kind = SolidPaint{0, 0, 0, 1};
    struct Case {
        const char* name;
        RasterPath path;
        std::vector<float> dash;
        float offset;
        std::uint8_t cap;
        std::vector<std::uint32_t> dark, light;
    };
    const RasterPath line = {move_seg(4, 10), line_seg(36, 10)};
    const RasterPath corner = {move_seg(4, 10), line_seg(12, 10), line_seg(12, 30)};
    const Case cases[] = {
        {"dots from the start", line, {0, 8}, 0, 1, {4, 12, 20, 28}, {8, 16, 24, 32}},
        {"dots after an offset", line, {0, 8}, 4, 1, {8, 16, 24, 32}, {4, 12, 20, 28}},
        {"a dot on a corner", corner, {0, 8}, 0, 1, {4, 12}, {8}},
        {"butt caps draw none", line, {0, 8}, 0, 0, {}, {4, 12, 20}},
    };
    for (const Case& c : cases) {
        Pixmap p = white(40, 40);
        StrokeStyle style;
        style.width = 4;
        style.cap = c.cap;
        style.dash = c.dash;
        style.dash_offset = c.offset;
        raster_stroke_path(c.path, p, black, style, RasterTransform{}, nullptr);
        for (std::uint32_t x : c.dark) EXPECT_LT(red_of(p, x, 10), 64) << c.name << " at " << x;
        for (std::uint32_t x : c.light) EXPECT_EQ(red_of(p, x, 10), 255) << c.name << " at " << x;
    }
}

// A path with far control points drawn on a small target gives the pixels the same path gives
// on a larger target around it: leaving out what cannot reach the pixels changes none of them.
TEST(Stroke, LeavingOutWhatCannotBeSeenKeepsEveryVisiblePixel) {
    const RasterPath curve = {move_seg(5, 20), cubic_seg(3000, 20, 3000, -900, 40, 45), line_seg(-2000, 30),
                              line_seg(20, 5)};
    RasterPaint black;
    black.kind = SolidPaint{0, 0, 0, 1};
    struct Case {
        const char* name;
        float width;
        std::uint8_t cap, join;
        bool dashed;
        bool fill;
    };
    const Case cases[] = {
        {"dashed, butt, miter", 3, 0, 0, true, false},   {"dashed, round", 5, 1, 1, true, false},
        {"dashed, square, bevel", 2, 2, 2, true, false}, {"dashed hairline", 0, 0, 0, true, false},
        {"solid, miter", 4, 0, 0, false, false},         {"fill", 0, 0, 0, false, true},
    };
    for (const Case& c : cases) {
        StrokeStyle style;
        style.width = c.width;
        style.cap = c.cap;
        style.join = c.join;
        if (c.dashed) style.dash = std::vector<float>{9, 4, 2, 4};
        style.dash_offset = 3;
        auto draw = [&](std::uint32_t size, float shift) {
            Pixmap p = white(size, size);
            const RasterTransform t = concat(translation(shift, shift), scaling(1.5f, 1.5f));
            if (c.fill) {
                raster_fill_path(curve, p, black, FillRule::EvenOdd, t, nullptr);
            } else {
                raster_stroke_path(curve, p, black, style, t, nullptr);
            }
            return p;
        };
        const Pixmap small = draw(60, 0);
        const Pixmap large = draw(400, 170);
        int differing = 0;
        for (std::uint32_t y = 0; y < 60; ++y)
            for (std::uint32_t x = 0; x < 60; ++x)
                differing += std::abs(red_of(small, x, y) - red_of(large, x + 170, y + 170)) > 2;
        EXPECT_EQ(differing, 0) << c.name;
    }
}

// A line along y = 0, then a curve far up.
const RasterPath kLineThenFarCurve = {move_seg(0, 0), line_seg(40, 0), cubic_seg(40, 100, 0, 100, 0, 200)};

double polyline_length(std::span<const Polyline> lines) {
    double total = 0;
    for (const Polyline& line : lines)
        for (std::size_t i = 1; i < line.points.size(); ++i)
            total += std::hypot(line.points[i][0] - line.points[i - 1][0], line.points[i][1] - line.points[i - 1][1]);
    return total;
}

TEST(Flatten, InPathUnitsTheCurveIsSplitAsOnTheDeviceAndItsPointsStayOnIt) {
    // A plain transform: the same points as flattening on the device, mapped.
    const RasterTransform plain = concat(translation(7, -3), scaling(1.5f, 2));
    const auto device = flatten_raster_path(kLineThenFarCurve, plain);
    const auto own = flatten_raster_path_in_path_units(kLineThenFarCurve, plain, nullptr);
    ASSERT_EQ(own.size(), 1u);
    ASSERT_EQ(own[0].points.size(), device[0].points.size());
    for (std::size_t i = 0; i < own[0].points.size(); ++i) {
        const auto mapped = apply(plain, own[0].points[i][0], own[0].points[i][1]);
        EXPECT_NEAR(mapped[0], device[0].points[i][0], 1e-3) << i;
        EXPECT_NEAR(mapped[1], device[0].points[i][1], 1e-3) << i;
    }
    // x' = x + 1e10 y, y' = 1e10 y + 10: lengths along x are kept, along y stretched 1e10 times,
    // so the curve's device points are rounded by far more than the path is long. In the path's
    // units the points stay within the control polygon, whose length (280) bounds the line's.
    const RasterTransform nearly_singular{1, 1e10f, 0, 1e10f, 0, 10};
    const auto squeezed = flatten_raster_path_in_path_units(kLineThenFarCurve, nearly_singular, nullptr);
    ASSERT_EQ(squeezed.size(), 1u);
    EXPECT_GT(squeezed[0].points.size(), 100u);  // split for device precision
    for (const auto& p : squeezed[0].points) {
        EXPECT_TRUE(p[0] >= 0 && p[0] <= 40 && p[1] >= 0 && p[1] <= 200) << p[0] << " " << p[1];
    }
    EXPECT_LE(polyline_length(squeezed), 280);
}

TEST(Images, OneImagePixelPerDevicePixelIsCopiedExactly) {
    const std::vector<std::uint8_t> pixels = {255, 0, 0, 255, 0, 0, 128, 128, 0, 255, 0, 255, 10, 20, 30, 255};
    Pixmap p = Pixmap::transparent(4, 4);
    raster_draw_image(p, {pixels, 2, 2}, RasterTransform{1, 0, 0, 1, 1, 1}, {1, BlendMode::Normal, true}, nullptr);
    auto px = [&](std::uint32_t x, std::uint32_t y) {
        const std::uint8_t* b = &p.bytes[(y * 4 + x) * 4];
        return std::array<std::uint8_t, 4>{b[0], b[1], b[2], b[3]};
    };
    EXPECT_EQ(px(1, 1), (std::array<std::uint8_t, 4>{255, 0, 0, 255}));
    EXPECT_EQ(px(2, 1), (std::array<std::uint8_t, 4>{0, 0, 128, 128}));
    EXPECT_EQ(px(2, 2), (std::array<std::uint8_t, 4>{10, 20, 30, 255}));
    EXPECT_EQ(px(0, 0), (std::array<std::uint8_t, 4>{0, 0, 0, 0}));
    EXPECT_EQ(px(3, 3), (std::array<std::uint8_t, 4>{0, 0, 0, 0}));
}

}  // namespace
}  // namespace qm::raster
