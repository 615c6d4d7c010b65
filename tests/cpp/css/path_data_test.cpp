#include "css/path_data.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <vector>

namespace qm::css {

void PrintTo(const PathSeg& s, std::ostream* os) {
    static constexpr const char* kNames[] = {"MoveTo", "LineTo", "CurveTo", "Close"};
    *os << kNames[static_cast<int>(s.kind)] << "(" << s.x1 << ", " << s.y1 << ", " << s.x2 << ", " << s.y2 << ", "
        << s.x << ", " << s.y << ")";
}

namespace {

using Segs = std::vector<PathSeg>;
constexpr auto M = PathSeg::move_to;
constexpr auto L = PathSeg::line_to;
constexpr auto C = PathSeg::curve_to;
const PathSeg Z = PathSeg::close();

bool near(const PathSeg& a, const PathSeg& b, float tolerance) {
    return a.kind == b.kind && std::fabs(a.x1 - b.x1) <= tolerance && std::fabs(a.y1 - b.y1) <= tolerance &&
           std::fabs(a.x2 - b.x2) <= tolerance && std::fabs(a.y2 - b.y2) <= tolerance &&
           std::fabs(a.x - b.x) <= tolerance && std::fabs(a.y - b.y) <= tolerance;
}

void expect_near(const Segs& got, const Segs& want, float tolerance, const char* what) {
    ASSERT_EQ(got.size(), want.size()) << what << ": " << ::testing::PrintToString(got);
    for (std::size_t i = 0; i < got.size(); ++i)
        EXPECT_TRUE(near(got[i], want[i], tolerance))
            << what << " segment " << i << ": " << ::testing::PrintToString(got[i]) << " want "
            << ::testing::PrintToString(want[i]);
}

TEST(SvgPathData, CommandsBecomeAbsoluteMovesLinesCurvesAndCloses) {
    struct Case {
        const char* text;
        Segs want;
    } cases[] = {
        {"M10 10 20 20", {M(10, 10), L(20, 20)}},
        {"m10 10 5 5", {M(10, 10), L(15, 15)}},
        {"M0 0 H10 V10 h-10 z", {M(0, 0), L(10, 0), L(10, 10), L(0, 10), Z}},
        // After a close the current point is the subpath start again.
        {"M5 5 l5 0 z l1 1", {M(5, 5), L(10, 5), Z, L(6, 6)}},
        {"M0 0 C 1 2 3 4 5 6", {M(0, 0), C(1, 2, 3, 4, 5, 6)}},
        {"M1 1 c 1 2 3 4 5 6", {M(1, 1), C(2, 3, 4, 5, 6, 7)}},
        {"M0 0 Q 10 10 20 0", {M(0, 0), C(6.666667f, 6.666667f, 13.333333f, 6.666667f, 20, 0)}},
        // S reflects the previous cubic control; after a line there is nothing to reflect.
        {"M0 0 C 0 10 10 10 10 0 S 20 -10 20 0", {M(0, 0), C(0, 10, 10, 10, 10, 0), C(10, -10, 20, -10, 20, 0)}},
        {"M0 0 L 10 0 S 20 10 30 0", {M(0, 0), L(10, 0), C(10, 0, 20, 10, 30, 0)}},
        // T reflects the previous quadratic control (10, 10) about (20, 0): (30, -10).
        {"M0 0 Q 10 10 20 0 T 40 0",
         {M(0, 0), C(6.666667f, 6.666667f, 13.333333f, 6.666667f, 20, 0),
          C(26.666666f, -6.666667f, 33.333332f, -6.666667f, 40, 0)}},
        // Numbers end where the grammar ends.
        {"M10-5L1.5.5", {M(10, -5), L(1.5f, 0.5f)}},
        {"M+1e1,2E-1 L.5 -.5", {M(10, 0.2f), L(0.5f, -0.5f)}},
        // An incomplete group is dropped; reading resumes at the next letter.
        {"M0 0 C 1 2 3", {M(0, 0)}},
        {"M0 0 C 1 2 L 5 5", {M(0, 0), L(5, 5)}},
        // Unknown letters do nothing; their numbers end the reading.
        {"M0 0 B L 3 4", {M(0, 0), L(3, 4)}},
        {"M0 0 B 1 2 L 3 4", {M(0, 0)}},
        // Form feed is no separator.
        {"M0 0\fL 1 1", {M(0, 0)}},
        {"", {}},
    };
    for (const auto& c : cases) expect_near(parse_svg_path_data(c.text), c.want, 1e-5f, c.text);
}

TEST(SvgPathData, ReadingStopsWhereNoProgressIsMade) {
    struct Case {
        const char* text;
        Segs want;
    } cases[] = {
        {"M 0 0 L 1e 2", {M(0, 0)}},
        {"#", {}},
        {"5 5", {}},
        {"M0 0 Z 5 5", {M(0, 0), Z}},
        {"M0 0 Z Z", {M(0, 0), Z, Z}},
        {"M0 0 L 1 # 2 3", {M(0, 0)}},
        {"M0 0 A 1 1 0 2", {M(0, 0)}},
    };
    for (const auto& c : cases) expect_near(parse_svg_path_data(c.text), c.want, 0, c.text);
}

TEST(SvgPathData, ArcsBecomeQuarterTurnCubics) {
    const float k = 5.5228475f;  // 10 * 4/3 * tan(π/8)
    struct Case {
        const char* text;
        Segs want;
    } cases[] = {
        {"M0 0 A 10 10 0 0 1 20 0", {M(0, 0), C(0, -k, 10 - k, -10, 10, -10), C(10 + k, -10, 20, -k, 20, 0)}},
        {"M0 0 A 10 10 0 0 0 20 0", {M(0, 0), C(0, k, 10 - k, 10, 10, 10), C(10 + k, 10, 20, k, 20, 0)}},
        // Radii too small to reach the end are scaled up.
        {"M0 0 A 2 2 0 0 1 20 0", {M(0, 0), C(0, -k, 10 - k, -10, 10, -10), C(10 + k, -10, 20, -k, 20, 0)}},
        {"M0 0 A 0 10 0 0 1 20 0", {M(0, 0), L(20, 0)}},
        {"M5 5 A 10 10 0 0 1 5 5", {M(5, 5), L(5, 5)}},
    };
    for (const auto& c : cases) expect_near(parse_svg_path_data(c.text), c.want, 1e-4f, c.text);

    // Three quarter turns; the last piece ends at the end point.
    const Segs three = parse_svg_path_data("M0 0 A 10 10 0 1 1 10 10");
    ASSERT_EQ(three.size(), 4u);
    EXPECT_NEAR(three.back().x, 10, 1e-4);
    EXPECT_NEAR(three.back().y, 10, 1e-4);

    // The flags "11" are read as two one-character flags: the large arc of 300 degrees in four
    // pieces, then the relative end point (10, 0).
    const Segs flags = parse_svg_path_data("M0 0 a10 10 0 1110 0");
    ASSERT_EQ(flags.size(), 5u);
    EXPECT_NEAR(flags.back().x, 10, 1e-4);
    EXPECT_NEAR(flags.back().y, 0, 1e-4);
}

TEST(SvgPathData, SmoothCurveAfterArcReflectsTheArcsLastControl) {
    const Segs got = parse_svg_path_data("M0 0 A 10 10 0 0 1 20 0 S 30 10 40 0");
    ASSERT_EQ(got.size(), 4u);
    EXPECT_NEAR(got[3].x1, 20, 1e-4);
    EXPECT_NEAR(got[3].y1, 5.5228475, 1e-4);
}

TEST(SvgPathData, HostileNumbersNeverHang) {
    // Overflowing numbers read as infinity, arcs through them stay bounded.
    const Segs got = parse_svg_path_data("M0 0 A 1e39 1e39 1e39 0 1 1e39 -1e39 L nan 1");
    ASSERT_GE(got.size(), 2u);
    EXPECT_EQ(got[0], M(0, 0));
    EXPECT_LE(got.size(), 6u);
}

}  // namespace
}  // namespace qm::css
