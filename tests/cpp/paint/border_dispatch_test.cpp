#include "paint/border_dispatch.h"

#include <gtest/gtest.h>

#include "paint_test_util.h"

namespace qm::paint {
namespace {

using canvas::Color;

const EdgeInsets kWidths = insets(2, 4, 6, 8);

std::string side(BoxSide s, BorderStyle style, const std::optional<CornerRadii>& r, bool horizontal = false,
                 Color color = kRed, Rect box = kBox, EdgeInsets widths = kWidths) {
    Canvas canvas = fresh_canvas();
    paint_border_side(canvas, s, box, widths, BorderSideStyle{color, 1.0f, s, style}, style, horizontal, r);
    return dump(canvas.commands());
}

TEST(BorderSideTest, MitredQuadrilaterals) {
    EXPECT_EQ(side(BoxSide::Top, BorderStyle::Solid, std::nullopt),
              "SaveState; SetFillColor 1 0 0; MoveTo 10 20; LineTo 110 20; LineTo 106 22; LineTo 18 22; ClosePath; "
              "Fill; RestoreState");
    EXPECT_EQ(side(BoxSide::Right, BorderStyle::Solid, std::nullopt),
              "SaveState; SetFillColor 1 0 0; MoveTo 110 20; LineTo 110 70; LineTo 106 64; LineTo 106 22; ClosePath; "
              "Fill; RestoreState");
    EXPECT_EQ(side(BoxSide::Bottom, BorderStyle::Solid, std::nullopt),
              "SaveState; SetFillColor 1 0 0; MoveTo 110 70; LineTo 10 70; LineTo 18 64; LineTo 106 64; ClosePath; "
              "Fill; RestoreState");
    EXPECT_EQ(side(BoxSide::Left, BorderStyle::Solid, std::nullopt),
              "SaveState; SetFillColor 1 0 0; MoveTo 10 70; LineTo 10 20; LineTo 18 22; LineTo 18 64; ClosePath; "
              "Fill; RestoreState");
    EXPECT_EQ(side(BoxSide::Top, BorderStyle::Solid, radii(10, 12, 14, 16, 18, 20, 22, 24)),
              "SaveState; SetFillColor 1 0 0; MoveTo 10 20; LineTo 110 20; LineTo 98.632 25.684; "
              "LineTo 19.905 22.476; ClosePath; Fill; RestoreState");
    // Radii smaller than every width leave the inner corners square.
    EXPECT_EQ(side(BoxSide::Top, BorderStyle::Solid, all_radii(1)), side(BoxSide::Top, BorderStyle::Solid, std::nullopt));
    // Inner corners clamped into a short box.
    EXPECT_EQ(side(BoxSide::Bottom, BorderStyle::Solid, std::nullopt, false, kRed, Rect{pts(10), pts(20), pts(100), pts(10)},
                   insets(15, 4, 12, 8)),
              "SaveState; SetFillColor 1 0 0; MoveTo 110 30; LineTo 10 30; LineTo 18 20; LineTo 106 20; ClosePath; "
              "Fill; RestoreState");
}

TEST(BorderSideTest, SkipsAndStyles) {
    EXPECT_EQ(side(BoxSide::Top, BorderStyle::Solid, std::nullopt, false, kUnsetBorderColor), "");
    EXPECT_EQ(side(BoxSide::Top, BorderStyle::Solid, std::nullopt, false, kRed, kBox, insets(0, 4, 6, 8)), "");
    EXPECT_EQ(side(BoxSide::Top, BorderStyle::Solid, std::nullopt, false, Color{-1, 0.5f, -1}).substr(0, 39),
              "SaveState; SetFillColor -1 0.5 -1; Move");
    EXPECT_EQ(side(BoxSide::Top, BorderStyle::Dotted, std::nullopt),
              "SaveState; MoveTo 10 20; LineTo 110 20; LineTo 106 22; LineTo 18 22; ClosePath; ClipPath; SaveState; "
              "SetStrokeColor 1 0 0; SetLineWidth 2; SetLineCap 1; SetDash [0 3.912] 0; MoveTo 11 21; LineTo 109 21; "
              "Stroke; RestoreState; RestoreState");
    EXPECT_EQ(side(BoxSide::Top, BorderStyle::Solid, std::nullopt, true),
              "SaveState; SetFillColor 1 0 0; DrawRect 10 20 100 2; RestoreState");
    // The flag is for top and bottom only: a right side keeps its mitre.
    EXPECT_EQ(side(BoxSide::Right, BorderStyle::Solid, std::nullopt, true),
              side(BoxSide::Right, BorderStyle::Solid, std::nullopt, false));
    EXPECT_EQ(side(BoxSide::Top, BorderStyle::Groove, std::nullopt, true),
              "SaveState; SetFillColor 0.67058825 0 0; DrawRect 10 20 100 1; SetFillColor 1 0 0; DrawRect 10 21 100 1; "
              "RestoreState");
}

TEST(BorderSideTest, WholeBandsOnlyForSolidAnd3dStyles) {
#ifdef NDEBUG
    EXPECT_EQ(side(BoxSide::Top, BorderStyle::Dashed, std::nullopt, true),
              side(BoxSide::Top, BorderStyle::Dashed, std::nullopt, false));
#else
    EXPECT_THROW(side(BoxSide::Top, BorderStyle::Dashed, std::nullopt, true), Panic);
#endif
}

// The order in which the sides' save states open, read from the fill or stroke of each side.
std::string order_of(const BorderStyles& styles, const BorderColors& colors, const std::optional<CornerRadii>& r,
                     const EdgeInsets& widths = insets(3, 3, 3, 3)) {
    Canvas canvas = fresh_canvas();
    paint_border_sides(canvas, kBox, widths, colors, styles, r);
    return dump(canvas.commands());
}

TEST(BorderSidesTest, UniformShortcuts) {
    const BorderColors red{kRed, kRed, kRed, kRed};
    using S = BorderStyle;
    EXPECT_EQ(order_of({S::Solid, S::Solid, S::Solid, S::Solid}, red, std::nullopt, insets(2, 0, 3, 1)),
              "SetFillColor 1 0 0; DrawRect 10 20 100 2; DrawRect 10 67 100 3; DrawRect 10 20 1 50");
    EXPECT_EQ(order_of({S::Solid, S::Solid, S::Solid, S::Solid}, red, all_radii(5), insets(2, 0, 3, 1)),
              order_of({S::Solid, S::Solid, S::Solid, S::Solid}, red, std::nullopt, insets(2, 0, 3, 1)));
    EXPECT_EQ(order_of({S::Double, S::Double, S::Double, S::Double}, red, std::nullopt),
              "SetFillColor 1 0 0; DrawRect 10 20 100 0.75; DrawRect 12.25 22.25 95.5 0.75; DrawRect 10 69.25 100 0.75; "
              "DrawRect 12.25 67 95.5 0.75; DrawRect 10 20 0.75 50; DrawRect 12.25 22.25 0.75 45.5; "
              "DrawRect 109.25 20 0.75 50; DrawRect 107 22.25 0.75 45.5");
    EXPECT_EQ(order_of({S::Double, S::Double, S::Double, S::Double}, red, std::nullopt, insets(0, 0, 0, 0)), "");
    const BorderColors unset{kUnsetBorderColor, kUnsetBorderColor, kUnsetBorderColor, kUnsetBorderColor};
    EXPECT_EQ(order_of({S::Solid, S::Solid, S::Solid, S::Solid}, unset, std::nullopt), "");
    EXPECT_EQ(order_of({S::Dashed, S::Dashed, S::Dashed, S::Dashed}, unset, std::nullopt, insets(2, 2, 2, 2)), "");
    const std::string dashed = order_of({S::Dashed, S::Dashed, S::Dashed, S::Dashed}, red, std::nullopt);
    EXPECT_EQ(dashed.find("ClipPath"), std::string::npos);
    EXPECT_NE(dashed.find("MoveTo 10 21.5; LineTo 110 21.5"), std::string::npos);
}

// Which side each mitred quadrilateral starts at, in painting order.
std::string side_order(const std::string& commands) {
    std::string out;
    const std::pair<const char*, const char*> starts[] = {
        {"MoveTo 10 20; LineTo 110 20; LineTo 107 23", "top"},
        {"MoveTo 110 20; LineTo 110 70; LineTo 107 67", "right"},
        {"MoveTo 110 70; LineTo 10 70; LineTo 13 67", "bottom"},
        {"MoveTo 10 70; LineTo 10 20; LineTo 13 23", "left"}};
    std::vector<std::pair<std::size_t, const char*>> found;
    for (const auto& [needle, name] : starts) {
        const auto at = commands.find(needle);
        if (at != std::string::npos) found.emplace_back(at, name);
    }
    std::sort(found.begin(), found.end());
    for (const auto& [at, name] : found) out += std::string(out.empty() ? "" : " ") + name;
    return out;
}

TEST(BorderSidesTest, SideOrderAndWholeBands) {
    using S = BorderStyle;
    const BorderColors mixed{kRed, Color{0, 1, 0}, Color{0, 0, 1}, Color{1, 1, 0}};
    const BorderColors red{kRed, kRed, kRed, kRed};
    EXPECT_EQ(side_order(order_of({S::Solid, S::Dotted, S::Groove, S::Double}, red, all_radii(1))),
              "right left bottom top");
    EXPECT_EQ(side_order(order_of({S::Solid, S::Groove, S::Dashed, S::Double}, red, all_radii(1))),
              "bottom left right top");
    EXPECT_EQ(side_order(order_of({S::Dotted, S::Dotted, S::Dotted, S::Groove}, mixed, all_radii(1))),
              "top bottom right left");
    // Solid sides of differing colours: whole top and bottom bands, mitred left and right.
    const std::string solid = order_of({S::Solid, S::Solid, S::Solid, S::Solid}, mixed, std::nullopt);
    EXPECT_EQ(solid.substr(0, 57), "SaveState; SetFillColor 1 0 0; DrawRect 10 20 100 3; Rest");
    EXPECT_EQ(side_order(solid), "left right");
    const std::string one_zero =
        order_of({S::Solid, S::Solid, S::Solid, S::Solid}, mixed, std::nullopt, insets(0, 3, 3, 3));
    EXPECT_EQ(one_zero.find("DrawRect"), std::string::npos);
    // Four equal groove sides without radii also paint whole top and bottom bands.
    const std::string groove = order_of({S::Groove, S::Groove, S::Groove, S::Groove}, red, std::nullopt);
    EXPECT_EQ(side_order(groove), "left right");
    const std::string uneven = order_of({S::Groove, S::Groove, S::Groove, S::Groove}, red, std::nullopt, insets(3, 4, 3, 3));
    EXPECT_EQ(uneven.substr(0, 32), "SaveState; MoveTo 10 20; LineTo ");
}

TEST(BoxBordersTest, OpacityRules) {
    using S = BorderStyle;
    const BorderColors red{kRed, kRed, kRed, kRed};
    const BorderStyles solid{S::Solid, S::Solid, S::Solid, S::Solid};
    auto run = [&](std::array<float, 4> opacities) {
        Canvas canvas = fresh_canvas();
        paint_box_borders(canvas, kBox, insets(3, 3, 3, 3), red, opacities, solid, std::nullopt);
        return dump(canvas.commands());
    };
    const std::string plain = "SetFillColor 1 0 0; DrawRect 10 20 100 3; DrawRect 10 67 100 3; DrawRect 10 20 3 50; "
                              "DrawRect 107 20 3 50";
    EXPECT_EQ(run({0.5f, 0.5f, 0.5f, 0.5000001f}), "SaveState; SetOpacity 0.5 0.5; " + plain + "; RestoreState");
    EXPECT_EQ(run({1.5f, 1.5f, 1.5f, 1.5f}), plain);
    EXPECT_EQ(run({0, 0, 0, 0}), "");
    EXPECT_EQ(run({-1, -1, -1, -1}), "");
    const std::string mixed = run({0.5f, 1.0f, 0.0f, 0.25f});
    EXPECT_EQ(side_order(mixed), "top left right");
    EXPECT_EQ(mixed.substr(0, 30), "SaveState; SetOpacity 0.5 0.5;");
    EXPECT_NE(mixed.find("SaveState; SetOpacity 0.25 0.25; SaveState; SetFillColor 1 0 0; MoveTo 10 70"), std::string::npos);
    EXPECT_NE(mixed.find("RestoreState; SaveState; SaveState; SetFillColor 1 0 0; MoveTo 110 20"), std::string::npos);
    const std::string almost = run({1, 1, 1, 0.999f});
    EXPECT_EQ(side_order(almost), "top bottom left right");
}

}  // namespace
}  // namespace qm::paint

namespace qm::paint {
namespace {

TEST(BorderSideTest, FoldingCanvasMapsTheQuadrilateral) {
    Canvas canvas = folding_canvas(1, 0, 0, 1, 5, 7);
    paint_border_side(canvas, BoxSide::Top, kBox, kWidths, BorderSideStyle{kRed, 1.0f, BoxSide::Top, BorderStyle::Solid},
                      BorderStyle::Solid, false, std::nullopt);
    EXPECT_EQ(dump(canvas.commands()),
              "SaveState; SetFillColor 1 0 0; MoveTo 15 27; LineTo 115 27; LineTo 111 29; LineTo 23 29; ClosePath; "
              "Fill; RestoreState");
}

}  // namespace
}  // namespace qm::paint
