#include "raster/clip_mask.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "raster/coverage.h"
#include "raster/paint.h"

namespace qm::raster {
namespace {

constexpr std::uint32_t kWidth = 48, kHeight = 150;  // taller than a band of rows

struct ClipStep {
    RasterPath path;
    FillRule rule = FillRule::NonZero;
};

RasterPath polygon(std::initializer_list<std::array<float, 2>> points) {
    RasterPath path;
    for (const auto& [x, y] : points) path.push_back(path.empty() ? move_seg(x, y) : line_seg(x, y));
    path.push_back(close_seg());
    return path;
}

// Every clip as a byte per pixel of the whole target, each step multiplied in.
std::vector<std::uint8_t> whole_target_product(const std::vector<ClipStep>& steps) {
    std::vector<std::uint8_t> bytes(std::size_t{kWidth} * kHeight, 255);
    for (const ClipStep& step : steps) {
        std::vector<std::uint8_t> coverage(bytes.size(), 0);
        const auto lines = flatten_raster_path(step.path, RasterTransform{});
        if (auto mask = rasterize_coverage(lines, step.rule, kWidth, kHeight, true)) {
            for (std::uint32_t y = 0; y < mask->height; ++y)
                for (std::uint32_t x = 0; x < mask->width; ++x)
                    coverage[std::size_t{mask->y + y} * kWidth + mask->x + x] = mask->coverage[std::size_t{y} * mask->width + x];
        }
        for (std::size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = static_cast<std::uint8_t>(div255(std::uint32_t{bytes[i]} * coverage[i]));
    }
    return bytes;
}

struct ClipCase {
    std::string name;
    bool kept_without_bytes;  // a rectangle (or nothing) on pixel edges
    std::vector<ClipStep> steps;
};

class ClipProducts : public ::testing::TestWithParam<ClipCase> {};

// Clips keep only their boxes, rectangles on pixel edges no bytes at all: every pixel still has
// the byte of the product of whole-target masks.
TEST_P(ClipProducts, EveryPixelHasTheProductOfTheWholeTargetMasks) {
    const std::vector<ClipStep>& steps = GetParam().steps;
    std::shared_ptr<const ClipMask> clip;
    for (const ClipStep& step : steps)
        clip = intersect_clip(clip, flatten_raster_path(step.path, RasterTransform{}), step.rule, kWidth, kHeight);
    ASSERT_TRUE(clip);
    const std::vector<std::uint8_t> expected = whole_target_product(steps);
    for (std::uint32_t y = 0; y < kHeight; ++y)
        for (std::uint32_t x = 0; x < kWidth; ++x)
            ASSERT_EQ(clip->at(x, y), expected[std::size_t{y} * kWidth + x]) << x << "," << y;
    EXPECT_EQ(clip->solid(), GetParam().kept_without_bytes);
    EXPECT_LE(clip->bytes.size(), std::size_t{clip->box.x1 - clip->box.x0} * (clip->box.y1 - clip->box.y0));
}

const RasterPath kStar = polygon({{24, 2}, {34, 36}, {6, 14}, {42, 14}, {14, 36}});

INSTANTIATE_TEST_SUITE_P(
    Clips, ClipProducts,
    ::testing::Values(
        ClipCase{"AlignedRect", true, {{rect_path(4, 5, 20, 10)}}},
        ClipCase{"AlignedRectEvenOdd", true, {{rect_path(4, 5, 20, 10), FillRule::EvenOdd}}},
        ClipCase{"AlignedRectDrawnBackwards", true, {{polygon({{24, 15}, {24, 5}, {4, 5}, {4, 15}})}}},
        ClipCase{"FractionalRect", false, {{rect_path(4.3f, 5.5f, 20.25f, 10.6f)}}},
        ClipCase{"AlignedRectPartlyOffTheTarget", true, {{rect_path(-10, 30, 30, 30)}}},
        ClipCase{"AlignedRectOffTheTarget", true, {{rect_path(60, 5, 10, 10)}}},
        ClipCase{"HugeAlignedRect", true, {{rect_path(-1e9f, -1e9f, 3e9f, 3e9f)}}},
        ClipCase{"ZeroWidthRect", false, {{rect_path(8, 8, 0, 10)}}},
        ClipCase{"Diamond", false, {{polygon({{24, 2}, {44, 20}, {24, 38}, {4, 20}})}}},
        ClipCase{"StarEvenOdd", false, {{kStar, FillRule::EvenOdd}}},
        ClipCase{"RoundedRect", false, {{rounded_rect_path(3.5f, 2, 40, 30, 9)}}},
        ClipCase{"NestedAlignedRects", true, {{rect_path(2, 2, 40, 30)}, {rect_path(6, 4, 10, 10)}}},
        ClipCase{"SameAlignedRectTwice", true, {{rect_path(2, 2, 40, 30)}, {rect_path(2, 2, 40, 30)}}},
        ClipCase{"FractionalInAligned", false, {{rect_path(2, 2, 40, 30)}, {rect_path(6.5f, 4.25f, 10, 10.5f)}}},
        ClipCase{"AlignedInFractional", false, {{rect_path(6.5f, 4.25f, 20, 20.5f)}, {rect_path(8, 6, 30, 30)}}},
        ClipCase{"AlignedCoveringFractional", false, {{kStar, FillRule::EvenOdd}, {rect_path(0, 0, 48, 40)}}},
        ClipCase{"FractionalInFractional", false, {{rect_path(4.3f, 5.5f, 30.25f, 20.6f)}, {kStar}}},
        ClipCase{"DisjointRects", true, {{rect_path(2, 2, 10, 10)}, {rect_path(20, 20, 10, 10)}}},
        ClipCase{"DisjointThenFractional", true, {{rect_path(2, 2, 10, 10)}, {rect_path(20.5f, 20, 10, 10)}}},
        // Corners a rounding error off pixel edges, on either side, and a little further off.
        ClipCase{"NearlyAlignedRect", true, {{polygon({{3.9996f, 5.0004f}, {24.0004f, 4.9996f}, {23.9996f, 15.0004f},
                                                 {4.0004f, 14.9996f}})}}},
        ClipCase{"NearlyAlignedInFractional", false, {{kStar}, {polygon({{3.9996f, 5.0004f}, {44.0004f, 4.9996f},
                                                                  {43.9996f, 35.0004f}, {4.0004f, 34.9996f}})}}},
        ClipCase{"JustOffPixelEdges", false, {{rect_path(4.001f, 5.0f, 20, 10.002f)}}},
        // Rectangles across bands of rows, nested, and an edge shared with the one before.
        ClipCase{"TallFractionalRect", false, {{rect_path(3.3f, 10.6f, 30, 120.2f), FillRule::EvenOdd}}},
        ClipCase{"NestedFractionalRects", false,
                 {{rect_path(2.5f, 3.25f, 40, 140)}, {rect_path(2.5f, 60.6f, 30.3f, 70)}, {rect_path(5.75f, 61.1f, 20, 80)}}},
        ClipCase{"FractionalRectInStar", false, {{kStar}, {rect_path(10.4f, 8.8f, 25, 25)}}}),
    [](const auto& info) { return info.param.name; });

// Page-sized rectangles at common resolutions land a float's error off pixel edges: each is kept
// as a rectangle, with the bytes the coverage would give.
TEST(IntersectClip, PagesAtCommonResolutionsStayRectangles) {
    for (const float dpi : {72.0f, 96.0f, 100.0f, 150.0f, 200.0f, 300.0f}) {
        const float s = dpi / 72.0f;
        const RasterTransform to_device{s, 0, 0, -s, 0, 792 * s};
        const auto w = static_cast<std::uint32_t>(std::lround(612 * s)), h = static_cast<std::uint32_t>(std::lround(792 * s));
        const auto lines = flatten_raster_path(rect_path(0, 0, 612, 792), to_device);
        const auto clip = intersect_clip(nullptr, lines, FillRule::NonZero, w, h);
        EXPECT_TRUE(clip->solid()) << dpi;
        EXPECT_EQ(clip->box, (PixelBounds{0, 0, w, h})) << dpi;
        const auto coverage = rasterize_coverage(lines, FillRule::NonZero, w, h, true);
        ASSERT_TRUE(coverage);
        EXPECT_TRUE(std::all_of(coverage->coverage.begin(), coverage->coverage.end(), [](std::uint8_t b) { return b == 255; }))
            << dpi;
    }
}

TEST(IntersectClip, NestedClipsCostTheirBoxesNotTheTarget) {
    const std::uint32_t w = 4000, h = 5000;
    const auto clip_to = [&](const std::shared_ptr<const ClipMask>& clip, const RasterPath& path) {
        return intersect_clip(clip, flatten_raster_path(path, RasterTransform{}), FillRule::NonZero, w, h);
    };
    // A rectangle on pixel edges keeps no bytes, even over the whole target.
    const auto page = clip_to(nullptr, rect_path(0, 0, 4000, 5000));
    EXPECT_TRUE(page->solid());
    EXPECT_EQ(page->box, (PixelBounds{0, 0, w, h}));
    // The same rectangle again changes nothing and makes nothing.
    EXPECT_EQ(clip_to(page, rect_path(0, 0, 4000, 5000)), page);
    // A cell inside it keeps the bytes of its box and its one-pixel border.
    const auto cell = clip_to(page, rect_path(100.5f, 200.5f, 30, 20));
    EXPECT_EQ(cell->box, (PixelBounds{99, 199, 132, 222}));
    EXPECT_EQ(cell->bytes.size(), std::size_t{33} * 23);
    // A cell inside that cell costs no more.
    const auto inner = clip_to(cell, rect_path(100.5f, 200.5f, 30, 20));
    EXPECT_EQ(inner->box, cell->box);
    EXPECT_EQ(inner->bytes.size(), cell->bytes.size());
    EXPECT_EQ(inner->at(110, 210), 255);
    EXPECT_EQ(inner->at(100, 210), 64);  // half covered twice
    // Nor do a thousand tall rectangles off pixel edges, each inside the one before: each keeps
    // the rows of a rectangle once (the empty border, the edge, the inside, the edge, the border).
    std::vector<std::shared_ptr<const ClipMask>> levels{page};
    for (int i = 0; i < 1000; ++i)
        levels.push_back(clip_to(levels.back(), rect_path(10.25f, 20.75f, 3900.5f - static_cast<float>(i), 4900.5f)));
    EXPECT_LE(levels.back()->bytes.size(), std::size_t{3902} * 5);
}

}  // namespace
}  // namespace qm::raster
