#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <numeric>
#include <optional>
#include <span>
#include <vector>

#include "raster/coverage.h"
#include "raster/stroke.h"

namespace qm::raster {
namespace {

constexpr std::uint32_t kTargetWidth = 64, kTargetHeight = 48;

std::size_t point_count(std::span<const Polyline> polygons) {
    return std::accumulate(polygons.begin(), polygons.end(), std::size_t{0},
                           [](std::size_t sum, const Polyline& p) { return sum + p.points.size(); });
}

// A mask's coverage of the pixel, 0 outside it.
int coverage_at(const std::optional<CoverageMask>& m, std::uint32_t x, std::uint32_t y) {
    if (!m || x < m->x || y < m->y || x >= m->x + m->width || y >= m->y + m->height) return 0;
    return m->coverage[(y - m->y) * m->width + (x - m->x)];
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

// A rotation with scales of 1e4 along x and 0.05 along y, which puts the origin 50 pixels across
// the line y = 0 from the target's middle: the images of the user y axis are 0.05 pixels across
// the line and those of its x axis run along it.
const RasterTransform kThinThroughTarget{8775.8f, -0.023971f, 4794.3f, 0.043879f, static_cast<float>(32 - 50 * 0.47943),
                                         static_cast<float>(24 + 50 * 0.87758)};
const RasterTransform kSlimThroughTarget{8660.25f, -0.5f, 5000, 0.866025f, 32, 24};
// Curves whose images lie along the line: an S bend, and two loops closed.
const RasterPath kSBend = {move_seg(-1, 0), cubic_seg(1, 0.5f, -1, -0.5f, 1, 0)};
const RasterPath kLoops = {move_seg(-1, 0), cubic_seg(1, 0.5f, -1, -0.5f, 1, 0), cubic_seg(-2, 0.3f, 2, -0.2f, -1, 0),
                           close_seg()};

TEST(StrokeOutline, UnderAHugeScaleOnlyPiecesMeetingTheVisiblePixelsAreBuilt) {
    const PixelBounds visible{0, 0, kTargetWidth, kTargetHeight};
    for (const std::uint8_t join : {0, 1, 2}) {
        const StrokeStyle style = style_of(2, 1, join);
        const std::size_t whole = point_count(stroke_outline(kLineAndLoop, style, kMillion, nullptr).polygons);
        const std::size_t kept = point_count(stroke_outline(kLineAndLoop, style, kMillion, &visible).polygons);
        // The loop alone is split into thousands of segments at device precision.
        EXPECT_GT(whole, 10000u) << int{join};
        EXPECT_LT(kept, 64u) << int{join};
    }
    // Moved down so that the stroke holds the whole target: the target's box alone stands for it.
    const RasterTransform covering{1e6f, 0, 0, 1e6f, 0, 2e5f};
    EXPECT_EQ(point_count(stroke_outline(kLineAndLoop, style_of(2, 1, 1), covering, &visible).polygons), 4u);
}

// A line along x from -1 to 1 and back, round-joined 2000 wide under a rotation and scales of
// 1e4 along x and 0.05 along y: each join's circle becomes an ellipse 2e7 pixels long and 100
// wide, whose box holds the target. Moved d pixels off the target's middle across the line.
TEST(StrokeOutline, ThinEllipsesOfRoundJoinsPassingTheVisiblePixelsAreLeftOut) {
    const PixelBounds visible{0, 0, kTargetWidth, kTargetHeight};
    const RasterPath there_and_back = {move_seg(-1, 0), cubic_seg(1, 0, -1, 0, 1, 0)};
    const StrokeStyle round = style_of(2000, 0, 1);
    for (const double d : {92.0, 94.0, 96.0}) {
        // 37 pixels from the middle to the target's edge across the line, 50 to the ellipses' edge.
        const RasterTransform t{8775.8f, -0.023971f, 4794.3f, 0.043879f, static_cast<float>(32 - d * 0.47943),
                                static_cast<float>(24 + d * 0.87758)};
        const std::vector<Polyline> whole = stroke_outline(there_and_back, round, t, nullptr).polygons;
        EXPECT_GT(point_count(whole), 30000u) << d;
        // Drawn whole, the stroke covers no visible pixel either.
        const auto mask = rasterize_coverage(whole, FillRule::NonZero, kTargetWidth, kTargetHeight, true, visible);
        EXPECT_TRUE(!mask || std::all_of(mask->coverage.begin(), mask->coverage.end(), [](auto v) { return v == 0; })) << d;
        EXPECT_EQ(point_count(stroke_outline(there_and_back, round, t, &visible).polygons), 0u) << d;
    }
}

// The same line and transform moved 50 pixels across the line, so that the long sides of the
// joins' ellipses and of the segments' strips run through the target: each piece is cut to the
// visible pixels (grown by 2) before its edges are made, and keeps a few points there of the
// hundreds of its ellipse or the four of its strip, millions of pixels away.
TEST(StrokeOutline, PiecesPassingThroughTheVisiblePixelsAreCutToThem) {
    const PixelBounds visible{0, 0, kTargetWidth, kTargetHeight};
    const RasterPath there_and_back = {move_seg(-1, 0), cubic_seg(1, 0, -1, 0, 1, 0)};
    const RasterTransform& t = kThinThroughTarget;
    struct Case {
        const char* name;
        StrokeStyle style;
    };
    const Case cases[] = {
        {"round joins", style_of(2000, 0, 1)},
        {"round caps and joins", style_of(2000, 1, 1)},
        {"strips, bevel joins", style_of(2000, 0, 2)},
        {"strips, miter joins and square caps", style_of(2000, 2, 0)},
    };
    for (const Case& c : cases) {
        const std::vector<Polyline> kept = stroke_outline(there_and_back, c.style, t, &visible).polygons;
        ASSERT_FALSE(kept.empty()) << c.name;
        std::size_t largest = 0, outside = 0;
        for (const Polyline& piece : kept) {
            largest = std::max(largest, piece.points.size());
            outside += std::count_if(piece.points.begin(), piece.points.end(), [](const auto& p) {
                return !(p[0] >= -2.001f && p[0] <= kTargetWidth + 2.001f && p[1] >= -2.001f &&
                         p[1] <= kTargetHeight + 2.001f);
            });
        }
        EXPECT_LE(largest, 8u) << c.name;
        EXPECT_EQ(outside, 0u) << c.name;
    }
}

// Curves under nearly singular transforms, their images along one line through the target: the
// curve is split into hundreds of pieces down to device precision, each with a join crossing
// the target. With round joins the pieces along the line (or along each dash) merge, a few left
// where it turns back.
TEST(StrokeOutline, RoundJoinedPiecesAlongOneDeviceLineMerge) {
    const PixelBounds visible{0, 0, kTargetWidth, kTargetHeight};
    const RasterPath there_and_back = {move_seg(-1, 0), cubic_seg(1, 0, -1, 0, 1, 0)};
    struct Case {
        const char* name;
        RasterPath path;
        StrokeStyle style;
        std::size_t most;
    };
    StrokeStyle dashed = style_of(2000, 0, 1);
    dashed.dash = std::vector<float>{0.3f, 0.1f};
    const Case cases[] = {
        {"there and back, butt caps", there_and_back, style_of(2000, 0, 1), 8},
        {"there and back in dashes", there_and_back, dashed, 60},
        {"there and back, round caps", there_and_back, style_of(2000, 1, 1), 8},
        {"an S bend", kSBend, style_of(2000, 0, 1), 8},
        {"two closed loops", kLoops, style_of(2000, 1, 1), 12},
    };
    for (const Case& c : cases) {
        const std::size_t whole = stroke_outline(c.path, c.style, kThinThroughTarget, nullptr).polygons.size();
        const std::size_t kept = stroke_outline(c.path, c.style, kThinThroughTarget, &visible).polygons.size();
        EXPECT_GT(whole, 500u) << c.name;
        EXPECT_LE(kept, c.most) << c.name;
    }
}

StrokeStyle dashed_style(float width, std::uint8_t cap, std::uint8_t join, std::vector<float> pattern) {
    StrokeStyle style = style_of(width, cap, join);
    style.dash = std::move(pattern);
    return style;
}

// A stroke onto the visible pixels of the target.
struct StrokeCase {
    const char* name;
    RasterPath path;
    StrokeStyle style;
    RasterTransform t;
    PixelBounds visible;
};

// Scales of a thousand and a million about the middle of the target.
const RasterTransform kKilo{1e3f, 0, 0, 1e3f, 32, 24};
const RasterTransform kMega{1e6f, 0, 0, 1e6f, 32, 24};

// Dashed strokes far wider than the target or magnified far past it: only the dashes whose outline
// can meet the visible pixels are cut, however much of the line lies within the stroke's reach
// (tens to hundreds of thousands of dashes in each).
TEST(StrokeOutline, AWideOrMagnifiedDashIsCutOnlyWhereItsDashesCanMeetTheVisiblePixels) {
    struct Case {
        StrokeCase stroke;
        std::size_t most;
    };
    const RasterPath long_line = {move_seg(-1000, 0), line_seg(1000, 0)};
    const PixelBounds whole{0, 0, kTargetWidth, kTargetHeight};
    // With its slack the target is 68 pixels along a level line: 34 periods of 2 pixels, and the
    // dashes cut at either end.
    const StrokeStyle fine = dashed_style(50, 0, 2, {1e-3f, 1e-3f});
    const Case cases[] = {
        {{"50 wide, 1-pixel dashes under 1e3", long_line, fine, kKilo, whole}, 40},
        {{"the same through a clip 2 pixels wide", long_line, fine, kKilo, {30, 0, 32, kTargetHeight}}, 8},
        {{"a zero-length gap, two dashes to a 3-pixel period",
          long_line,
          dashed_style(50, 0, 2, {1e-3f, 0, 1e-3f, 1e-3f}),
          kKilo,
          whole},
         50},
        {{"zero-length dashes every 2 pixels", long_line, dashed_style(50, 0, 2, {0, 2e-3f}), kKilo, whole}, 40},
        {{"slanting 20-pixel dashes under 1e6",
          {move_seg(-5, -2), line_seg(5, 2)},
          dashed_style(1, 0, 0, {2e-5f, 2e-5f}),
          kMega,
          whole},
         8},
        {{"1e5 pixels wide, 1-pixel dashes",
          {move_seg(-1e6f, 20), line_seg(1e6f, 30)},
          dashed_style(1e5f, 0, 0, {1, 1}),
          {},
          whole},
         40},
        // 2e4 pixels wide: the corners of the flattened curve within a half width of the target
        // are kept with their joins, some 2e4 pixels of line in 4-pixel periods.
        {{"a curve 2e4 pixels wide under 1e4",
          {move_seg(-20, 0), cubic_seg(-5, 30, 5, -30, 20, 0)},
          dashed_style(2, 0, 0, {2e-4f, 2e-4f}),
          {1e4f, 0, 0, 1e4f, 32, 24},
          whole},
         6000},
    };
    for (const auto& [c, most] : cases) {
        const std::optional<StrokeReach> reach = stroke_reach(c.visible, c.style, c.t);
        ASSERT_TRUE(reach) << c.name;
        const std::vector<Polyline> lines = flatten_raster_path_in_path_units(c.path, c.t, nullptr);
        const std::size_t pieces = dash_polylines(lines, *c.style.dash, c.style.dash_offset, &*reach).size();
        EXPECT_LE(pieces, most) << c.name;
        EXPECT_GT(pieces, 0u) << c.name;
    }
}

// Leaving out pieces gives the visible pixels the coverage of the whole outline there (within the
// rounding that flattening far curves coarsely brings).
TEST(StrokeOutline, LeavingOutPiecesKeepsTheCoverageOfEveryVisiblePixel) {
    using Case = StrokeCase;
    const RasterPath wave = {move_seg(0, 0), cubic_seg(30, -20, 40, 70, 70, 20), cubic_seg(90, -10, 20, 40, 10, 60),
                             line_seg(60, 45), close_seg()};
    StrokeStyle dashed = style_of(30, 2, 0);
    dashed.dash = std::vector<float>{3, 2, 1, 2};
    dashed.dash_offset = 1;
    StrokeStyle sharp = style_of(2, 0, 0);
    sharp.miter_limit = 10;
    const PixelBounds whole{0, 0, kTargetWidth, kTargetHeight};
    // Under kKilo the visible box is [-0.032, 0.032] × [-0.024, 0.024]. Fine dashes along lines
    // that start a little before it and run on far past it. (The lines stay short enough in
    // dashes that the whole outline's walk from their start cuts the visible dashes where a walk
    // from the box's edge does: over hundreds of thousands the two part by rounding.)
    const RasterPath level = {move_seg(-0.2f, 0), line_seg(20, 0)};
    StrokeStyle fine = dashed_style(50, 0, 2, {1e-3f, 1e-3f});
    fine.dash_offset = 3e-4f;
    // Two corners just outside the box, 20 pixels wide: a right angle below its right edge, and
    // one pointing into it whose miter reaches inside.
    const RasterPath corners = {move_seg(-0.3f, 0.03f), line_seg(0.04f, 0.03f), line_seg(0.04f, -0.3f),
                                move_seg(0.1f, -0.05f), line_seg(0.04f, 0),     line_seg(0.1f, 0.05f)};
    // A curve through the box and out past its corners.
    const RasterPath bend = {move_seg(-0.1f, 0.05f), cubic_seg(-0.02f, -0.08f, 0.03f, 0.09f, 0.1f, -0.04f)};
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
        {"fine dashes 50 wide", level, fine, kKilo, whole},
        {"fine dashes 50 wide, narrow box", level, fine, kKilo, {30, 0, 32, kTargetHeight}},
        {"slanting dashes 2000 pixels wide",
         {move_seg(-2e-2f, -8e-3f), line_seg(0.5f, 0.2f)},
         dashed_style(0.2f, 0, 0, {2e-3f, 2e-3f}),
         {1e4f, 0, 0, 1e4f, 32, 24},
         whole},
        {"1e5 pixels wide, 1-pixel dashes",
         {move_seg(-2000, 20), line_seg(2e5f, 30)},
         dashed_style(1e5f, 0, 0, {1, 1}),
         {},
         whole},
        {"dashed bend 200 pixels wide", bend, dashed_style(0.2f, 0, 0, {2e-3f, 2e-3f}), kKilo, whole},
        {"dashed bend 200 pixels wide, narrow box",
         bend,
         dashed_style(0.2f, 0, 0, {2e-3f, 2e-3f}),
         kKilo,
         {30, 0, 32, kTargetHeight}},
        {"dashed corners, miter", corners, dashed_style(0.02f, 0, 0, {3e-3f, 1e-3f}), kKilo, whole},
        {"dots and dashes at corners, round", corners, dashed_style(0.02f, 1, 1, {0, 4e-3f, 2e-3f, 0}), kKilo, whole},
        {"dashed corners, square caps, bevel", corners, dashed_style(0.02f, 2, 2, {3e-3f, 1e-3f}), kKilo, whole},
    };
    for (const Case& c : cases) {
        const auto whole_outline = stroke_outline(c.path, c.style, c.t, nullptr).polygons;
        const auto kept_outline = stroke_outline(c.path, c.style, c.t, &c.visible).polygons;
        const auto expected = rasterize_coverage(whole_outline, FillRule::NonZero, kTargetWidth, kTargetHeight, true, c.visible);
        const auto got = rasterize_coverage(kept_outline, FillRule::NonZero, kTargetWidth, kTargetHeight, true, c.visible);
        int differing = 0, covered = 0;
        for (std::uint32_t y = c.visible.y0; y < c.visible.y1; ++y) {
            for (std::uint32_t x = c.visible.x0; x < c.visible.x1; ++x) {
                differing += std::abs(coverage_at(expected, x, y) - coverage_at(got, x, y)) > 2;
                covered += coverage_at(expected, x, y) > 0;
            }
        }
        EXPECT_EQ(differing, 0) << c.name;
        EXPECT_GT(covered, 0) << c.name;
        EXPECT_LE(point_count(kept_outline), point_count(whole_outline)) << c.name;
    }
}

// How the coverage of a stroke's kept outline compares with where its exact stroke lies. Where
// pieces overlap in part, coverage adds those parts up, so the edge pixels are not compared: every
// pixel whose neighbourhood (the 3 x 3 pixels about it, sampled 4 x 4 a pixel) lies wholly inside
// the exact stroke must be covered, and every one whose neighbourhood lies wholly outside must not.
struct ExactComparison {
    int wrong = 0, inner = 0, outer = 0;
};

template <typename Inside>
ExactComparison compare_with_exact(const std::vector<Polyline>& kept, const PixelBounds& visible, Inside inside_exact) {
    std::vector<int> inside_about((kTargetWidth + 2) * (kTargetHeight + 2), 0);
    auto about = [&](std::int64_t x, std::int64_t y) -> int& { return inside_about[(y + 1) * (kTargetWidth + 2) + x + 1]; };
    for (std::int64_t y = -1; y <= kTargetHeight; ++y) {
        for (std::int64_t x = -1; x <= kTargetWidth; ++x) {
            int inside = 0;
            for (int sy = 0; sy < 4; ++sy)
                for (int sx = 0; sx < 4; ++sx)
                    inside += inside_exact(static_cast<double>(x) + (sx + 0.5) / 4, static_cast<double>(y) + (sy + 0.5) / 4);
            for (std::int64_t ny = std::max<std::int64_t>(y - 1, -1); ny <= std::min<std::int64_t>(y + 1, kTargetHeight); ++ny)
                for (std::int64_t nx = std::max<std::int64_t>(x - 1, -1); nx <= std::min<std::int64_t>(x + 1, kTargetWidth); ++nx)
                    about(nx, ny) += inside;
        }
    }
    const auto got = rasterize_coverage(kept, FillRule::NonZero, kTargetWidth, kTargetHeight, true, visible);
    ExactComparison result;
    for (std::uint32_t y = visible.y0; y < visible.y1; ++y) {
        for (std::uint32_t x = visible.x0; x < visible.x1; ++x) {
            const int value = coverage_at(got, x, y);
            const int inside = about(x, y);
            if (inside == 144) {
                ++result.inner;
                result.wrong += value != 255;
            } else if (inside == 0) {
                ++result.outer;
                result.wrong += value != 0;
            }
        }
    }
    return result;
}

// A round-joined, round-capped stroke is what lies within half its width of its line in user
// space. Along a slim line (1e4 along, 1 across, rotated) its pieces each cover the same edge
// pixels in part.
TEST(StrokeOutline, ARoundStrokeAlongASlimLineCoversWhatLiesWithinHalfItsWidth) {
    const RasterTransform& t = kSlimThroughTarget;
    const std::optional<RasterTransform> to_user = inverse(t);
    ASSERT_TRUE(to_user);
    struct Case {
        const char* name;
        RasterPath path;
        PixelBounds visible;
    };
    const Case cases[] = {
        {"an S bend", kSBend, {0, 0, kTargetWidth, kTargetHeight}},
        {"closed loops", kLoops, {0, 0, kTargetWidth, kTargetHeight}},
        {"closed loops, narrow box at the left", kLoops, {0, 0, 2, kTargetHeight}},
    };
    const StrokeStyle round = style_of(40, 1, 1);
    for (const Case& c : cases) {
        const std::vector<Polyline> line = flatten_raster_path_in_path_units(c.path, t, nullptr);
        auto within_half_width = [&](double x, double y) {
            const auto [ux, uy] = apply(*to_user, static_cast<float>(x), static_cast<float>(y));
            for (const Polyline& piece : line) {
                const std::size_t n = piece.points.size();
                for (std::size_t i = 0; i + 1 < (piece.closed ? n + 1 : n); ++i) {
                    const auto& a = piece.points[i];
                    const auto& b = piece.points[(i + 1) % n];
                    const double dx = b[0] - a[0], dy = b[1] - a[1], px = ux - a[0], py = uy - a[1];
                    const double len2 = dx * dx + dy * dy;
                    const double k = len2 > 0 ? std::clamp((px * dx + py * dy) / len2, 0.0, 1.0) : 0;
                    if (std::hypot(px - k * dx, py - k * dy) <= round.width / 2) return true;
                }
            }
            return false;
        };
        const std::vector<Polyline> kept = stroke_outline(c.path, round, t, &c.visible).polygons;
        EXPECT_LE(kept.size(), 60u) << c.name;
        const ExactComparison compared = compare_with_exact(kept, c.visible, within_half_width);
        EXPECT_EQ(compared.wrong, 0) << c.name;
        EXPECT_GT(compared.inner, 0) << c.name;
        EXPECT_GT(compared.outer, 0) << c.name;
    }
}

// Which samples of the target and a pixel about it (4 x 4 a pixel, at the samples'
// compare_with_exact takes) lie in one of the convex polygons: each polygon's span of each row.
class SampledUnion {
public:
    explicit SampledUnion(const std::vector<Polyline>& polygons) : inside_(kColumns * kRows, false) {
        for (const Polyline& polygon : polygons) {
            const std::size_t n = polygon.points.size();
            for (std::size_t row = 0; row < kRows; ++row) {
                const double y = -1 + (static_cast<double>(row) + 0.5) / 4;
                double lo = INFINITY, hi = -INFINITY;
                for (std::size_t i = 0; i < n; ++i) {
                    const auto& a = polygon.points[i];
                    const auto& b = polygon.points[(i + 1) % n];
                    if ((a[1] > y) == (b[1] > y)) continue;
                    const double x = a[0] + (y - a[1]) / (static_cast<double>(b[1]) - a[1]) * (static_cast<double>(b[0]) - a[0]);
                    lo = std::min(lo, x);
                    hi = std::max(hi, x);
                }
                const double first = std::ceil((lo + 1) * 4 - 0.5), last = std::floor((hi + 1) * 4 - 0.5);
                for (double column = std::max(first, 0.0); column <= std::min(last, kColumns - 1.0); ++column)
                    inside_[row * kColumns + static_cast<std::size_t>(column)] = true;
            }
        }
    }
    bool operator()(double x, double y) const {
        const auto column = static_cast<std::size_t>(std::lround((x + 1) * 4 - 0.5));
        const auto row = static_cast<std::size_t>(std::lround((y + 1) * 4 - 0.5));
        return inside_[row * kColumns + column];
    }

private:
    static constexpr std::size_t kColumns = (kTargetWidth + 2) * 4, kRows = (kTargetHeight + 2) * 4;
    std::vector<bool> inside_;
};

// The pieces of the outline that can meet the target at all.
std::vector<Polyline> meeting_target(std::vector<Polyline> polygons) {
    std::erase_if(polygons, [](const Polyline& polygon) {
        const auto bounds = polyline_bounds(std::span<const Polyline>(&polygon, 1));
        return !bounds || bounds->max_x < -1 || bounds->min_x > kTargetWidth + 1 || bounds->max_y < -1 ||
               bounds->min_y > kTargetHeight + 1;
    });
    return polygons;
}

// A zigzag rising across the line, from y = from to y = to in steps of 0.1 leaning 0.0005 either
// way: under kSlimThroughTarget each step is a tenth of a pixel across the line and its pen's
// image reaches tens of thousands of pixels along it.
RasterPath zigzag(float from, float to) {
    RasterPath path{move_seg(0, from)};
    int k = 0;
    for (float y = from + 0.1f; y <= to; y += 0.1f) path.push_back(line_seg(++k % 2 == 0 ? 0 : 5e-4f, y));
    return path;
}

// Miter- and bevel-joined lines and curves under a nearly singular transform: each of their
// hundreds of pieces and joins crosses the target as a sliver along the long axis. Where the
// pen's image reaches far past the target and turns by less than the tolerance there, the pieces
// merge, and slivers of separate lines that overlap within the target stand as one: the outline
// kept covers what the whole one does.
TEST(StrokeOutline, MiterAndBevelSliversThroughTheTargetMergeWhereTheirTurnsAreUnseen) {
    const PixelBounds whole{0, 0, kTargetWidth, kTargetHeight};
    const RasterTransform& t = kSlimThroughTarget;
    const RasterPath rising = zigzag(-30, 30);
    RasterPath two_rising = zigzag(-30, 10);
    for (const RasterSeg& seg : zigzag(-5, 30)) two_rising.push_back(seg);
    const RasterPath bend = {move_seg(0, -30), cubic_seg(0.01f, -10, -0.01f, 10, 0, 30), cubic_seg(0.01f, 35, 0, 40, -0.01f, 45)};
    struct Case {
        StrokeCase stroke;
        std::size_t most;
    };
    StrokeStyle sharp = style_of(10, 0, 0);
    sharp.miter_limit = 10;
    const Case cases[] = {
        {{"a zigzag, miter", rising, style_of(10, 0, 0), t, whole}, 4},
        {{"a zigzag, bevel, square caps", zigzag(-20, 20), style_of(10, 2, 2), t, whole}, 4},
        {{"a zigzag, miter limit 10, narrow box", zigzag(-10, 10), sharp, t, {30, 0, 32, kTargetHeight}}, 4},
        {{"two zigzags overlapping, bevel", two_rising, style_of(10, 0, 2), t, whole}, 4},
        {{"a bend, miter", bend, style_of(10, 0, 0), t, whole}, 20},
    };
    for (const auto& [c, most] : cases) {
        const std::vector<Polyline> exact = meeting_target(stroke_outline(c.path, c.style, c.t, nullptr).polygons);
        const StrokeOutline kept = stroke_outline(c.path, c.style, c.t, &c.visible);
        EXPECT_GT(exact.size(), 80u) << c.name;
        EXPECT_LE(kept.polygons.size(), most) << c.name;
        EXPECT_EQ(kept.share, 1) << c.name;
        const ExactComparison compared = compare_with_exact(kept.polygons, c.visible, SampledUnion(exact));
        EXPECT_EQ(compared.wrong, 0) << c.name;
        EXPECT_GT(compared.inner, 0) << c.name;
        EXPECT_GT(compared.outer, 0) << c.name;
    }
}

// Dash patterns far finer than the pixels (periods of a few thousandths of a pixel on the device)
// along lines through the target: tens of thousands of dashes there. The solid stroke at the
// share its dashes cover stands for them, its coverage within 2 levels of all the dashes' (whose
// pieces, apart from one another, add up exactly). Where the line turns within the target, the
// join belongs to a dash or not: the dashes are cut.
TEST(StrokeOutline, DashesFinerThanThePixelsStandAsTheSolidStrokeAtTheirShare) {
    const PixelBounds whole{0, 0, kTargetWidth, kTargetHeight};
    struct Case {
        StrokeCase stroke;
        // The stretch of the path whose whole outline gives the visible pixels' coverage.
        RasterPath exact_path;
        float share;
        std::size_t most;
    };
    // Across a slim transform's long axis, so that each dash is a strip along it through the target.
    const RasterPath across_slim = {move_seg(0, -40), line_seg(0, 40)};
    const RasterPath long_level = {move_seg(-100, 0), line_seg(100, 0)};
    const RasterPath level_at_target = {move_seg(-0.04f, 0), line_seg(0.04f, 0)};
    const Case cases[] = {
        {{"butt caps, stretched across", across_slim, dashed_style(2e-3f, 0, 0, {2e-3f, 2e-3f}), kSlimThroughTarget, whole},
         across_slim,
         0.5f,
         4},
        {{"square caps short of the next dash, stretched across",
          across_slim,
          dashed_style(4e-4f, 2, 2, {4e-4f, 1.6e-3f}),
          kSlimThroughTarget,
          whole},
         across_slim,
         0.4f,
         4},
        {{"square caps closing the gaps", across_slim, dashed_style(1e-3f, 2, 0, {1e-3f, 1e-3f}), kSlimThroughTarget, whole},
         across_slim,
         1,
         4},
        {{"a long level line through a small box",
          long_level,
          dashed_style(4e-3f, 0, 2, {1e-6f, 1e-6f, 0, 1e-6f}),
          kKilo,
          {30, 20, 34, 24}},
         level_at_target,
         1.0f / 3,
         4},
    };
    for (const auto& [c, exact_path, share, most] : cases) {
        const StrokeOutline kept = stroke_outline(c.path, c.style, c.t, &c.visible);
        EXPECT_NEAR(kept.share, share, 1e-6) << c.name;
        EXPECT_LE(kept.polygons.size(), most) << c.name;
        const auto exact = rasterize_coverage(stroke_outline(exact_path, c.style, c.t, nullptr).polygons,
                                              FillRule::NonZero, kTargetWidth, kTargetHeight, true, c.visible);
        const auto got = rasterize_coverage(kept.polygons, FillRule::NonZero, kTargetWidth, kTargetHeight, true, c.visible);
        int differing = 0, covered = 0;
        for (std::uint32_t y = c.visible.y0; y < c.visible.y1; ++y) {
            for (std::uint32_t x = c.visible.x0; x < c.visible.x1; ++x) {
                const long painted = std::lround(coverage_at(got, x, y) * kept.share);
                differing += std::abs(painted - coverage_at(exact, x, y)) > 2;
                covered += coverage_at(exact, x, y) > 0;
            }
        }
        EXPECT_EQ(differing, 0) << c.name;
        EXPECT_GT(covered, 0) << c.name;
    }
    // Turning within the target, the join belongs to a dash or not: the dashes are cut (slivers
    // a pixel or two long, so that cutting them costs the target no more than a few times its pixels).
    const RasterPath corner = {move_seg(0, -40), line_seg(0, 0), line_seg(-0.02f, 40)};
    const StrokeOutline cut = stroke_outline(corner, dashed_style(2e-4f, 0, 0, {5e-3f, 5e-3f}), kSlimThroughTarget, &whole);
    EXPECT_EQ(cut.share, 1);
    EXPECT_GT(cut.polygons.size(), 1000u);
}

// Expects the dashed stroke's outline to be the solid stroke's, which costs no more: as few
// points at most, at full coverage, and the same coverage of every pixel of the target.
StrokeOutline expect_the_solid_stroke(const StrokeCase& c) {
    StrokeStyle solid = c.style;
    solid.dash.reset();
    const StrokeOutline kept = stroke_outline(c.path, c.style, c.t, &c.visible);
    const StrokeOutline plain = stroke_outline(c.path, solid, c.t, &c.visible);
    EXPECT_LE(point_count(kept.polygons), point_count(plain.polygons)) << c.name;
    EXPECT_EQ(kept.share, 1) << c.name;
    const auto got = rasterize_coverage(kept.polygons, FillRule::NonZero, kTargetWidth, kTargetHeight, true, c.visible);
    const auto expected = rasterize_coverage(plain.polygons, FillRule::NonZero, kTargetWidth, kTargetHeight, true, c.visible);
    int differing = 0, covered = 0;
    for (std::uint32_t y = 0; y < kTargetHeight; ++y) {
        for (std::uint32_t x = 0; x < kTargetWidth; ++x) {
            differing += coverage_at(got, x, y) != coverage_at(expected, x, y);
            covered += coverage_at(expected, x, y) > 0;
        }
    }
    EXPECT_EQ(differing, 0) << c.name;
    EXPECT_GT(covered, 0) << c.name;
    return kept;
}

// A circle about the target's middle, 1e5 pixels across under kKilo, its stroke's inner edge 5
// pixels from the middle: every dash is a spoke 1e5 pixels long pointing at the target, and tens
// of thousands of them converge on its pixels, overlapping there. Past a few pieces a visible
// pixel the dashes stand as the solid stroke, whose pieces are those of its flattened circle.
TEST(StrokeOutline, DashesConvergingOnTheVisiblePixelsCostNoMoreThanTheSolidStroke) {
    const PixelBounds whole{0, 0, kTargetWidth, kTargetHeight};
    const float k = 0.5523f * 100;
    const RasterPath circle = {move_seg(100, 0), cubic_seg(100, k, k, 100, 0, 100), cubic_seg(-k, 100, -100, k, -100, 0),
                               cubic_seg(-100, -k, -k, -100, 0, -100), cubic_seg(k, -100, 100, -k, 100, 0)};
    const float width = 2 * (100 - 5e-3f);
    struct Case {
        const char* name;
        StrokeStyle style;
    };
    const Case cases[] = {
        {"1-pixel dashes, round joins", dashed_style(width, 0, 1, {1e-3f, 1e-3f})},
        {"1-pixel dashes, miter joins", dashed_style(width, 0, 0, {1e-3f, 1e-3f})},
        {"1-pixel dashes, bevel joins", dashed_style(width, 0, 2, {1e-3f, 1e-3f})},
        {"uneven dashes in threes, round joins", dashed_style(width, 0, 1, {1e-3f, 2e-3f, 5e-4f, 1e-3f, 2e-3f, 5e-4f})},
    };
    for (const Case& c : cases) {
        const StrokeOutline kept = expect_the_solid_stroke({c.name, circle, c.style, kKilo, whole});
        EXPECT_LE(kept.polygons.size(), std::size_t{kTargetWidth} * kTargetHeight) << c.name;
    }
    // A few dashes onto the same pixels are cut as they are.
    const StrokeOutline sparse = stroke_outline(circle, dashed_style(width, 0, 1, {1, 1}), kKilo, &whole);
    StrokeStyle solid = dashed_style(width, 0, 1, {});
    solid.dash.reset();
    EXPECT_LT(point_count(sparse.polygons), point_count(stroke_outline(circle, solid, kKilo, &whole).polygons));
}

// Under a slim transform each dash of a line across its long axis is a sliver reaching across
// the target, thousands of them a pixel apart in hundredths. Where the share cannot stand for
// them (the line turns there, or its caps are round), cutting them all would cost their count
// times the pixels each crosses: past a few times the visible pixels the dashes stand as the
// solid stroke.
TEST(StrokeOutline, DashesCrossingTheVisiblePixelsCostNoMoreThanTheSolidStroke) {
    const PixelBounds whole{0, 0, kTargetWidth, kTargetHeight};
    const RasterPath corner = {move_seg(0, -40), line_seg(0, 0), line_seg(-0.02f, 40)};
    const RasterPath across_and_corner = {move_seg(0, -40),        line_seg(0, 40),          move_seg(1e-3f, -40),
                                          line_seg(1e-3f, 0), line_seg(1e-3f - 0.02f, 40)};
    const RasterPath across = {move_seg(0, -40), line_seg(0, 40)};
    const StrokeCase cases[] = {
        {"a corner within the target, miter", corner, dashed_style(2e-3f, 0, 0, {1e-3f, 1e-3f}), kSlimThroughTarget, whole},
        {"a corner within the target, bevel, uneven dashes",
         corner,
         dashed_style(2e-3f, 0, 2, {1e-3f, 2e-3f, 5e-4f, 1e-3f}),
         kSlimThroughTarget,
         whole},
        {"a straight line beside a corner", across_and_corner, dashed_style(2e-3f, 0, 0, {3e-3f, 3e-3f}),
         kSlimThroughTarget, whole},
        {"round caps along a straight line", across, dashed_style(2e-3f, 1, 0, {3e-3f, 3e-3f}), kSlimThroughTarget, whole},
    };
    for (const StrokeCase& c : cases) expect_the_solid_stroke(c);
}

// Under a scale of 1e37 the S bend through the target's middle is flattened into thousands of
// pieces whose images reach 1e37 pixels and more (past the float range, 2000 wide), where their
// float points round by far more than the target. Such pieces are cut to the visible pixels in
// double before they are weighed: the one holding the target stands for all. Stretched along a
// level line alone, the band its half width covers about the line is kept as it is at a scale
// of 1e3.
TEST(StrokeOutline, PiecesReachingPastTheFloatRangeAreWeighedWhereTheyMeetTheVisiblePixels) {
    const PixelBounds whole{0, 0, kTargetWidth, kTargetHeight};
    auto coverage_of = [&](const StrokeOutline& outline) {
        return rasterize_coverage(outline.polygons, FillRule::NonZero, kTargetWidth, kTargetHeight, true, whole);
    };
    const RasterTransform huge{1e37f, 0, 0, 1e37f, 32, 24};
    for (const float width : {2.0f, 2000.0f}) {
        for (const std::uint8_t join : {0, 1, 2}) {
            const StrokeOutline kept = stroke_outline(kSBend, style_of(width, 0, join), huge, &whole);
            EXPECT_EQ(point_count(kept.polygons), 4u) << width << " " << int{join};
            const auto mask = coverage_of(kept);
            int uncovered = 0;
            for (std::uint32_t y = 0; y < kTargetHeight; ++y)
                for (std::uint32_t x = 0; x < kTargetWidth; ++x) uncovered += coverage_at(mask, x, y) != 255;
            EXPECT_EQ(uncovered, 0) << width << " " << int{join};
        }
    }
    const RasterPath level = {move_seg(-1, 0), line_seg(1, 0)};
    const auto far = coverage_of(stroke_outline(level, style_of(20, 0, 0), {1e37f, 0, 0, 1, 32, 24}, &whole));
    const auto near = coverage_of(stroke_outline(level, style_of(20, 0, 0), {1e3f, 0, 0, 1, 32, 24}, &whole));
    int differing = 0, covered = 0;
    for (std::uint32_t y = 0; y < kTargetHeight; ++y) {
        for (std::uint32_t x = 0; x < kTargetWidth; ++x) {
            differing += coverage_at(far, x, y) != coverage_at(near, x, y);
            covered += coverage_at(near, x, y) == 255;
        }
    }
    EXPECT_EQ(differing, 0);
    EXPECT_EQ(covered, 20 * int{kTargetWidth});
}

}  // namespace
}  // namespace qm::raster
