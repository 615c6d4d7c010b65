#include "paint/rounded_paths.h"

#include <gtest/gtest.h>

#include "paint_test_util.h"

namespace qm::paint {
namespace {

std::string rounded(Pt x, Pt y, Pt w, Pt h, const CornerRadii& r, bool arcs) {
    Canvas canvas = fresh_canvas();
    append_rounded_rect_path(canvas, x, y, w, h, r, arcs);
    return dump(canvas.commands());
}

TEST(RoundedRectPathTest, WorkedPaths) {
    struct Case {
        const char* name;
        Rect box;
        CornerRadii radii;
        const char* expected;
    };
    const Rect box{pts(10), pts(20), pts(100), pts(50)};
    const Case cases[] = {
        {"square", box, all_radii(0),
         "MoveTo 10 20; LineTo 110 20; LineTo 110 70; LineTo 10 70; ClosePath"},
        {"four corners", box, radii(1, 2, 3, 4, 5, 6, 7, 8),
         "MoveTo 11 20; LineTo 107 20; CurveTo 108.657 20, 110 21.791, 110 24; LineTo 110 64; "
         "CurveTo 110 67.314, 107.761 70, 105 70; LineTo 17 70; CurveTo 13.134 70, 10 66.418, 10 62; "
         "LineTo 10 22; CurveTo 10 20.895, 10.448 20, 11 20; ClosePath"},
        {"overlap scaled to 0.625", box, all_radii(40),
         "MoveTo 35 20; LineTo 85 20; CurveTo 98.807 20, 110 31.193, 110 45; LineTo 110 45; "
         "CurveTo 110 58.807, 98.807 70, 85 70; LineTo 35 70; CurveTo 21.193 70, 10 58.807, 10 45; "
         "LineTo 10 45; CurveTo 10 31.193, 21.193 20, 35 20; ClosePath"},
        {"one radius, sharp corners", box, radii(0, 0, 5, 0, 0, 0, 0, 0),
         "MoveTo 10 20; LineTo 105 20; LineTo 110 20; LineTo 110 70; LineTo 110 70; LineTo 10 70; "
         "LineTo 10 70; LineTo 10 20; LineTo 10 20; ClosePath"},
        {"zero width leaves no radius", Rect{pts(10), pts(20), Pt{}, pts(50)}, all_radii(5),
         "MoveTo 10 20; LineTo 10 20; LineTo 10 70; LineTo 10 70; ClosePath"},
        {"negative width", Rect{pts(10), pts(20), pts(-100), pts(50)}, all_radii(5),
         "MoveTo 10 20; LineTo -90 20; LineTo -90 70; LineTo 10 70; ClosePath"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(rounded(c.box.x, c.box.y, c.box.width, c.box.height, c.radii, false), c.expected) << c.name;
}

TEST(RoundedRectPathTest, OverlapFactorScalesEveryRadius) {
    Canvas canvas = fresh_canvas();
    append_rounded_rect_path(canvas, Pt{}, Pt{}, pts(100), pts(50), radii(100, 1, 50, 1, 1, 1, 1, 1), false);
    const auto& c = canvas.commands();
    EXPECT_EQ(command_text(c[0]), "MoveTo 66.667 0");
    EXPECT_EQ(command_text(c[1]), "LineTo 66.667 0");
    EXPECT_EQ(command_text(c[2]), "CurveTo 85.076 0, 100 0.299, 100 0.667");
    // A radius of 0.001 pt beside 200 pt radii scales to zero: that corner turns sharp.
    Canvas tiny = fresh_canvas();
    append_rounded_rect_path(tiny, Pt{}, Pt{}, pts(100), pts(50), radii(200, 200, 200, 200, 200, 200, 0.001, 0.001),
                             false);
    EXPECT_EQ(command_text(tiny.commands()[5]), "LineTo 0 50");
    EXPECT_EQ(command_text(tiny.commands()[6]), "LineTo 0 50");
}

TEST(RoundedRectPathTest, ArcCornersUseFourCurvesEach) {
    Canvas canvas = fresh_canvas();
    append_rounded_rect_path(canvas, pts(10), pts(20), pts(100), pts(50), radii(1, 2, 3, 4, 5, 6, 7, 8), true);
    const auto& c = canvas.commands();
    ASSERT_EQ(c.size(), 22u);
    EXPECT_EQ(command_text(c[0]), "MoveTo 11 20");
    EXPECT_EQ(command_text(c[1]), "LineTo 107 20");
    // Top-right arc about (107, 24) with radii (3, 4).
    EXPECT_EQ(command_text(c[2]), "CurveTo 107.398 20, 107.781 20.101, 108.148 20.304");
    EXPECT_EQ(command_text(c[5]), "CurveTo 109.924 22.959, 110 23.47, 110 24");
    EXPECT_EQ(command_text(c[6]), "LineTo 110 64");
    EXPECT_EQ(command_text(c[21]), "ClosePath");
}

TEST(ArcPathTest, FourQuadrantsTraceTheEllipse) {
    Canvas canvas = fresh_canvas();
    canvas_move_to(canvas, pts(107), pts(20));
    for (auto q : {ArcQuadrant::TopRight, ArcQuadrant::BottomRight, ArcQuadrant::BottomLeft, ArcQuadrant::TopLeft})
        append_arc_path(canvas, pts(107), pts(24), pts(3), pts(4), q);
    const auto& c = canvas.commands();
    ASSERT_EQ(c.size(), 17u);
    EXPECT_EQ(command_text(c[4]), "CurveTo 109.924 22.959, 110 23.47, 110 24");
    EXPECT_EQ(command_text(c[8]).substr(command_text(c[8]).rfind(',')), ", 107 28");
    EXPECT_EQ(command_text(c[12]).substr(command_text(c[12]).rfind(',')), ", 104 24");
    EXPECT_EQ(command_text(c[16]).substr(command_text(c[16]).rfind(',')), ", 107 20");
}

TEST(BoxOutlinePathTest, WorkedOutlines) {
    struct Case {
        const char* name;
        Rect box;
        Pt radius;
        const char* expected;
    };
    const Rect box{pts(10), pts(20), pts(100), pts(50)};
    const Case cases[] = {
        {"radius 8", box, pts(8),
         "MoveTo 18 20; LineTo 102 20; CurveTo 106.418 20, 110 23.582, 110 28; LineTo 110 62; "
         "CurveTo 110 66.418, 106.418 70, 102 70; LineTo 18 70; CurveTo 13.582 70, 10 66.418, 10 62; "
         "LineTo 10 28; CurveTo 10 23.582, 13.582 20, 18 20; ClosePath"},
        {"radius clamped to half height", box, pts(60),
         "MoveTo 35 20; LineTo 85 20; CurveTo 98.807 20, 110 31.193, 110 45; LineTo 110 45; "
         "CurveTo 110 58.807, 98.807 70, 85 70; LineTo 35 70; CurveTo 21.193 70, 10 58.807, 10 45; "
         "LineTo 10 45; CurveTo 10 31.193, 21.193 20, 35 20; ClosePath"},
        {"radius zero fills", box, Pt{}, "DrawRect 10 20 100 50"},
        {"negative radius fills", box, pts(-3), "DrawRect 10 20 100 50"},
        {"tiny width runs backwards", Rect{pts(10), pts(20), pts(0.003), pts(50)}, pts(5),
         "MoveTo 10.002 20; LineTo 10.001 20; CurveTo 10.002 20, 10.003 20.001, 10.003 20.002; "
         "LineTo 10.003 69.998; CurveTo 10.003 69.999, 10.002 70, 10.001 70; LineTo 10.002 70; "
         "CurveTo 10.001 70, 10 69.999, 10 69.998; LineTo 10 20.002; CurveTo 10 20.001, 10.001 20, 10.002 20; "
         "ClosePath"},
        {"negative width", Rect{pts(10), pts(20), pts(-10), pts(50)}, pts(8),
         "MoveTo 5 20; LineTo 5 20; CurveTo 2.239 20, 0 17.761, 0 15; LineTo 0 75; CurveTo 0 72.239, 2.239 70, 5 70; "
         "LineTo 5 70; CurveTo 7.761 70, 10 72.239, 10 75; LineTo 10 15; CurveTo 10 17.761, 7.761 20, 5 20; ClosePath"},
    };
    for (const auto& c : cases) {
        Canvas canvas = fresh_canvas();
        append_box_outline_path(canvas, c.box.x, c.box.y, c.box.width, c.box.height, c.radius);
        EXPECT_EQ(dump(canvas.commands()), c.expected) << c.name;
    }
}

TEST(BoxOutlinePathTest, LargeHalfLosesPrecision) {
    Canvas canvas = fresh_canvas();
    append_box_outline_path(canvas, Pt{}, Pt{}, pts(20000), pts(16777.217), pts(10000));
    EXPECT_EQ(command_text(canvas.commands()[0]), "MoveTo 8388.608 0");
    EXPECT_EQ(command_text(canvas.commands()[3]), "LineTo 20000 8388.609");
}

TEST(ClipRoundedBoxTest, RectOrPath) {
    Canvas square = fresh_canvas();
    clip_rounded_box(square, pts(1), pts(2), pts(3), pts(4), radii(0, -1, 0, 0, 0, 0, 0, 0));
    EXPECT_EQ(dump(square.commands()), "ClipRect 1 2 3 4");
    Canvas tiny = fresh_canvas();
    clip_rounded_box(tiny, pts(1), pts(2), pts(3), pts(4), radii(0, 0, 0, 0, 0, 0, 0, 0.001));
    EXPECT_EQ(tiny.commands().size(), 11u);
    EXPECT_EQ(command_text(tiny.commands().back()), "ClipPath");
}

TEST(RoundedPathsFoldingTest, IdentityFoldMatchesAndTranslationMaps) {
    Canvas plain = fresh_canvas();
    Canvas identity = folding_canvas(1, 0, 0, 1, 0, 0);
    Canvas shifted = folding_canvas(1, 0, 0, 1, 5, 7);
    for (Canvas* c : {&plain, &identity, &shifted})
        append_rounded_rect_path(*c, pts(10), pts(20), pts(100), pts(50), radii(1, 2, 3, 4, 5, 6, 7, 8), true);
    EXPECT_EQ(plain.commands(), identity.commands());
    EXPECT_EQ(command_text(shifted.commands()[0]), "MoveTo 16 27");
    Canvas fill = folding_canvas(1, 0, 0, 1, 5, 7);
    append_box_outline_path(fill, pts(10), pts(20), pts(100), pts(50), Pt{});
    EXPECT_EQ(dump(fill.commands()), "MoveTo 15 27; LineTo 115 27; LineTo 115 77; LineTo 15 77; ClosePath; Fill");
}

}  // namespace
}  // namespace qm::paint
