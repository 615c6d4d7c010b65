#include "paint/border_rings.h"

#include <gtest/gtest.h>

#include "paint/outline.h"
#include "paint_test_util.h"

namespace qm::paint {
namespace {

using canvas::Color;

std::string ring(const Rect& box, double offset, double width, const CornerRadii& r) {
    Canvas canvas = fresh_canvas();
    paint_3d_border_ring(canvas, box, pts(offset), pts(width), kRed, kBlack, r);
    return dump(canvas.commands());
}

TEST(ThreeDRingTest, FourClippedStrokes) {
    const std::string square = ring(kBox, 1, 2, all_radii(0));
    const std::string outline = "MoveTo 11 21; LineTo 109 21; LineTo 109 69; LineTo 11 69; ClosePath; Stroke";
    EXPECT_EQ(square,
              "SaveState; ClipRect 6 16 108 29; SetStrokeColor 1 0 0; SetLineWidth 2; SetDash [] 0; " + outline +
                  "; RestoreState; "
                  "SaveState; ClipRect 6 45 108 29; SetLineWidth 2; SetDash [] 0; " + outline + "; RestoreState; "
                  "SaveState; MoveTo 6 16; LineTo 35 45; LineTo 6 74; ClosePath; ClipPath; SetStrokeColor 1 0 0; "
                  "SetLineWidth 2; SetDash [] 0; " + outline + "; RestoreState; "
                  "SaveState; MoveTo 114 16; LineTo 114 74; LineTo 85 45; ClosePath; ClipPath; SetLineWidth 2; "
                  "SetDash [] 0; " + outline + "; RestoreState");
    EXPECT_NE(ring(kBox, 1, 2, all_radii(5)).find("MoveTo 15 21; LineTo 105 21; CurveTo 107.209 21"), std::string::npos);
    EXPECT_EQ(ring(kBox, 1, 0, all_radii(0)), "");
    EXPECT_EQ(ring(Rect{Pt{}, Pt{}, pts(100), pts(50)}, 25, 2, all_radii(0)), "");
    EXPECT_NE(ring(Rect{Pt{}, Pt{}, pts(100), pts(50)}, 24.999, 2, all_radii(0)).find("MoveTo 24.999 24.999; LineTo 75.001 24.999"),
              std::string::npos);
    EXPECT_NE(ring(Rect{Pt{}, Pt{}, pts(100), pts(50)}, -1, 2, all_radii(0)).find("MoveTo 0 -1; LineTo 100 -1"),
              std::string::npos);
    const std::string big = ring(Rect{Pt{}, Pt{}, pts(20000.001), pts(30000.003)}, 1234.567, 3456.789, all_radii(0));
    EXPECT_EQ(big.substr(0, 62), "SaveState; ClipRect -6913.578 -6913.578 33827.157 21913.58; Se");
    EXPECT_NE(big.find("MoveTo 1234.567 1234.567; LineTo 18765.434 1234.567"), std::string::npos);
}

TEST(Uniform3dBorderTest, RingsPerStyle) {
    auto run = [](BorderStyle style, double width) {
        Canvas canvas = fresh_canvas();
        paint_uniform_3d_border(canvas, kBox, pts(width), kRed, style, all_radii(0));
        return dump(canvas.commands());
    };
    const std::string outset = run(BorderStyle::Outset, 6);
    EXPECT_NE(outset.find("SetLineWidth 6; SetDash [] 0; MoveTo 13 23; LineTo 107 23"), std::string::npos);
    // The light shade first: the colour itself.
    EXPECT_EQ(outset.find("SetStrokeColor"), outset.find("SetStrokeColor 1 0 0"));
    const std::string groove = run(BorderStyle::Groove, 6);
    EXPECT_NE(groove.find("MoveTo 11.5 21.5; LineTo 108.5 21.5"), std::string::npos);
    EXPECT_NE(groove.find("MoveTo 14.5 24.5; LineTo 105.5 24.5"), std::string::npos);
    EXPECT_EQ(run(BorderStyle::Groove, 0.001), "");
    EXPECT_NE(run(BorderStyle::Groove, 0.005).find("SetLineWidth 0.003"), std::string::npos);
    EXPECT_NE(run(BorderStyle::Inset, 0.001).find("SetLineWidth 0.001"), std::string::npos);
    EXPECT_EQ(run(BorderStyle::Double, 6), "");
    EXPECT_EQ(run(BorderStyle::Dashed, 6), "");
}

TEST(UniformRoundedRingTest, EvenOddBetweenOutlines) {
    auto run = [](const EdgeInsets& widths, const CornerRadii& r, const Rect& box) {
        Canvas canvas = fresh_canvas();
        paint_uniform_rounded_border_ring(canvas, box, widths, kRed, r);
        return dump(canvas.commands());
    };
    const Rect box{Pt{}, Pt{}, pts(200), pts(100)};
    EXPECT_EQ(run(insets(1, 2, 3, 4), all_radii(0), box),
              "SetFillColor 1 0 0; MoveTo 0 0; LineTo 200 0; LineTo 200 100; LineTo 0 100; ClosePath; MoveTo 4 1; "
              "LineTo 198 1; LineTo 198 97; LineTo 4 97; ClosePath; FillEvenOdd");
    const std::string rounded = run(insets(1, 2, 3, 4), radii(10, 11, 20, 21, 30, 31, 40, 41), box);
    EXPECT_NE(rounded.find("ClosePath; MoveTo 10 1; LineTo 180 1"), std::string::npos);
    const std::string no_hole = run(insets(1, 100, 3, 100), all_radii(5), box);
    EXPECT_EQ(no_hole.find("ClosePath; MoveTo"), std::string::npos);
    EXPECT_EQ(run(insets(0, 0, 0, 0), all_radii(5), box), "");
    EXPECT_EQ(run(insets(1, 1, 1, 1), all_radii(5), Rect{Pt{}, Pt{}, Pt{}, pts(10)}), "");
}

TEST(UniformStrokedBorderTest, StrokeRectanglesAndPatterns) {
    auto run = [](BorderStyle style, double width, const CornerRadii& r, const Rect& box = kBox) {
        Canvas canvas = fresh_canvas();
        paint_uniform_stroked_border(canvas, box, pts(width), kRed, style, r);
        return dump(canvas.commands());
    };
    EXPECT_EQ(run(BorderStyle::Solid, 2, all_radii(0)),
              "SaveState; SetStrokeColor 1 0 0; SetLineWidth 2; SetDash [] 0; MoveTo 11 21; LineTo 109 21; "
              "LineTo 109 69; LineTo 11 69; ClosePath; Stroke; RestoreState");
    EXPECT_NE(run(BorderStyle::Solid, 2, all_radii(5)).find("MoveTo 15 21; LineTo 105 21"), std::string::npos);
    const std::string dashed = run(BorderStyle::Dashed, 2, radii(1, 2, 3, 4, 5, 6, 7, 8));
    EXPECT_NE(dashed.find("SetDash [4 2] 0; MoveTo 11 21; LineTo 107 21"), std::string::npos);
    EXPECT_NE(run(BorderStyle::Dotted, 0.5, all_radii(0)).find("SetLineCap 1; SetDash [0.01 1] 0"), std::string::npos);
    EXPECT_NE(run(BorderStyle::Solid, 0.003, all_radii(0)).find("MoveTo 10.002 20.002; LineTo 109.999 20.002"),
              std::string::npos);
    EXPECT_NE(run(BorderStyle::Solid, 0.001, all_radii(0)).find("MoveTo 10 20; LineTo 109.999 20"), std::string::npos);
    EXPECT_EQ(run(BorderStyle::Solid, 50, all_radii(0)), "");
    EXPECT_NE(run(BorderStyle::Solid, 49.999, all_radii(0)), "");
    EXPECT_EQ(run(BorderStyle::Solid, 0, all_radii(0)), "");
}

TEST(UniformDoubleBorderTest, TwoThirdStrokes) {
    auto run = [](double width, const Rect& box) {
        Canvas canvas = fresh_canvas();
        paint_uniform_double_border(canvas, box, pts(width), kRed, all_radii(5));
        return dump(canvas.commands());
    };
    const std::string three = run(3, kBox);
    EXPECT_NE(three.find("SetStrokeColor 1 0 0; SetDash [] 0; MoveTo 15 20.5"), std::string::npos);
    EXPECT_NE(three.find("Stroke; MoveTo 15 22.5; LineTo 105 22.5"), std::string::npos);
    const std::string two = run(2, kBox);
    EXPECT_NE(two.find("SetLineWidth 0.667"), std::string::npos);
    EXPECT_NE(two.find("MoveTo 15 20.333"), std::string::npos);
    EXPECT_NE(two.find("MoveTo 15 21.667"), std::string::npos);
    EXPECT_EQ(run(0.001, kBox), "");
    EXPECT_EQ(run(3, Rect{Pt{}, Pt{}, pts(1), pts(50)}),
              "SaveState; SetStrokeColor 1 0 0; SetDash [] 0; RestoreState");
    const std::string narrow = run(3, Rect{Pt{}, Pt{}, pts(3), pts(50)});
    EXPECT_EQ(narrow.find("; Stroke"), narrow.rfind("; Stroke"));
    EXPECT_NE(narrow.find("; Stroke"), std::string::npos);
}

TEST(UniformDoubleInsetTest, QualifyingBorders) {
    using S = BorderStyle;
    const BorderStyles doubles{S::Double, S::Double, S::Double, S::Double};
    const Color c{0.2f, 0.3f, 0.4f};
    const BorderColors colors{c, c, c, c};
    const std::array<float, 4> opaque{1, 1, 1, 1};
    EXPECT_EQ(uniform_double_border_inset(doubles, colors, opaque, insets(3, 3, 3, 3)), pts(0.5));
    EXPECT_EQ(uniform_double_border_inset(doubles, colors, opaque, insets(1, 1, 1, 1)), pts(0.167));
    EXPECT_FALSE(uniform_double_border_inset(doubles, colors, opaque, insets(0, 0, 0, 0)));
    EXPECT_FALSE(uniform_double_border_inset(doubles, colors, opaque, insets(3, 3, 3, 3.001)));
    EXPECT_FALSE(uniform_double_border_inset({S::Double, S::Double, S::Double, S::Solid}, colors, opaque,
                                             insets(3, 3, 3, 3)));
    EXPECT_TRUE(uniform_double_border_inset(doubles, colors, {0.9999995f, 0.9999995f, 0.9999995f, 0.9999995f},
                                            insets(3, 3, 3, 3)));
    EXPECT_FALSE(uniform_double_border_inset(doubles, colors, {0.999998f, 0.999998f, 0.999998f, 0.999998f},
                                             insets(3, 3, 3, 3)));
    EXPECT_TRUE(uniform_double_border_inset(doubles, colors, {1, 1, 1, 0.9999995f}, insets(3, 3, 3, 3)));
    EXPECT_FALSE(uniform_double_border_inset(doubles, {c, c, c, Color{0.2f, 0.3f, 0.40001f}}, opaque, insets(3, 3, 3, 3)));
    const Color unset = kUnsetBorderColor;
    EXPECT_FALSE(uniform_double_border_inset(doubles, {unset, unset, unset, unset}, opaque, insets(3, 3, 3, 3)));
    const Color partly{-1, -1, 0};
    EXPECT_TRUE(uniform_double_border_inset(doubles, {partly, partly, partly, partly}, opaque, insets(3, 3, 3, 3)));
    EXPECT_EQ(canvas::pt_div_f32(pts(3), 0.0f), Pt{});
    EXPECT_EQ(canvas::pt_div_f32(pts(3), std::nanf("")), Pt{});
    EXPECT_EQ(canvas::pt_div_f32(pts(1000000), 1e-38f), Pt{});
}

std::string outline(double width, double offset, BorderStyle style, const CornerRadii& r, const Rect& box = kBox) {
    Canvas canvas = fresh_canvas();
    paint_outline(canvas, box, pts(width), pts(offset), style, kRed, r);
    return dump(canvas.commands());
}

TEST(OutlineTest, WorkedOutlines) {
    using S = BorderStyle;
    EXPECT_EQ(outline(4, 2, S::Solid, all_radii(0)),
              "SetFillColor 1 0 0; DrawRect 4 14 112 4; DrawRect 4 72 112 4; DrawRect 4 18 4 54; DrawRect 112 18 4 54");
    EXPECT_EQ(outline(4, 2, S::Solid, all_radii(5)).substr(0, 90),
              "SaveState; SetDash [] 0; SetStrokeColor 1 0 0; SetLineWidth 4; MoveTo 15 16; LineTo 105 16");
    const std::string dotted = outline(4, 2, S::Dotted, all_radii(0));
    EXPECT_EQ(dotted.substr(0, 100),
              "SaveState; SetStrokeColor 1 0 0; SetLineWidth 4; SetLineCap 1; SetDash [0.04 8] 0; MoveTo 10 16; Lin");
    const std::string twice = outline(4, 2, S::Double, all_radii(0));
    EXPECT_NE(twice.find("SetLineWidth 1.333"), std::string::npos);
    EXPECT_NE(twice.find("MoveTo 10 14.666"), std::string::npos);   // (4.666, 14.666), radius 5.334
    EXPECT_NE(twice.find("MoveTo 10 17.334"), std::string::npos);   // (7.334, 17.334), radius 2.666
    const std::string inward = outline(9, -8, S::Double, all_radii(0));
    EXPECT_NE(inward.find("MoveTo 10.5 20.5; LineTo 109.5 20.5"), std::string::npos);
    EXPECT_NE(inward.find("MoveTo 16.5 26.5; LineTo 103.5 26.5"), std::string::npos);
    EXPECT_EQ(outline(0.001, 2, S::Double, all_radii(0)), "");
    const std::string groove = outline(4, 2, S::Groove, all_radii(0));
    EXPECT_EQ(groove,
              "SaveState; SetFillColor 0.67058825 0 0; DrawRect 4 14 112 2; SetFillColor 1 0 0; DrawRect 4 74 112 2; "
              "SetFillColor 0.67058825 0 0; DrawRect 4 16 2 58; SetFillColor 1 0 0; DrawRect 114 16 2 58; "
              "DrawRect 6 16 108 2; SetFillColor 0.67058825 0 0; DrawRect 6 72 108 2; SetFillColor 1 0 0; "
              "DrawRect 6 18 2 54; SetFillColor 0.67058825 0 0; DrawRect 112 18 2 54; RestoreState");
    EXPECT_EQ(outline(0.001, 2, S::Groove, all_radii(0)),
              "SaveState; SetFillColor 1 0 0; DrawRect 7.999 17.999 104.002 0.001; SetFillColor 0.67058825 0 0; "
              "DrawRect 7.999 72 104.002 0.001; SetFillColor 1 0 0; DrawRect 7.999 18 0.001 54; "
              "SetFillColor 0.67058825 0 0; DrawRect 112 18 0.001 54; RestoreState");
    EXPECT_EQ(outline(4, -27, S::Dotted, all_radii(0)), "");
    EXPECT_NE(outline(4, -26.999, S::Dotted, all_radii(0)), "");
    EXPECT_EQ(outline(4, -26, S::Solid, all_radii(0)), "SetFillColor 1 0 0; DrawRect 32 42 56 4; DrawRect 32 44 56 4");
    const Rect flat{pts(10), pts(20), pts(100), pts(10)};
    EXPECT_EQ(outline(4, -12, S::Solid, all_radii(0), flat), "SetFillColor 1 0 0; DrawRect 18 28 84 4; DrawRect 18 18 84 4");
    EXPECT_EQ(outline(4, -12, S::Groove, all_radii(0), flat), "");
    const Rect thin{pts(10), pts(20), pts(10), pts(100)};
    EXPECT_EQ(outline(4, -12, S::Solid, all_radii(0), thin), "SetFillColor 1 0 0; DrawRect 18 32 4 76; DrawRect 8 32 4 76");
    // A rounded 3D outline is a ring around the box grown by the offset and width.
    const std::string inset = outline(4, 2, S::Inset, all_radii(5));
    EXPECT_NE(inset.find("MoveTo 15 16; LineTo 105 16"), std::string::npos);  // radii 5 + 6 - 2 at offset 2
}

}  // namespace
}  // namespace qm::paint
