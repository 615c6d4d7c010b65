#include "paint/border_sides.h"

#include <gtest/gtest.h>

#include "paint/border_corners.h"
#include "paint/rounded_border_sides.h"
#include "paint_test_util.h"

namespace qm::paint {
namespace {

using canvas::Color;

TEST(SolidBorderSideTest, FullBands) {
    const Rect box{pts(10.5), pts(20), pts(100), pts(50)};
    const char* expected[] = {"DrawRect 10.5 20 100 3", "DrawRect 107.5 20 3 50", "DrawRect 10.5 67 100 3",
                              "DrawRect 10.5 20 3 50"};
    for (int side = 0; side < 4; ++side) {
        Canvas canvas = fresh_canvas();
        paint_solid_border_side(canvas, static_cast<BoxSide>(side), box, pts(3), kBlack);
        EXPECT_EQ(dump(canvas.commands()), expected[side]);
    }
    Canvas nan = fresh_canvas();
    const Color nan_color{std::nanf(""), 0, 0};
    paint_solid_border_side(nan, BoxSide::Top, box, pts(3), nan_color);
    paint_solid_border_side(nan, BoxSide::Left, box, pts(3), nan_color);
    EXPECT_EQ(nan.commands().size(), 4u);
}

TEST(ThreeDBorderSideTest, BandsAndShades) {
    struct Case {
        BoxSide side;
        BorderStyle style;
        double width;
        Rect box;
        const char* expected;
    };
    const Case cases[] = {
        {BoxSide::Top, BorderStyle::Groove, 6, kBox,
         "SetFillColor 0.67058825 0 0; DrawRect 10 20 100 3; SetFillColor 1 0 0; DrawRect 10 23 100 3"},
        {BoxSide::Right, BorderStyle::Groove, 6, kBox,
         "SetFillColor 1 0 0; DrawRect 107 20 3 50; SetFillColor 0.67058825 0 0; DrawRect 104 20 3 50"},
        {BoxSide::Top, BorderStyle::Inset, 6, kBox, "SetFillColor 0.67058825 0 0; DrawRect 10 20 100 6"},
        {BoxSide::Bottom, BorderStyle::Outset, 6, kBox, "SetFillColor 0.67058825 0 0; DrawRect 10 64 100 6"},
        {BoxSide::Top, BorderStyle::Ridge, 10, Rect{Pt{}, Pt{}, pts(4), pts(4)},
         "SetFillColor 1 0 0; DrawRect 0 0 4 5; SetFillColor 0.67058825 0 0; DrawRect 0 5 4 5"},
        {BoxSide::Top, BorderStyle::Groove, 0.001, kBox, ""},
        {BoxSide::Top, BorderStyle::Groove, 0.005, kBox,
         "SetFillColor 0.67058825 0 0; DrawRect 10 20 100 0.002; SetFillColor 1 0 0; DrawRect 10 20.002 100 0.003"},
        {BoxSide::Top, BorderStyle::Solid, 6, kBox, ""},
    };
    for (const auto& c : cases) {
        Canvas canvas = fresh_canvas();
        paint_3d_border_side(canvas, c.side, c.box, pts(c.width), kRed, c.style);
        EXPECT_EQ(dump(canvas.commands()), c.expected) << static_cast<int>(c.style) << " " << c.width;
    }
}

TEST(DoubleBorderTest, LinesInBothModes) {
    const Rect box{pts(10), pts(20), pts(200), pts(100)};
    struct Case {
        BoxSide side;
        double width;
        bool uniform;
        Rect box;
        const char* expected;
    };
    const Case cases[] = {
        {BoxSide::Top, 3, false, box, "DrawRect 10 20 200 0.75; DrawRect 10 22.25 200 0.75"},
        {BoxSide::Top, 9, true, box, "DrawRect 10 20 200 3; DrawRect 16 26 188 3"},
        {BoxSide::Right, 9, true, box, "DrawRect 207 20 3 100; DrawRect 201 26 3 88"},
        {BoxSide::Bottom, 9, true, box, "DrawRect 10 117 200 3; DrawRect 16 111 188 3"},
        {BoxSide::Left, 9, true, box, "DrawRect 10 20 3 100; DrawRect 16 26 3 88"},
        {BoxSide::Right, 9, false, box, "DrawRect 207 20 3 100; DrawRect 201 20 3 100"},
        {BoxSide::Left, 9, false, box, "DrawRect 10 20 3 100; DrawRect 16 20 3 100"},
        {BoxSide::Top, 1, false, box, "DrawRect 10 20 200 0.333; DrawRect 10 20.667 200 0.333"},
        {BoxSide::Top, 4.5, false, box, "DrawRect 10 20 200 1.5; DrawRect 10 23 200 1.5"},
        {BoxSide::Top, 9, true, Rect{Pt{}, Pt{}, pts(10), pts(10)}, "DrawRect 0 0 10 3; DrawRect 6 6 0 3"},
        {BoxSide::Top, 0.001, false, box, ""},
        {BoxSide::Top, -3, false, box, ""},
    };
    for (const auto& c : cases) {
        Canvas canvas = fresh_canvas();
        canvas_set_fill_color(canvas, kRed);
        const std::size_t mark = canvas.commands().size();
        paint_double_border(canvas, c.side, c.box, pts(c.width), kRed, c.uniform);
        EXPECT_EQ(dump(canvas.commands(), mark), c.expected) << c.width << " side " << static_cast<int>(c.side);
    }
}

TEST(DashedBorderTest, FittedPatternsAndLines) {
    struct Case {
        BoxSide side;
        BorderStyle style;
        const char* expected;
    };
    const Case cases[] = {
        {BoxSide::Top, BorderStyle::Dotted,
         "SaveState; SetLineWidth 2; SetLineCap 1; SetDash [0 3.912] 0; MoveTo 11 21; LineTo 109 21; Stroke; "
         "RestoreState"},
        {BoxSide::Right, BorderStyle::Dotted,
         "SaveState; SetLineWidth 2; SetLineCap 1; SetDash [0 3.992] 0; MoveTo 109 21; LineTo 109 69; Stroke; "
         "RestoreState"},
        {BoxSide::Top, BorderStyle::Dashed,
         "SaveState; SetLineWidth 2; SetDash [4 2] 0; MoveTo 10 21; LineTo 110 21; Stroke; RestoreState"},
        {BoxSide::Right, BorderStyle::Dashed,
         "SaveState; SetLineWidth 2; SetDash [4 2.571] 0; MoveTo 109 20; LineTo 109 70; Stroke; RestoreState"},
        {BoxSide::Bottom, BorderStyle::Double,
         "SaveState; SetLineWidth 2; SetDash [] 0; MoveTo 10 69; LineTo 110 69; Stroke; RestoreState"},
    };
    for (const auto& c : cases) {
        Canvas canvas = fresh_canvas();
        paint_dashed_border(canvas, c.side, kBox, pts(2), kBlack, c.style);
        EXPECT_EQ(dump(canvas.commands()), c.expected) << static_cast<int>(c.style);
    }
}

// The dash pattern recorded for one side length, in points.
std::string dash_for(BorderStyle style, double width, double length) {
    Canvas canvas = fresh_canvas();
    paint_dashed_border(canvas, BoxSide::Top, Rect{Pt{}, Pt{}, pts(length), pts(50)}, pts(width), kBlack, style);
    for (const auto& c : canvas.commands())
        if (c.is<canvas::SetDash>()) return command_text(c);
    return "";
}

TEST(DashedBorderTest, FittingTables) {
    struct Case {
        BorderStyle style;
        double width, length;
        const char* dash;
    };
    const Case cases[] = {
        {BorderStyle::Dotted, 1, 100, "SetDash [0 1.972] 0"},  {BorderStyle::Dotted, 2, 99, "SetDash [0 4.034] 0"},
        {BorderStyle::Dotted, 2, 104, "SetDash [0 3.915] 0"},  {BorderStyle::Dotted, 2, 4, "SetDash [0 4] 0"},
        {BorderStyle::Dotted, 2, 5, "SetDash [0 2.992] 0"},    {BorderStyle::Dotted, 1.333, 100, "SetDash [0 2.659] 0"},
        {BorderStyle::Dotted, 2, 0, "SetDash [0 4] 0"},        {BorderStyle::Dashed, 2, 100, "SetDash [4 2] 0"},
        {BorderStyle::Dashed, 2, 20, "SetDash [4 1.333] 0"},   {BorderStyle::Dashed, 2, 16, "SetDash [4 2] 0"},
        {BorderStyle::Dashed, 2, 12, "SetDash [4 0] 0"},       {BorderStyle::Dashed, 2, 15, "SetDash [4 1.5] 0"},
        {BorderStyle::Dashed, 2, 5, "SetDash [5 2] 0"},        {BorderStyle::Dashed, 2, 0, "SetDash [0 2] 0"},
        {BorderStyle::Dashed, 1.333, 100, "SetDash [2.666 1.39] 0"},
        // Dots too small for a positive period come out as a solid line.
        {BorderStyle::Dotted, 0.002, 100, "SetDash [] 0"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(dash_for(c.style, c.width, c.length), c.dash) << c.width << " x " << c.length;
}

TEST(CornerSplitPointsTest, WorkedPoints) {
    struct Case {
        const char* name;
        Rect box;
        EdgeInsets widths;
        std::optional<CornerRadii> radii;
        const char* expected;
    };
    const EdgeInsets usual = insets(1, 2, 3, 4);
    const Case cases[] = {
        {"no radii", kBox, usual, std::nullopt, "14 21; 108 21; 108 67; 14 67"},
        {"radii 10", kBox, usual, all_radii(10), "19.143 22.286; 102.462 23.769; 105.053 62.579; 17.652 64.261"},
        {"inner radius zero keeps the corner", kBox, usual, radii(5, 1, 0, 0, 0, 0, 0, 0), "14 21; 108 21; 108 67; 14 67"},
        {"small inner radii", kBox, usual, radii(5, 2, 0, 0, 0, 0, 0, 0), "14.8 21.2; 108 21; 108 67; 14 67"},
        {"chord middle", kBox, insets(1, 1, 1, 1), radii(5, 5, 0, 0, 0, 0, 0, 0), "13 23; 109 21; 109 69; 11 69"},
        {"parallel lines", kBox, insets(0, 2, 3, 0), all_radii(10), "10 20; 100 20; 105.053 62.579; 10 60"},
        {"widths over the box", Rect{pts(5), pts(5), pts(10), pts(10)}, insets(20, 0, 0, 20), std::nullopt,
         "15 15; 15 15; 15 15; 15 15"},
        {"crossing widths", Rect{Pt{}, Pt{}, pts(10), pts(10)}, insets(1, 8, 1, 8), std::nullopt,
         "8 1; 2 1; 2 9; 8 9"},
        {"large radii", Rect{Pt{}, Pt{}, pts(100), pts(50)}, usual, radii(80, 40, 80, 40, 80, 40, 80, 40),
         "55.103 13.776; 59 20.5; 79.26 18.89; 33.915 24.564"},
        {"mitre from 20.106", Rect{Pt{}, Pt{}, pts(100), pts(100)}, insets(3, 1, 3, 1), all_radii(0),
         "1 3; 99 3; 99 97; 1 97"},
        {"half milli-points round away from the corner", Rect{Pt{}, Pt{}, pts(100), pts(100)}, insets(3, 1, 3, 1),
         radii(2, 16, 2, 16, 2, 16, 2, 16), "1.813 5.438; 98.187 5.438; 98.187 94.562; 1.813 94.562"},
    };
    for (const auto& c : cases) {
        const auto p = border_corner_split_points(c.box, c.widths, c.radii);
        std::string got;
        for (const auto& q : p) got += (got.empty() ? "" : "; ") + pt_text(q.x) + " " + pt_text(q.y);
        EXPECT_EQ(got, c.expected) << c.name;
    }
    EXPECT_EQ(intersect_lines({Pt{}, Pt{}}, {pts(1), Pt{}}, {pts(0.002), pts(1)}, {pts(0.003), pts(-1)}),
              (Point{pts(0.003), Pt{}}));
    EXPECT_EQ(intersect_lines({Pt{}, Pt{}}, {pts(1), Pt{}}, {pts(-0.002), pts(1)}, {pts(-0.003), pts(-1)}),
              (Point{pts(-0.003), Pt{}}));
    EXPECT_FALSE(intersect_lines({Pt{}, Pt{}}, {pts(1), Pt{}}, {Pt{}, pts(1)}, {pts(1), pts(1)}).has_value());
}

TEST(RoundedBorderHelpersTest, ArcLengthsAndLayouts) {
    EXPECT_FLOAT_EQ(corner_arc_length(pts(10), pts(10)), 15.607225f);
    EXPECT_FLOAT_EQ(corner_arc_length(pts(10), pts(5)), 12.032938f);
    EXPECT_FLOAT_EQ(corner_arc_length(pts(5), pts(10)), 12.032938f);
    EXPECT_EQ(corner_arc_length(pts(0), pts(10)), 10.0f);
    EXPECT_EQ(corner_arc_length(pts(-5), pts(10)), 5.0f);
    EXPECT_EQ(corner_arc_length(pts(-1), pts(-1)), 0.0f);
    struct Case {
        double length, dash, gap, expected;
    };
    const Case cases[] = {
        {100, 3, 3, 2.882}, {50, 2, 2, 1.846}, {13, 5, 0, 1.5}, {15, 5, 1, 2.5},       {2, 3, 3, 0},
        {10, 0, 0, 0.001},  {132.949, 0.001, 0.5, 0.499},    {-10, 3, 3, 0},          {573, 3, 3, 2.969},
    };
    for (const auto& c : cases)
        EXPECT_EQ(dotted_border_dot_layout(pts(c.length), pts(c.dash), pts(c.gap)), pts(c.expected))
            << c.length << " " << c.dash << " " << c.gap;
    struct Geometry {
        EdgeInsets widths;
        float factor;
        EdgeInsets expected;
    };
    const Geometry geometry[] = {
        {insets(3, 6, 9, 12), 1, insets(0.75, 2.25, 3, 3.75)},   {insets(3, 6, 9, 12), 2, insets(2.25, 3.75, 6, 8.25)},
        {insets(0.6, 1.124, 1.125, 0.75), 2, insets(0.6, 0.75, 0.75, 0.75)},
        {insets(0.6, 1.124, 1.125, 0.75), 1, insets(0, 0, 0.75, 0)},
        {insets(0.562, 0.563, 0, -1), 2, insets(0, 0.563, 0, -1)},
    };
    for (const auto& g : geometry) EXPECT_EQ(clipped_border_side_geometry(g.widths, g.factor), g.expected);
}

TEST(DottedRoundedBorderTest, WorkedRings) {
    const Rect box{pts(10), pts(20), pts(200), pts(100)};
    struct Case {
        const char* name;
        Rect box;
        EdgeInsets widths;
        double side_width;
        BorderStyle style;
        CornerRadii radii;
        const char* head;  // commands before the path
        const char* move;  // the path's MoveTo
    };
    const Case cases[] = {
        {"dotted", box, insets(3, 3, 3, 3), 3, BorderStyle::Dotted, all_radii(10),
         "SaveState; SetLineWidth 3; SetLineCap 1; SetDash [0 5.961] 0", "MoveTo 20 21.5"},
        {"dashed", box, insets(3, 3, 3, 3), 3, BorderStyle::Dashed, all_radii(10),
         "SaveState; SetLineWidth 6.6; SetDash [6 2.953] 0", "MoveTo 20 21.5"},
        {"mixed widths dashed", box, insets(1, 2, 5, 3), 2, BorderStyle::Dashed, all_radii(10),
         "SaveState; SetLineWidth 11; SetDash [4 1.977] 0", "MoveTo 20 20.5"},
        {"mixed widths dotted", box, insets(1, 2, 5, 3), 5, BorderStyle::Dotted, all_radii(10),
         "SaveState; SetLineWidth 5; SetLineCap 1; SetDash [0 10.058] 0", "MoveTo 20 20.5"},
        {"short ring single dot", Rect{Pt{}, Pt{}, pts(4), pts(4)}, insets(3, 3, 3, 3), 3, BorderStyle::Dotted,
         all_radii(1), "SaveState; SetLineWidth 3; SetLineCap 1; SetDash [0 6] 0", "MoveTo 1.5 1.5"},
        {"dashed thirds", Rect{Pt{}, Pt{}, pts(7.5), pts(7.5)}, insets(3, 3, 3, 3), 3, BorderStyle::Dashed,
         all_radii(0), "SaveState; SetLineWidth 6.6; SetDash [6 3] 0", "MoveTo 1.5 1.5"},
        {"dashed solid ring", Rect{Pt{}, Pt{}, pts(6), pts(6)}, insets(3, 3, 3, 3), 3, BorderStyle::Dashed,
         all_radii(0), "SaveState; SetLineWidth 6.6; SetDash [] 0", "MoveTo 1.5 1.5"},
        {"dashed fitted", Rect{Pt{}, Pt{}, pts(7.6875), pts(7.6875)}, insets(3, 3, 3, 3), 3, BorderStyle::Dashed,
         all_radii(0), "SaveState; SetLineWidth 6.6; SetDash [6 3.375] 0", "MoveTo 1.5 1.5"},
    };
    for (const auto& c : cases) {
        Canvas canvas = fresh_canvas();
        paint_dotted_rounded_border(canvas, c.box, c.widths, pts(c.side_width), kBlack, c.style, c.radii);
        const auto& cmds = canvas.commands();
        std::size_t move = 0;
        while (move < cmds.size() && !cmds[move].is<canvas::MoveTo>()) ++move;
        ASSERT_LT(move, cmds.size()) << c.name;
        EXPECT_EQ(dump(std::vector<canvas::CanvasCommand>(cmds.begin(), cmds.begin() + move)), c.head) << c.name;
        EXPECT_EQ(command_text(cmds[move]), c.move) << c.name;
        EXPECT_EQ(command_text(cmds[cmds.size() - 2]), "Stroke") << c.name;
    }
    Canvas none = fresh_canvas();
    paint_dotted_rounded_border(none, Rect{Pt{}, Pt{}, pts(2), pts(50)}, insets(2, 2, 2, 2), pts(2), kBlack,
                                BorderStyle::Dotted, all_radii(1));
    EXPECT_TRUE(none.commands().empty());
}

TEST(ClippedDoubleBorderTest, TwoClippedFills) {
    Canvas canvas = fresh_canvas();
    paint_clipped_border_side(canvas, Rect{pts(10), pts(20), pts(200), pts(100)}, insets(9, 9, 9, 9), kRed,
                              all_radii(12));
    const auto& c = canvas.commands();
    EXPECT_EQ(command_text(c[0]), "SetFillColor 1 0 0");
    EXPECT_EQ(command_text(c[1]), "SaveState");
    EXPECT_EQ(dump({c.begin() + 2, c.begin() + 7}), "MoveTo 10 20; LineTo 210 20; LineTo 210 120; LineTo 10 120; ClosePath");
    EXPECT_EQ(command_text(c[7]), "MoveTo 22 23");  // (13, 23) with radius 9
    EXPECT_EQ(command_text(c[29]), "ClipPath evenodd");
    EXPECT_EQ(command_text(c[30]), "DrawRect 10 20 200 100");
    EXPECT_EQ(command_text(c[31]), "RestoreState");
    EXPECT_EQ(command_text(c[33]), "MoveTo 22 26");  // (16, 26) with radius 6
    EXPECT_EQ(command_text(c[c.size() - 3]), "ClipPath");
    // No inset rectangle left: neither path is recorded, only the colour and two empty pairs.
    Canvas small = fresh_canvas();
    paint_clipped_border_side(small, Rect{Pt{}, Pt{}, pts(4), pts(4)}, insets(9, 9, 9, 9), kRed, all_radii(12));
    EXPECT_EQ(dump(small.commands()), "SetFillColor 1 0 0; SaveState; RestoreState; SaveState; RestoreState");
    Canvas partial = fresh_canvas();
    paint_clipped_border_side(partial, Rect{Pt{}, Pt{}, pts(100), pts(50)}, insets(3, 0, 6, 1), kBlack, all_radii(0));
    EXPECT_EQ(command_text(partial.commands()[6]), "MoveTo 0 0.75");
}

}  // namespace
}  // namespace qm::paint
