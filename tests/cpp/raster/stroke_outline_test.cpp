#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <numeric>

#include "raster/coverage.h"
#include "raster/stroke.h"

namespace qm::raster {
namespace {

constexpr std::uint32_t kTargetWidth = 64, kTargetHeight = 48;

std::size_t point_count(std::span<const Polyline> polygons) {
    return std::accumulate(polygons.begin(), polygons.end(), std::size_t{0},
                           [](std::size_t sum, const Polyline& p) { return sum + p.points.size(); });
}

StrokeStyle style_of(float width, std::uint8_t cap, std::uint8_t join) {
    StrokeStyle style;
    style.width = width;
    style.cap = cap;
    style.join = join;
    return style;
}

// A line along y = 0 from x = -5 to 5, then a loop above it up to y = 0.4 and back down to just
// above the line. Under a scale of a million, 2 wide, the stroke's lower edge runs through the
// middle rows of the target and the loop's stroke comes within its reach but never down to it.
const RasterPath kLineAndLoop = {move_seg(-5, 0), line_seg(5, 0), cubic_seg(5, 0.4f, -5, 0.4f, -5, 0.01f),
                                 cubic_seg(-2, 0.3f, 2, 0.01f, 4, 0.2f)};
const RasterTransform kMillion{1e6f, 0, 0, 1e6f, 0, 1e6f + 24};

TEST(StrokeOutline, UnderAHugeScaleOnlyPiecesMeetingTheVisiblePixelsAreBuilt) {
    const PixelBounds visible{0, 0, kTargetWidth, kTargetHeight};
    for (const std::uint8_t join : {0, 1, 2}) {
        const StrokeStyle style = style_of(2, 1, join);
        const std::size_t whole = point_count(stroke_outline(kLineAndLoop, style, kMillion, nullptr));
        const std::size_t kept = point_count(stroke_outline(kLineAndLoop, style, kMillion, &visible));
        // The loop alone is split into thousands of segments at device precision.
        EXPECT_GT(whole, 10000u) << int{join};
        EXPECT_LT(kept, 64u) << int{join};
    }
    // Moved down so that the stroke holds the whole target: the target's box alone stands for it.
    const RasterTransform covering{1e6f, 0, 0, 1e6f, 0, 2e5f};
    EXPECT_EQ(point_count(stroke_outline(kLineAndLoop, style_of(2, 1, 1), covering, &visible)), 4u);
}

// Leaving out pieces gives the visible pixels the coverage of the whole outline there (within the
// rounding that flattening far curves coarsely brings).
TEST(StrokeOutline, LeavingOutPiecesKeepsTheCoverageOfEveryVisiblePixel) {
    struct Case {
        const char* name;
        RasterPath path;
        StrokeStyle style;
        RasterTransform t;
        PixelBounds visible;
    };
    const RasterPath wave = {move_seg(0, 0), cubic_seg(30, -20, 40, 70, 70, 20), cubic_seg(90, -10, 20, 40, 10, 60),
                             line_seg(60, 45), close_seg()};
    StrokeStyle dashed = style_of(30, 2, 0);
    dashed.dash = std::vector<float>{3, 2, 1, 2};
    dashed.dash_offset = 1;
    StrokeStyle sharp = style_of(2, 0, 0);
    sharp.miter_limit = 10;
    const PixelBounds whole{0, 0, kTargetWidth, kTargetHeight};
    const Case cases[] = {
        {"edge through the box, round", kLineAndLoop, style_of(2, 1, 1), kMillion, whole},
        {"edge through the box, miter", kLineAndLoop, sharp, kMillion, whole},
        {"edge through a narrow box, bevel", kLineAndLoop, style_of(2, 0, 2), kMillion, {30, 0, 32, kTargetHeight}},
        {"box wholly inside", kLineAndLoop, style_of(2, 1, 1), {1e6f, 0, 0, 1e6f, 0, 2e5f}, whole},
        {"rotated, square caps at the box",
         kLineAndLoop,
         style_of(2, 2, 1),
         {7e4f, 7e4f, -7e4f, 7e4f, 3.5e5f + 20, -3.5e5f + 10},
         whole},
        {"wide dashes over curves", wave, dashed, {4, 0, 1, -3, -100, 120}, {10, 5, 50, 40}},
        {"plain width, round", wave, style_of(6, 1, 1), {0.8f, 0, 0, 0.8f, 5, 2}, {20, 10, 40, 30}},
        {"hairline", wave, style_of(0, 0, 0), {3, 0, 0, 3, -60, -40}, whole},
    };
    for (const Case& c : cases) {
        const auto whole_outline = stroke_outline(c.path, c.style, c.t, nullptr);
        const auto kept_outline = stroke_outline(c.path, c.style, c.t, &c.visible);
        const auto expected = rasterize_coverage(whole_outline, FillRule::NonZero, kTargetWidth, kTargetHeight, true, c.visible);
        const auto got = rasterize_coverage(kept_outline, FillRule::NonZero, kTargetWidth, kTargetHeight, true, c.visible);
        auto at = [](const std::optional<CoverageMask>& m, std::uint32_t x, std::uint32_t y) -> int {
            if (!m || x < m->x || y < m->y || x >= m->x + m->width || y >= m->y + m->height) return 0;
            return m->coverage[(y - m->y) * m->width + (x - m->x)];
        };
        int differing = 0, covered = 0;
        for (std::uint32_t y = c.visible.y0; y < c.visible.y1; ++y) {
            for (std::uint32_t x = c.visible.x0; x < c.visible.x1; ++x) {
                differing += std::abs(at(expected, x, y) - at(got, x, y)) > 2;
                covered += at(expected, x, y) > 0;
            }
        }
        EXPECT_EQ(differing, 0) << c.name;
        EXPECT_GT(covered, 0) << c.name;
        EXPECT_LE(point_count(kept_outline), point_count(whole_outline)) << c.name;
    }
}

}  // namespace
}  // namespace qm::raster
