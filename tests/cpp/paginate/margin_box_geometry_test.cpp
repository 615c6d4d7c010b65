#include "paginate/margin_box_geometry.h"

#include <gtest/gtest.h>

#include <optional>

#include "canvas/debug_text.h"
#include "paginate_test_support.h"

namespace qm::paginate {
namespace {

using test::mpt;
using test::rect;
using test::pts;
using Align = TextAlignCode;

MarginBoxId box_id(int code) { return static_cast<MarginBoxId>(code); }

TEST(MarginBoxGeometry, SixteenBoxes) {
    // 595 x 842 pt, margins 72, 60, 50, 40.
    const EdgeInsets margins{pts(72), pts(60), pts(50), pts(40)};
    const MarginBoxGeometry expected[css::kMarginBoxCount] = {
        {rect(0, 0, 40, 72), Align::Right},          {rect(40, 0, 247.5, 72), Align::Left},
        {rect(40, 0, 495, 72), Align::Center},       {rect(287.5, 0, 247.5, 72), Align::Right},
        {rect(535, 0, 60, 72), Align::Left},         {rect(0, 792, 40, 50), Align::Right},
        {rect(40, 792, 247.5, 50), Align::Left},     {rect(40, 792, 495, 50), Align::Center},
        {rect(287.5, 792, 247.5, 50), Align::Right}, {rect(535, 792, 60, 50), Align::Left},
        {rect(0, 72, 40, 360), Align::Center},       {rect(0, 72, 40, 720), Align::Center},
        {rect(0, 432, 40, 360), Align::Center},      {rect(535, 72, 60, 360), Align::Center},
        {rect(535, 72, 60, 720), Align::Center},     {rect(535, 432, 60, 360), Align::Center},
    };
    for (std::uint8_t code = 0; code < css::kMarginBoxCount; ++code) {
        SCOPED_TRACE(int(code));
        const auto box = static_cast<MarginBoxId>(code);
        EXPECT_EQ(margin_box_geometry(pts(595), pts(842), margins, box, std::nullopt), expected[code]);
        // A width changes nothing for corners and side boxes.
        if (code == 0 || code == 4 || code == 5 || code >= 9) {
            EXPECT_EQ(margin_box_geometry(pts(595), pts(842), margins, box, pts(100)), expected[code]);
        }
    }
    EXPECT_EQ(margin_box_geometry(pts(595), pts(842), margins, static_cast<MarginBoxId>(16), std::nullopt).rect, Rect{});
}

TEST(MarginBoxGeometry, GivenWidths) {
    const EdgeInsets margins{pts(72), pts(60), pts(50), pts(40)};
    struct Case {
        Pt width;
        Rect left, center, right;
    };
    const Case cases[] = {
        {pts(100), rect(40, 0, 100, 72), rect(247.5, 0, 100, 72), rect(495, 0, 100, 72)},
        {pts(600), rect(40, 0, 595, 72), rect(0, 0, 595, 72), rect(0, 0, 595, 72)},
        {pts(-5), rect(40, 0, 0, 72), rect(297.5, 0, 0, 72), rect(595, 0, 0, 72)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(margin_box_geometry(pts(595), pts(842), margins, box_id(1), c.width).rect, c.left);
        EXPECT_EQ(margin_box_geometry(pts(595), pts(842), margins, box_id(2), c.width).rect, c.center);
        EXPECT_EQ(margin_box_geometry(pts(595), pts(842), margins, box_id(3), c.width).rect, c.right);
    }
    // Centring rounds half away from zero: 49.9985 -> 49.999, 49.9995 -> 50.
    EXPECT_EQ(margin_box_geometry(pts(100), pts(100), {}, box_id(2), mpt(3)).rect.x, mpt(49999));
    EXPECT_EQ(margin_box_geometry(pts(100), pts(100), {}, box_id(2), mpt(1)).rect.x, pts(50));
}

TEST(MarginBoxGeometry, OddNarrowAndNegativeMargins) {
    // An odd width halves away from zero: both halves 50.001.
    const auto left = margin_box_geometry(mpt(100001), pts(100), {}, box_id(1), std::nullopt).rect;
    const auto right = margin_box_geometry(mpt(100001), pts(100), {}, box_id(3), std::nullopt).rect;
    EXPECT_EQ(left.width, mpt(50001));
    EXPECT_EQ(right, (Rect{mpt(50001), Pt{}, mpt(50001), Pt{}}));
    // Margins wider than the page.
    const EdgeInsets wide{pts(60), pts(70), pts(80), pts(90)};
    EXPECT_EQ(margin_box_geometry(pts(100), pts(100), wide, box_id(2), std::nullopt).rect,
              (Rect{pts(90), Pt{}, Pt{}, pts(60)}));
    EXPECT_EQ(margin_box_geometry(pts(100), pts(100), wide, box_id(11), std::nullopt).rect,
              (Rect{Pt{}, pts(60), pts(90), Pt{}}));
    EXPECT_EQ(margin_box_geometry(pts(100), pts(100), wide, box_id(7), std::nullopt).rect.y, pts(20));
    EXPECT_EQ(margin_box_geometry(pts(100), pts(100), wide, box_id(14), std::nullopt).rect.x, pts(30));
    // Negative margins.
    const EdgeInsets negative{pts(-10), pts(-10), pts(-10), pts(-10)};
    EXPECT_EQ(margin_box_geometry(pts(100), pts(100), negative, box_id(0), std::nullopt).rect,
              (Rect{Pt{}, Pt{}, pts(-10), pts(-10)}));
    EXPECT_EQ(margin_box_geometry(pts(100), pts(100), negative, box_id(2), std::nullopt).rect.width, pts(120));
    EXPECT_EQ(margin_box_geometry(pts(100), pts(100), negative, box_id(7), std::nullopt).rect.y, pts(110));
    // Saturation instead of wrapping.
    const EdgeInsets huge{Pt{}, pts(-2000000000), Pt{}, pts(-2000000000)};
    const auto top = margin_box_geometry(pts(2000000000), pts(100), huge, box_id(2), std::nullopt).rect;
    EXPECT_EQ(top.width, Pt::from_raw(canvas::kPtRawMax));
    EXPECT_EQ(margin_box_geometry(pts(2000000000), pts(100), huge, box_id(1), std::nullopt).rect.width,
              canvas::pt_half_milli(Pt::from_raw(canvas::kPtRawMax)));
}

}  // namespace
}  // namespace qm::paginate
