#include "paint/clip_path.h"

#include <gtest/gtest.h>

#include <memory>

#include "paint/clip_shape_commands.h"
#include "paint_test_util.h"

namespace qm::paint {
namespace {

using css::BasicShape;
using css::CssLength;
using css::GeometryBox;

CssLength L(double v) { return CssLength::absolute(pts(v)); }
CssLength P(float f) { return CssLength::percent(f); }
css::ShapeRadius radius(CssLength l) { return css::ShapeRadius{l}; }
css::ShapeRadius radius(css::ShapeRadius::Keyword k) { return css::ShapeRadius{k}; }

// The box of the reference-box table: draw position (100, 200), margins 1 2 3 4, borders
// 5 6 7 8, paddings 9 10 11 12, border box 80 x 90, content height 30.
ClipBox table_box() {
    ClipBox b;
    b.x = pts(100);
    b.y = pts(200);
    b.margins = insets(1, 2, 3, 4);
    b.borders = insets(5, 6, 7, 8);
    b.paddings = insets(9, 10, 11, 12);
    b.border_box_width = pts(80);
    b.border_box_height = pts(90);
    b.content_height = pts(30);
    b.border_radii = {L(1), L(2), L(3), L(4), L(5), L(6), L(7), L(8)};
    b.font_size = pts(16);
    b.root_font_size = pts(16);
    return b;
}

css::ClipPathValue clip(BasicShape shape, GeometryBox box = GeometryBox::BorderBox) {
    return css::ClipPathValue{css::ClipPathValue::Kind::Shape, std::make_shared<const BasicShape>(std::move(shape)), box};
}

std::string built(const ClipBox& box, const css::ClipPathValue& value,
                  const std::optional<std::array<CssLength, 4>>& rect = std::nullopt, bool* saved = nullptr) {
    Canvas canvas = fresh_canvas();
    const bool s = build_clip_path(canvas, box, ClipValues{rect, value});
    if (saved) *saved = s;
    return dump(canvas.commands());
}

TEST(ReferenceBoxTest, FiveGeometryBoxes) {
    const Rect border{pts(104), pts(201), pts(80), pts(90)};
    const ClipEdges edges{insets(1, 2, 3, 4), insets(5, 6, 7, 8), insets(9, 10, 11, 12), insets(5, 6, 7, 8),
                          insets(9, 10, 11, 12), pts(30)};
    const CornerRadii r = radii(1, 5, 2, 6, 3, 7, 4, 8);
    struct Case {
        GeometryBox box;
        ReferenceBox expected;
    };
    const Case cases[] = {
        {GeometryBox::BorderBox, {border, r}},
        {GeometryBox::MarginBox, {Rect{pts(100), pts(200), pts(86), pts(94)}, radii(5, 6, 4, 7, 5, 10, 8, 11)}},
        {GeometryBox::PaddingBox, {Rect{pts(112), pts(206), pts(66), pts(78)}, radii(0, 0, 0, 1, 0, 0, 0, 1)}},
        {GeometryBox::HalfBorderBox,
         {Rect{pts(108), pts(203.5), pts(73), pts(84)}, radii(0, 2.5, 0, 3.5, 0, 3.5, 0, 4.5)}},
        {GeometryBox::ContentBox, {Rect{pts(124), pts(215), pts(44), pts(30)}, all_radii(0)}},
    };
    for (const auto& c : cases) EXPECT_EQ(clip_reference_box(c.box, border, edges, r), c.expected) << static_cast<int>(c.box);
    ClipEdges odd = edges;
    odd.borders = insets(5.001, 6.003, 7.005, 8.007);
    EXPECT_EQ(clip_reference_box(GeometryBox::HalfBorderBox, border, odd, r).rect,
              (Rect{pts(108.003), pts(203.5), pts(72.995), pts(83.997)}));
    ClipEdges thin = edges;
    thin.borders = insets(0.001, 0.001, 0.001, 0.001);
    EXPECT_EQ(clip_reference_box(GeometryBox::HalfBorderBox, border, thin, r),
              (ReferenceBox{Rect{pts(104), pts(201), pts(79.999), pts(89.999)}, r}));
    ClipEdges negative = edges;
    negative.margins = insets(-30, -50, -60, -40);
    EXPECT_EQ(clip_reference_box(GeometryBox::MarginBox, border, negative, r),
              (ReferenceBox{Rect{pts(144), pts(231), Pt{}, Pt{}}, all_radii(0)}));
}

TEST(ClipRectTest, RectangleShapes) {
    const ClipBox box = table_box();
    EXPECT_EQ(built(box, clip(BasicShape{BasicShape::Inset{L(5), L(6), L(7), L(8), std::nullopt}})),
              "SaveState; ClipRect 112 206 66 78");
    EXPECT_EQ(built(box, clip(BasicShape{BasicShape::Inset{L(50), L(60), L(70), L(80), std::nullopt}})),
              "SaveState; ClipRect 184 251 0 0");
    EXPECT_EQ(built(box, clip(BasicShape{BasicShape::Xywh{L(5), L(6), L(7), L(8), std::nullopt}})),
              "SaveState; ClipRect 109 207 7 8");
    EXPECT_EQ(built(box, clip(BasicShape{BasicShape::Xywh{L(5), L(6), L(-7), L(-8), std::nullopt}})),
              "SaveState; ClipRect 109 207 0 0");
    EXPECT_EQ(built(box, clip(BasicShape{BasicShape::Rect{L(5), L(6), L(7), L(8), std::nullopt}})),
              "SaveState; ClipRect 112 206 0 2");
    EXPECT_EQ(built(box, clip(BasicShape{BasicShape::Rect{CssLength(), CssLength(), CssLength(), CssLength(), std::nullopt}})),
              "SaveState; ClipRect 104 201 80 90");
    EXPECT_EQ(built(box, clip(BasicShape{BasicShape::Inset{L(5), L(6), L(7), L(8), std::nullopt}}, GeometryBox::PaddingBox)),
              "SaveState; ClipRect 120 211 52 66");
    const css::RoundRadii ten{{P(0.1f), P(0.1f), P(0.1f), P(0.1f)}, {P(0.1f), P(0.1f), P(0.1f), P(0.1f)}};
    Canvas round = fresh_canvas();
    clip_rounded_rect(round, Rect{Pt{}, Pt{}, pts(200), pts(100)}, ten, pts(16), pts(16));
    EXPECT_EQ(command_text(round.commands()[0]), "MoveTo 20 0");
    EXPECT_EQ(command_text(round.commands()[2]), "CurveTo 191.046 0, 200 4.477, 200 10");
    EXPECT_EQ(command_text(round.commands().back()), "ClipPath");
    const css::RoundRadii zero{{L(0), L(0), L(0), L(0)}, {L(0), L(0), L(0), L(0)}};
    Canvas square = fresh_canvas();
    clip_rounded_rect(square, Rect{Pt{}, Pt{}, pts(200), pts(100)}, zero, pts(16), pts(16));
    EXPECT_EQ(dump(square.commands()), "MoveTo 0 0; LineTo 200 0; LineTo 200 100; LineTo 0 100; ClosePath; ClipPath");
    struct Edges {
        std::array<CssLength, 4> edges;
        Rect expected;
    };
    const Rect b{pts(100), pts(200), pts(80), pts(60)};
    for (const auto& e : {Edges{{L(5), L(50), L(40), L(10)}, Rect{pts(110), pts(205), pts(40), pts(35)}},
                          Edges{{L(30), L(20), L(10), L(25)}, Rect{pts(125), pts(230), Pt{}, Pt{}}},
                          Edges{{L(-5), L(500), L(400), L(-10)}, Rect{pts(90), pts(195), pts(510), pts(405)}}})
        EXPECT_EQ(resolve_clip_rect(pts(16), pts(16), e.edges, b), e.expected);
}

TEST(ClipPathTest, ClipPropertyAndSavedState) {
    ClipBox box = table_box();
    bool saved = true;
    const css::ClipPathValue none{};
    EXPECT_EQ(built(box, none, std::nullopt, &saved), "");
    EXPECT_FALSE(saved);
    const std::array<CssLength, 4> rect{L(5), L(50), L(40), L(10)};
    EXPECT_EQ(built(box, none, rect, &saved), "SaveState; ClipRect 114 206 40 35");
    EXPECT_TRUE(saved);
    EXPECT_EQ(built(box, clip(BasicShape{BasicShape::Xywh{L(5), L(6), L(7), L(8), std::nullopt}}), rect),
              "SaveState; ClipRect 114 206 40 35; ClipRect 109 207 7 8");
    EXPECT_EQ(built(box, clip(BasicShape{BasicShape::Url{"#c"}}), std::nullopt, &saved), "SaveState");
    EXPECT_TRUE(saved);
    box.border_radii = {};
    EXPECT_EQ(built(box, clip(BasicShape{BasicShape::BoxOnly{}}, GeometryBox::PaddingBox)),
              "SaveState; ClipRect 112 206 66 78");
    box.border_radii = {L(20), L(20), L(20), L(20), L(20), L(20), L(20), L(20)};
    EXPECT_TRUE(built(box, clip(BasicShape{BasicShape::BoxOnly{}}, GeometryBox::PaddingBox))
                    .starts_with("SaveState; MoveTo 124 206; LineTo 164 206"));
}

TEST(ClipPathTest, SnappingAndSlices) {
    ClipBox box = table_box();
    box.border_radii = {};
    box.x = pts(100.3);
    box.y = pts(197.2);
    box.border_box_width = pts(80.1);
    box.border_box_height = pts(90.2);
    box.snap_x = box.snap_y = true;
    const auto whole = clip(BasicShape{BasicShape::BoxOnly{}});
    EXPECT_EQ(built(box, whole), "SaveState; ClipRect 104.25 198 80.25 90.75");
    ClipBox slice = table_box();
    slice.border_radii = {};
    slice.whole_box = WholeBoxGeometry{{}, pts(500.4), insets(5, 6, 7, 8), insets(9, 10, 11, 12)};
    EXPECT_EQ(built(slice, whole), "SaveState; ClipRect 104 201 80 500.4");
    EXPECT_EQ(built(slice, clip(BasicShape{BasicShape::BoxOnly{}}, GeometryBox::ContentBox)),
              "SaveState; ClipRect 124 215 44 468.4");
    slice.decoration_break_clone = true;
    EXPECT_EQ(built(slice, whole), "SaveState; ClipRect 104 201 80 90");
    // A percentage radius of a slice resolves against the whole height.
    ClipBox rounded = table_box();
    rounded.border_radii = {L(0), L(0), L(0), L(0), P(0.1f), L(0), L(0), L(0)};
    rounded.whole_box = WholeBoxGeometry{rounded.border_radii, pts(500), insets(5, 6, 7, 8), insets(9, 10, 11, 12)};
    const std::string r = built(rounded, whole);
    EXPECT_NE(r.find("LineTo 104 251"), std::string::npos) << r;  // top-left vertical radius 50
    ClipBox negative = table_box();
    negative.content_height = pts(-5);
    EXPECT_EQ(built(negative, clip(BasicShape{BasicShape::BoxOnly{}}, GeometryBox::ContentBox)),
              "SaveState; ClipRect 124 215 44 0");
}

TEST(ClipRadiusTest, KeywordsAndCorners) {
    using K = css::ShapeRadius::Keyword;
    struct Case {
        double c, start, extent;
        double closest, farthest;
    };
    for (const Case& k : {Case{30, 0, 100, 30, 70}, Case{30, 10, 100, 20, 80}, Case{-5, 0, 100, 5, 105},
                          Case{130, 0, 100, 30, 130}, Case{50, 20, 60, 30, 30}, Case{7, 3, 0, 4, 4}}) {
        EXPECT_EQ(resolve_clip_radius(radius(K::ClosestSide), pts(k.c), pts(k.start), pts(k.extent), pts(16), pts(16)),
                  pts(k.closest));
        EXPECT_EQ(resolve_clip_radius(radius(K::ClosestCorner), pts(k.c), pts(k.start), pts(k.extent), pts(16), pts(16)),
                  pts(k.closest));
        EXPECT_EQ(resolve_clip_radius(radius(K::FarthestSide), pts(k.c), pts(k.start), pts(k.extent), pts(16), pts(16)),
                  pts(k.farthest));
        EXPECT_EQ(resolve_clip_radius(radius(K::FarthestCorner), pts(k.c), pts(k.start), pts(k.extent), pts(16), pts(16)),
                  pts(k.farthest));
    }
    EXPECT_EQ(resolve_clip_radius(radius(P(0.5f)), pts(0), pts(0), pts(100), pts(16), pts(16)), pts(50));
    const Rect box{pts(4), pts(8), pts(16), pts(32)};
    EXPECT_EQ(clip_corner_distance(pts(1), pts(2), box, false), pts(6.708));
    EXPECT_EQ(clip_corner_distance(pts(1), pts(2), box, true), pts(42.485));
    EXPECT_EQ(clip_corner_distance(pts(1020), pts(2010), Rect{pts(1000), pts(2000), pts(200), pts(100)}, false), pts(22.361));
    EXPECT_EQ(clip_corner_distance(pts(1020), pts(2010), Rect{pts(1000), pts(2000), pts(200), pts(100)}, true), pts(201.246));
    EXPECT_EQ(clip_corner_distance(pts(4), pts(8), box, false), Pt{});
}

// A border box at the reference box `r` (no margins, borders or paddings).
ClipBox at(const Rect& r) {
    ClipBox b;
    b.x = r.x;
    b.y = r.y;
    b.border_box_width = r.width;
    b.border_box_height = r.height;
    b.font_size = b.root_font_size = pts(16);
    return b;
}

TEST(ClipShapesTest, CirclesAndEllipses) {
    using K = css::ShapeRadius::Keyword;
    const ClipBox wide = at(Rect{Pt{}, Pt{}, pts(200), pts(100)});
    auto circle = [](CssLength cx, CssLength cy, css::ShapeRadius r) { return clip(BasicShape{BasicShape::Circle{cx, cy, r}}); };
    EXPECT_TRUE(built(wide, circle(P(0.5f), P(0.5f), radius(L(30)))).starts_with("SaveState; MoveTo 100 20; LineTo 100 20; CurveTo 116.569 20"));
    EXPECT_TRUE(built(wide, circle(P(0.5f), P(0.5f), radius(P(0.5f)))).starts_with("SaveState; MoveTo 100 -29.057"));
    EXPECT_TRUE(built(wide, circle(P(0.5f), P(0.5f), radius(K::ClosestSide))).starts_with("SaveState; MoveTo 100 0;"));
    EXPECT_TRUE(built(wide, circle(P(0.5f), P(0.5f), radius(K::FarthestSide))).starts_with("SaveState; MoveTo 100 -50;"));
    EXPECT_TRUE(built(wide, circle(L(-50), P(0.5f), radius(K::ClosestSide))).starts_with("SaveState; MoveTo -50 0;"));
    EXPECT_TRUE(built(at(Rect{pts(1000), pts(2000), pts(200), pts(100)}), circle(L(20), L(10), radius(K::ClosestCorner)))
                    .starts_with("SaveState; MoveTo 1020 1987.639;"));
    const std::string calc = built(wide, circle(P(0.5f), P(0.5f), radius(CssLength::calc(css::CalcLength{Pt{}, 0.5f, 0, 0}))));
    EXPECT_TRUE(calc.starts_with("SaveState; MoveTo 100 -50;")) << calc;
    EXPECT_EQ(built(at(Rect{Pt{}, Pt{}, pts(100), pts(100)}), circle(L(20), L(30), radius(L(10)))),
              "SaveState; MoveTo 20 20; LineTo 20 20; CurveTo 25.523 20, 30 24.477, 30 30; LineTo 30 30; "
              "CurveTo 30 35.523, 25.523 40, 20 40; LineTo 20 40; CurveTo 14.477 40, 10 35.523, 10 30; LineTo 10 30; "
              "CurveTo 10 24.477, 14.477 20, 20 20; ClosePath; ClipPath");
    // No radius: an empty rectangle path at the centre clips everything, and nothing is painted.
    EXPECT_EQ(built(wide, circle(L(20), L(30), radius(L(-5)))),
              "SaveState; MoveTo 20 30; LineTo 20 30; LineTo 20 30; LineTo 20 30; ClosePath; ClipPath");
    EXPECT_EQ(built(at(Rect{pts(100), pts(200), pts(150), pts(300)}),
                    clip(BasicShape{BasicShape::Ellipse{L(10), L(20), radius(L(7)), radius(L(7))}})),
              "SaveState; MoveTo 117 220; CurveTo 117 223.866, 113.866 227, 110 227; CurveTo 106.134 227, 103 223.866, 103 220; "
              "CurveTo 103 216.134, 106.134 213, 110 213; CurveTo 113.866 213, 117 216.134, 117 220; ClosePath; ClipPath");
    EXPECT_TRUE(built(at(Rect{pts(100), pts(200), pts(150), pts(300)}),
                      clip(BasicShape{BasicShape::Ellipse{L(10), L(20), radius(K::FarthestCorner), radius(K::ClosestSide)}}))
                    .starts_with("SaveState; MoveTo 250 220; CurveTo 250 231.046"));
    EXPECT_TRUE(built(at(Rect{Pt{}, Pt{}, pts(10), pts(10)}),
                      clip(BasicShape{BasicShape::Ellipse{L(0), L(0), radius(L(1)), radius(L(2))}}))
                    .starts_with("SaveState; MoveTo 1 0; CurveTo 1 1.105, 0.552 2, 0 2;"));
}

TEST(ClipShapesTest, PolygonsAndPaths) {
    const ClipBox box = at(Rect{pts(1000), pts(2000), pts(200), pts(100)});
    css::BasicShape::Polygon polygon{{{L(10), L(20)}, {P(0.5f), P(0.5f)}, {L(30), P(1)}}, css::FillRule::Evenodd, true};
    EXPECT_EQ(built(box, clip(BasicShape{polygon})),
              "SaveState; MoveTo 1010 2020; LineTo 1100 2050; LineTo 1030 2100; ClosePath; ClipPath evenodd");
    EXPECT_EQ(built(box, clip(BasicShape{css::BasicShape::Polygon{{{L(10), L(20)}}, css::FillRule::Nonzero, false}})),
              "SaveState; MoveTo 1010 2020; ClosePath; ClipPath");
    EXPECT_EQ(built(box, clip(BasicShape{css::BasicShape::Polygon{}})), "SaveState");
    using S = css::PathSegment;
    const ClipBox path_box = at(Rect{pts(100), pts(200), pts(50), pts(50)});
    css::BasicShape::Path path;
    path.segments = {S{S::Kind::MoveTo, {}, {}, {}, {}, pts(7.5), pts(15)}, S{S::Kind::LineTo, {}, {}, {}, {}, pts(22.5), pts(30)},
                     S{S::Kind::ClosePath, {}, {}, {}, {}, {}, {}}};
    EXPECT_EQ(built(path_box, clip(BasicShape{path})), "SaveState; MoveTo 107.5 215; LineTo 122.5 230; ClosePath; ClipPath");
    path.fill_rule = css::FillRule::Evenodd;
    EXPECT_TRUE(built(path_box, clip(BasicShape{path})).ends_with("ClipPath evenodd"));
    css::BasicShape::Path line_only;
    line_only.segments = {S{S::Kind::LineTo, {}, {}, {}, {}, pts(1), pts(2)}};
    // A path must start with a move: one is added at the reference box origin.
    EXPECT_EQ(built(path_box, clip(BasicShape{line_only})), "SaveState; MoveTo 100 200; LineTo 101 202; ClipPath");
    css::BasicShape::Path curve;
    curve.segments = {S{S::Kind::MoveTo, {}, {}, {}, {}, Pt{}, Pt{}}, S{S::Kind::CurveTo, pts(1), pts(2), pts(3), pts(4), pts(5), pts(6)}};
    EXPECT_EQ(built(path_box, clip(BasicShape{curve})), "SaveState; MoveTo 100 200; CurveTo 101 202, 103 204, 105 206; ClipPath");
    EXPECT_EQ(built(path_box, clip(BasicShape{css::BasicShape::Path{}})), "SaveState");
    const Pt edge = Pt::from_raw(-268435456);  // -62.5 milli-points
    const ClipBox odd = at(Rect{edge, edge, pts(50), pts(50)});
    EXPECT_EQ(built(odd, clip(BasicShape{curve})).substr(0, 34), "SaveState; MoveTo -0.063 -0.063; C");
    // On a folding canvas the points are mapped.
    Canvas folding = folding_canvas(1, 0, 0, 1, 5, 5);
    (void)build_clip_path(folding, path_box, ClipValues{std::nullopt, clip(BasicShape{path})});
    EXPECT_EQ(dump(folding.commands()), "SaveState; MoveTo 112.5 220; LineTo 127.5 235; ClosePath; ClipPath evenodd");
}

std::string shape(std::vector<css::ShapeCommand> commands, css::FillRule rule = css::FillRule::Nonzero,
                  Rect box = Rect{pts(1000), pts(2000), pts(200), pts(100)}, CssLength sx = L(10), CssLength sy = L(20)) {
    Canvas canvas = fresh_canvas();
    clip_to_shape(canvas, css::BasicShape::Shape{sx, sy, std::move(commands), rule, false}, ShapeLengths{box, pts(16), pts(16)});
    return dump(canvas.commands());
}

using C = css::ShapeCommand;
css::ShapeCommand cmd(auto v) { return css::ShapeCommand{v}; }
css::ControlPoint cp(CssLength x, CssLength y, css::ControlPointAnchor a) { return css::ControlPoint{x, y, a}; }
constexpr auto kStart = css::ControlPointAnchor::Start;
constexpr auto kEnd = css::ControlPointAnchor::End;
constexpr auto kOrigin = css::ControlPointAnchor::Origin;

TEST(ShapeClipTest, LinesAndMoves) {
    EXPECT_EQ(shape({cmd(C::Line{L(50), L(60), false})}), "MoveTo 1010 2020; LineTo 1050 2060; ClipPath");
    EXPECT_EQ(shape({cmd(C::Line{L(50), L(60), false})}, css::FillRule::Evenodd), "MoveTo 1010 2020; LineTo 1050 2060; ClipPath evenodd");
    EXPECT_EQ(shape({cmd(C::Line{L(50), L(60), true})}), "MoveTo 1010 2020; LineTo 1060 2080; ClipPath");
    EXPECT_EQ(shape({cmd(C::Move{L(50), L(60), false}), cmd(C::Line{L(5), L(6), true})}),
              "MoveTo 1010 2020; MoveTo 1050 2060; LineTo 1055 2066; ClipPath");
    EXPECT_EQ(shape({cmd(C::HLine{L(70), false}), cmd(C::VLine{L(80), false})}),
              "MoveTo 1010 2020; LineTo 1070 2020; LineTo 1070 2080; ClipPath");
    EXPECT_EQ(shape({cmd(C::HLine{L(7), true}), cmd(C::VLine{L(8), true})}),
              "MoveTo 1010 2020; LineTo 1017 2020; LineTo 1017 2028; ClipPath");
    EXPECT_EQ(shape({cmd(C::HLine{P(0.5f), false}), cmd(C::VLine{P(0.5f), false})}),
              "MoveTo 1010 2020; LineTo 1100 2020; LineTo 1100 2050; ClipPath");
    EXPECT_EQ(shape({cmd(C::Line{L(50), L(60), false}), cmd(C::Close{}), cmd(C::Line{L(1), L(1), true})}),
              "MoveTo 1010 2020; LineTo 1050 2060; ClosePath; LineTo 1011 2021; ClipPath");
    EXPECT_EQ(shape({}), "");
}

TEST(ShapeClipTest, CurvesAndSmoothCurves) {
    EXPECT_EQ(shape({cmd(C::Curve{L(60), L(30), cp(L(30), L(90), kStart), std::nullopt, false})}),
              "MoveTo 1010 2020; CurveTo 1030 2080, 1046.667 2083.333, 1060 2030; ClipPath");
    EXPECT_EQ(shape({cmd(C::Curve{L(60), L(30), cp(L(30), L(90), kOrigin), std::nullopt, false})}),
              "MoveTo 1010 2020; CurveTo 1023.333 2066.667, 1040 2070, 1060 2030; ClipPath");
    EXPECT_EQ(shape({cmd(C::Curve{L(50), L(10), cp(L(30), L(90), kOrigin), std::nullopt, true})}),
              "MoveTo 1010 2020; CurveTo 1023.333 2066.667, 1040 2070, 1060 2030; ClipPath");
    EXPECT_EQ(shape({cmd(C::Curve{L(60), L(30), cp(L(20), L(30), kStart), cp(L(40), L(50), kEnd), false})}),
              "MoveTo 1010 2020; CurveTo 1030 2050, 1100 2080, 1060 2030; ClipPath");
    EXPECT_EQ(shape({cmd(C::Curve{L(60), L(30), cp(P(0.5f), P(0.5f), kOrigin), std::nullopt, false})}),
              "MoveTo 1010 2020; CurveTo 1070 2040, 1086.667 2043.333, 1060 2030; ClipPath");
    EXPECT_EQ(shape({cmd(C::Smooth{L(60), L(30), std::nullopt, false})}),
              "MoveTo 1010 2020; CurveTo 1010 2020, 1026.667 2023.333, 1060 2030; ClipPath");
    EXPECT_EQ(shape({cmd(C::Smooth{L(60), L(30), cp(L(20), L(30), kOrigin), false})}),
              "MoveTo 1010 2020; CurveTo 1010 2020, 1020 2030, 1060 2030; ClipPath");
    const C::Curve quadratic{L(60), L(30), cp(L(40), L(110), kOrigin), std::nullopt, false};
    EXPECT_TRUE(shape({cmd(quadratic), cmd(C::Smooth{L(120), L(30), std::nullopt, false}),
                       cmd(C::Smooth{L(180), L(30), std::nullopt, false})})
                    .ends_with("CurveTo 1073.333 1976.667, 1093.333 1976.667, 1120 2030; "
                               "CurveTo 1146.667 2083.333, 1166.667 2083.333, 1180 2030; ClipPath"));
    EXPECT_TRUE(shape({cmd(C::Curve{L(60), L(30), cp(L(20), L(30), kOrigin), cp(L(50), L(100), kOrigin), false}),
                       cmd(C::Smooth{L(120), L(30), std::nullopt, false})})
                    .ends_with("CurveTo 1066.667 1983.333, 1086.667 1983.333, 1120 2030; ClipPath"));
    EXPECT_TRUE(shape({cmd(quadratic), cmd(C::Smooth{L(120), L(30), cp(L(5), L(5), kStart), false})})
                    .ends_with("CurveTo 1080 1950, 1065 2035, 1120 2030; ClipPath"));
    EXPECT_TRUE(shape({cmd(quadratic), cmd(C::Line{L(70), L(40), false}), cmd(C::Smooth{L(120), L(30), std::nullopt, false})})
                    .ends_with("CurveTo 1070 2040, 1086.667 2036.667, 1120 2030; ClipPath"));
    EXPECT_EQ(shape({cmd(C::Curve{L(0.001), L(0), cp(L(0.002), L(0), kOrigin), std::nullopt, false})}, css::FillRule::Nonzero,
                    Rect{pts(1000), pts(2000), pts(200), pts(100)}),
              "MoveTo 1010 2020; CurveTo 1003.335 2006.667, 1000.002 2000, 1000.001 2000; ClipPath");
    EXPECT_EQ(shape({cmd(C::Curve{L(0), L(0), cp(L(100000.001), L(0), kOrigin), std::nullopt, false})}, css::FillRule::Nonzero,
                    Rect{Pt{}, Pt{}, pts(200), pts(100)}, L(0), L(0)),
              "MoveTo 0 0; CurveTo 66666.672 0, 66666.672 0, 0 0; ClipPath");
    const ShapeLengths lengths{Rect{Pt{}, Pt{}, pts(200), pts(100)}, pts(16), pts(16)};
    const Point start{pts(10), pts(20)}, end{pts(50), pts(60)};
    EXPECT_EQ(resolve_clip_shape_lengths(lengths, cp(L(20), L(30), kStart), start, end), (Point{pts(30), pts(50)}));
    EXPECT_EQ(resolve_clip_shape_lengths(lengths, cp(L(20), L(30), kEnd), start, end), (Point{pts(70), pts(90)}));
    EXPECT_EQ(resolve_clip_shape_lengths(lengths, cp(L(20), L(30), kOrigin), start, end), (Point{pts(20), pts(30)}));
    const Pt tiny = Pt::from_raw(1717987);  // 0.0004 pt
    EXPECT_EQ(resolve_clip_shape_lengths(lengths, cp(CssLength::absolute(tiny), L(0), kOrigin), start, end).x, tiny);
}

TEST(ShapeClipTest, Arcs) {
    const Rect box{Pt{}, Pt{}, pts(100), pts(200)};
    auto arc = [&](CssLength x, CssLength y, CssLength r1, CssLength r2, bool large, bool cw, bool by = false) {
        return shape({cmd(C::Arc{x, y, r1, r2, 0, by, large, cw})}, css::FillRule::Nonzero, box, L(0), L(0));
    };
    EXPECT_EQ(arc(L(20), L(0), L(10), L(10), false, false),
              "MoveTo 0 0; CurveTo 0 5.523, 4.477 10, 10 10; CurveTo 15.523 10, 20 5.523, 20 0; ClipPath");
    EXPECT_EQ(arc(L(20), L(0), L(10), L(10), false, true),
              "MoveTo 0 0; CurveTo 0 -5.523, 4.477 -10, 10 -10; CurveTo 15.523 -10, 20 -5.523, 20 0; ClipPath");
    EXPECT_EQ(arc(L(20), L(0), L(2), L(2), false, false), arc(L(20), L(0), L(10), L(10), false, false));
    EXPECT_EQ(arc(L(20), L(0), L(0), L(10), false, false), "MoveTo 0 0; LineTo 20 0; ClipPath");
    EXPECT_EQ(arc(L(10), L(10), L(10), L(10), false, false), "MoveTo 0 0; CurveTo 0 5.523, 4.477 10, 10 10; ClipPath");
    EXPECT_EQ(arc(L(10), L(10), L(10), L(10), false, true), "MoveTo 0 0; CurveTo 5.523 0, 10 4.477, 10 10; ClipPath");
    const std::string large = arc(L(10), L(10), L(10), L(10), true, false);
    std::size_t curves = 0;
    for (auto at = large.find("CurveTo"); at != std::string::npos; at = large.find("CurveTo", at + 1)) ++curves;
    EXPECT_EQ(curves, 3u);
    EXPECT_EQ(arc(L(40), L(0), L(20), L(10), false, false),
              "MoveTo 0 0; CurveTo 0 5.523, 8.954 10, 20 10; CurveTo 31.046 10, 40 5.523, 40 0; ClipPath");
    EXPECT_EQ(arc(L(20), L(0), P(0.1f), P(0.1f), false, false),
              "MoveTo 0 0; CurveTo 0 11.046, 4.477 20, 10 20; CurveTo 15.523 20, 20 11.046, 20 0; ClipPath");
    // The current point after an arc is the exact end, not the single-precision one.
    const std::string exact = shape({cmd(C::Arc{L(100000.123), L(0), L(60000), L(60000), 0, false, false, false}),
                                     cmd(C::Line{L(0), L(0), true})},
                                    css::FillRule::Nonzero, box, L(0), L(0));
    EXPECT_TRUE(exact.ends_with("LineTo 100000.123 0; ClipPath")) << exact;
    // After an arc a smooth curve reflects nothing.
    EXPECT_TRUE(shape({cmd(C::Arc{L(20), L(0), L(10), L(10), 0, false, false, false}), cmd(C::Smooth{L(40), L(0), std::nullopt, false})},
                      css::FillRule::Nonzero, box, L(0), L(0))
                    .ends_with("CurveTo 20 0, 26.667 0, 40 0; ClipPath"));
}

}  // namespace
}  // namespace qm::paint
