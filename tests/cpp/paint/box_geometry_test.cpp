#include "paint/box_geometry.h"

#include <gtest/gtest.h>

#include "paint_test_util.h"

namespace qm::paint {
namespace {

const Pt kMax = Pt::from_raw(canvas::kPtRawMax);
const Pt kMin = Pt::from_raw(canvas::kPtRawMin);

TEST(CornerRadiiTest, InnerAndOuterPairEachRadiusWithItsEdge) {
    struct Case {
        const char* name;
        CornerRadii radii;
        EdgeInsets insets;
        CornerRadii inner;
        CornerRadii outer;
    };
    const Case cases[] = {
        {"distinct", radii(10, 11, 12, 13, 14, 15, 16, 17), insets(1, 2, 3, 4),
         radii(6, 10, 10, 12, 12, 12, 12, 14), radii(14, 12, 14, 14, 16, 18, 20, 20)},
        {"each field clamped alone", radii(1, 1, 5, 5, 0, 7, 7, 0), insets(2, 2, 2, 2),
         radii(0, 0, 3, 3, 0, 5, 5, 0), radii(3, 3, 7, 7, 2, 9, 9, 2)},
        {"negative insets grow", radii(1, 1, 5, 5, 0, 7, 7, 0), insets(-2, -3, -4, -5),
         radii(6, 3, 8, 7, 3, 11, 12, 4), radii(0, 0, 2, 3, 0, 3, 2, 0)},
        {"zero radii grow by outsets", all_radii(0), insets(2, 2, 2, 2), all_radii(0), all_radii(2)},
        {"negative radii become zero", radii(-1, 2, 3, 4, 5, 6, 7, 8), insets(0, 0, 0, 0),
         radii(0, 2, 3, 4, 5, 6, 7, 8), radii(0, 2, 3, 4, 5, 6, 7, 8)},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(inner_corner_radii(c.radii, c.insets), c.inner) << c.name;
        EXPECT_EQ(outer_corner_radii(c.radii, c.insets), c.outer) << c.name;
    }
}

TEST(CornerRadiiTest, SaturatesAndRoundsInsetsToTheGrid) {
    const CornerRadii big{kMax, kMax, kMax, kMax, kMax, kMax, kMax, kMax};
    const EdgeInsets most_negative{kMin, kMin, kMin, kMin};
    EXPECT_EQ(inner_corner_radii(big, most_negative), big);
    // -62.5 milli-points round away from zero to -63.
    const Pt minus_62_5 = Pt::from_raw(-268435456);
    EXPECT_EQ(inner_corner_radii(all_radii(0), EdgeInsets{minus_62_5, minus_62_5, minus_62_5, minus_62_5}),
              all_radii(0.063));
}

TEST(CornerRadiiTest, BackgroundClipRadiiFollowTheBox) {
    const CornerRadii r = radii(10, 11, 12, 13, 14, 15, 16, 17);
    const EdgeInsets borders = insets(1, 2, 3, 4);
    const EdgeInsets paddings = insets(0.1, 0.2, 0.3, 0.4);
    EXPECT_EQ(background_clip_radii(VisualBox::BorderBox, r, borders, paddings), r);
    EXPECT_EQ(background_clip_radii(VisualBox::PaddingBox, r, borders, paddings), radii(6, 10, 10, 12, 12, 12, 12, 14));
    const CornerRadii content = radii(5.6, 9.9, 9.8, 11.9, 11.8, 11.7, 11.6, 13.7);
    EXPECT_EQ(background_clip_radii(VisualBox::ContentBox, r, borders, paddings), content);
    EXPECT_EQ(background_clip_radii(static_cast<VisualBox>(255), r, borders, paddings), content);
}

TEST(CornerRadiiTest, GrowAndShrinkByOneDistance) {
    struct Case {
        const char* name;
        CornerRadii radii;
        Pt distance;
        CornerRadii grown;
        CornerRadii shrunk;
    };
    const Pt d62_5 = Pt::from_raw(268435456);  // exactly 0.0625 pt, counted as 63 milli-points
    const Case cases[] = {
        {"ordinary", radii(1, 2, 3, 4, 5, 6, 7, 8), pts(2), radii(3, 4, 5, 6, 7, 8, 9, 10),
         radii(0, 0, 1, 2, 3, 4, 5, 6)},
        {"zero radii", all_radii(0), pts(2), all_radii(2), all_radii(0)},
        {"near the distance", radii(1.999, 2.001, 2, 5, 1, 0, 0, 0), pts(2), radii(3.999, 4.001, 4, 7, 3, 2, 2, 2),
         radii(0, 0.001, 0, 3, 0, 0, 0, 0)},
        {"negative distance", radii(1, 2, 3, 4, 5, 6, 7, 8), pts(-2), radii(0, 0, 1, 2, 3, 4, 5, 6),
         radii(3, 4, 5, 6, 7, 8, 9, 10)},
        {"half milli-point distance", all_radii(0.1), d62_5, all_radii(0.163), all_radii(0.037)},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(grow_corner_radii(c.radii, c.distance), c.grown) << c.name;
        EXPECT_EQ(shrink_corner_radii(c.radii, c.distance), c.shrunk) << c.name;
    }
    const CornerRadii big{kMax, kMax, kMax, kMax, kMax, kMax, kMax, kMax};
    EXPECT_EQ(grow_corner_radii(big, kMax), big);
}

TEST(SnapToCssPixelTest, SnapsBothEdges) {
    struct Case {
        std::int64_t start, length, snapped_start, snapped_length;
    };
    const Case cases[] = {
        {1000, 2000, 750, 2250}, {374, 375, 0, 750},     {375, 375, 750, 0},      {376, -375, 750, 0},
        {-375, 1, -750, 750},    {-376, 1125, -750, 1500}, {0, -1, 0, 0},
    };
    for (const auto& c : cases) {
        const auto [s, l] = snap_to_css_pixel(true, mpt(c.start), mpt(c.length));
        EXPECT_EQ(s, mpt(c.snapped_start)) << c.start << "," << c.length;
        EXPECT_EQ(l, mpt(c.snapped_length)) << c.start << "," << c.length;
    }
    EXPECT_EQ(snap_to_css_pixel(false, Pt{}, mpt(-1)), std::make_pair(Pt{}, mpt(-1)));
    // Off-grid operands round before the sum: 0 + 374 milli-points snaps to 0.
    const Pt start = Pt::from_raw(1717987);        // 0.4 milli-points
    const Pt length = Pt::from_raw(1608022835);    // 374.4 milli-points
    EXPECT_EQ(snap_to_css_pixel(true, start, length).second, Pt{});
    EXPECT_EQ(snap_to_css_pixel(true, kMax, kMax), std::make_pair(kMax, Pt{}));
}

TEST(BackgroundAreaTest, SelectsTheBox) {
    struct Case {
        const char* name;
        VisualBox box;
        Rect border_box;
        Pt content_w, content_h;
        Rect expected;
    };
    const Rect b{pts(10), pts(20), pts(100), pts(50)};
    const Case cases[] = {
        {"border box", VisualBox::BorderBox, b, pts(7), pts(8), b},
        {"padding box", VisualBox::PaddingBox, b, pts(7), pts(8), Rect{pts(14), pts(21), pts(94), pts(46)}},
        {"content box", VisualBox::ContentBox, b, pts(7), pts(8), Rect{pts(20), pts(26), pts(7), pts(8)}},
        {"unknown is content", static_cast<VisualBox>(5), b, pts(7), pts(8), Rect{pts(20), pts(26), pts(7), pts(8)}},
        {"padding box clamped", VisualBox::PaddingBox, Rect{pts(10), pts(20), pts(5), pts(3)}, pts(7), pts(8),
         Rect{pts(14), pts(21), Pt{}, Pt{}}},
        {"negative border box width", VisualBox::BorderBox, Rect{pts(10), pts(20), pts(-4), pts(3)}, pts(7),
         pts(8), Rect{pts(10), pts(20), Pt{}, pts(3)}},
        {"negative content", VisualBox::ContentBox, b, pts(-7), pts(-8), Rect{pts(20), pts(26), Pt{}, Pt{}}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(background_area_geometry(c.box, c.border_box, insets(1, 2, 3, 4), pts(5), pts(6), c.content_w,
                                           c.content_h),
                  c.expected)
            << c.name;
}

TEST(BackgroundAreaTest, SaturatesInBracketOrder) {
    const Rect tall{Pt{}, Pt{}, pts(10), pts(2000000000)};
    const Rect padding = background_area_geometry(VisualBox::PaddingBox, tall, insets(-500000000, 0, 500000000, 0),
                                                  Pt{}, Pt{}, Pt{}, Pt{});
    EXPECT_EQ(padding.height, pts(1647483648));
    const Rect far{pts(2000000000), Pt{}, pts(10), pts(10)};
    const Rect content = background_area_geometry(VisualBox::ContentBox, far, insets(0, 0, 0, 500000000), Pt{},
                                                  pts(-500000000), Pt{}, Pt{});
    EXPECT_EQ(content.x, pts(1647483648));
}

}  // namespace
}  // namespace qm::paint
