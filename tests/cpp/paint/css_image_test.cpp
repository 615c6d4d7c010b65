#include "paint/css_image.h"

#include <gtest/gtest.h>

#include "paint_test_util.h"

namespace qm::paint {
namespace {

using canvas::Shading;
using canvas::ShadingStop;
using css::CssImage;

CssImage linear(float angle, std::vector<ShadingStop> stops, css::GradientRepeat repeat = {}) {
    CssImage::LinearGradient g;
    g.angle_deg = angle;
    g.stops = std::move(stops);
    g.repeat = repeat;
    return CssImage{g};
}

const Shading::Axial& axial_of(const Canvas& canvas) {
    for (const auto& c : canvas.commands())
        if (const auto* f = c.get_if<canvas::ShadingFill>()) return std::get<Shading::Axial>(f->shading.value);
    static const Shading::Axial none;
    ADD_FAILURE() << "no shading";
    return none;
}

TEST(CssImageTest, UrlAndNothing) {
    Canvas canvas = fresh_canvas();
    const SharedString source("bundle://a.png");
    paint_css_image(canvas, pts(1), pts(2), pts(3), pts(4), CssImage{CssImage::Image{source}});
    const auto& image = canvas.commands().at(0).get<canvas::DrawImage>();
    EXPECT_TRUE(image.resource_id.shares_storage_with(source));
    EXPECT_TRUE(image.interpolate);
    EXPECT_FALSE(image.source_clip);
    Canvas none = fresh_canvas();
    paint_css_image(none, pts(1), pts(2), pts(3), pts(4), CssImage{});
    paint_css_image(none, pts(1), pts(2), pts(3), pts(4), linear(90, {{0, R, 1}}));
    EXPECT_TRUE(none.commands().empty());
}

TEST(CssImageTest, LinearGradientLines) {
    Canvas right = fresh_canvas();
    paint_css_image(right, Pt{}, Pt{}, pts(200), pts(100), linear(90, {{0, R, 1}, {1, B, 1}}));
    EXPECT_EQ(dump(right.commands()).substr(0, 38), "SaveState; ClipRect 0 0 200 100; Shadi");
    const auto& a = axial_of(right);
    EXPECT_NEAR(a.x0, 0, 1e-4);
    EXPECT_NEAR(a.y0, 50, 1e-4);
    EXPECT_NEAR(a.x1, 200, 1e-4);
    EXPECT_NEAR(a.y1, 50, 1e-4);
    Canvas diagonal = fresh_canvas();
    paint_css_image(diagonal, Pt{}, Pt{}, pts(100), pts(100), linear(45, {{0, R, 1}, {1, B, 1}}));
    const auto& d = axial_of(diagonal);
    EXPECT_NEAR(d.x0, 0, 1e-3);
    EXPECT_NEAR(d.y0, 100, 1e-3);
    EXPECT_NEAR(d.x1, 100, 1e-3);
    EXPECT_NEAR(d.y1, 0, 1e-3);
    // A zero-size box still records the clip and the shading.
    Canvas flat = fresh_canvas();
    paint_css_image(flat, Pt{}, Pt{}, Pt{}, pts(10), linear(180, {{0, R, 1}, {1, B, 1}}));
    EXPECT_EQ(flat.commands().size(), 4u);
}

TEST(CssImageTest, RepeatingHardStopsBecomeBands) {
    const std::vector<ShadingStop> hard{{0, R, 1}, {0.5f, R, 1}, {0.5f, B, 1}, {1, B, 1}};
    const css::GradientRepeat once{css::GradientRepeat::Fraction{1.0f}};
    Canvas bands = fresh_canvas();
    paint_css_image(bands, Pt{}, Pt{}, pts(100), pts(100), linear(90, hard, once));
    // Repeated with a period of the whole line, the stops also meet at 0 (blue, then red): the
    // first pair gives a 0.001 pt sliver, then the red and blue bands split at 0.50001.
    EXPECT_EQ(dump(bands.commands()),
              "SaveState; ClipRect 0 0 100 100; SetFillColor 0 0 1; MoveTo 0 -191.421; LineTo 0 291.421; "
              "LineTo 0.001 291.421; LineTo 0.001 -191.421; ClosePath; Fill; SetFillColor 1 0 0; MoveTo 0 -191.421; "
              "LineTo 0 291.421; LineTo 50.001 291.421; LineTo 50.001 -191.421; ClosePath; Fill; SetFillColor 0 0 1; "
              "MoveTo 50.001 -191.421; LineTo 50.001 291.421; LineTo 100 291.421; LineTo 100 -191.421; ClosePath; Fill; "
              "RestoreState");
    std::vector<ShadingStop> soft = hard;
    soft[1].alpha = 0.5f;
    Canvas shaded = fresh_canvas();
    paint_css_image(shaded, Pt{}, Pt{}, pts(100), pts(100), linear(90, soft, once));
    EXPECT_NE(dump(shaded.commands()).find("ShadingFill"), std::string::npos);
    Canvas plain = fresh_canvas();
    paint_css_image(plain, Pt{}, Pt{}, pts(100), pts(100), linear(90, hard));
    EXPECT_NE(dump(plain.commands()).find("ShadingFill"), std::string::npos);
}

TEST(CssImageTest, RadialAndConicGeometry) {
    CssImage::RadialGradient circle;
    circle.shape = css::RadialShape::Circle;
    circle.size.kind = css::RadialSize::Kind::ClosestSide;
    circle.center_x = css::GradientCenter{css::GradientCenter::Kind::Length, 0.5f, Pt{}};
    circle.stops = {{0, R, 1}, {1, B, 1}};
    Canvas edge = fresh_canvas();
    paint_css_image(edge, Pt{}, Pt{}, pts(100), pts(50), CssImage{circle});
    const auto& r = std::get<Shading::Radial>(edge.commands()[2].get<canvas::ShadingFill>().shading.value);
    EXPECT_EQ(r.r1, 0.0001f);

    CssImage::RadialGradient ellipse;
    ellipse.size = css::RadialSize{css::RadialSize::Kind::Explicit, pts(50), pts(25)};
    ellipse.stops = {{0, R, 1}, {1, B, 1}};
    Canvas scaled = fresh_canvas();
    paint_css_image(scaled, Pt{}, Pt{}, pts(100), pts(50), CssImage{ellipse});
    const auto& m = scaled.commands()[2].get<canvas::ConcatMatrix>();
    EXPECT_EQ(m.a, 2.0f);
    EXPECT_EQ(m.e, pts(-50));
    EXPECT_EQ(std::get<Shading::Radial>(scaled.commands()[3].get<canvas::ShadingFill>().shading.value).r1, 25.0f);

    // A last stop at 150% lengthens the ray; percentages are rescaled to keep their place.
    ellipse.stop_positions = css::StopPositions{css::GradientStopPosition{Pt{}, 0.0f}, css::GradientStopPosition{Pt{}, 1.5f}};
    Canvas longer = fresh_canvas();
    paint_css_image(longer, Pt{}, Pt{}, pts(100), pts(50), CssImage{ellipse});
    const auto& lr = std::get<Shading::Radial>(longer.commands()[3].get<canvas::ShadingFill>().shading.value);
    EXPECT_FLOAT_EQ(lr.r1, 37.5f);
    EXPECT_FLOAT_EQ(lr.stops.back().offset, 1.0f);

    CssImage::ConicGradient conic;
    conic.stops = {{0, R, 1}, {1, B, 1}};
    Canvas small = fresh_canvas();
    paint_css_image(small, Pt{}, Pt{}, pts(3), pts(4), CssImage{conic});
    EXPECT_FLOAT_EQ(std::get<Shading::Conic>(small.commands()[2].get<canvas::ShadingFill>().shading.value).radius, 3.5f);
    Canvas tiny = fresh_canvas();
    paint_css_image(tiny, Pt{}, Pt{}, pts(1), pts(1), CssImage{conic});
    EXPECT_FLOAT_EQ(std::get<Shading::Conic>(tiny.commands()[2].get<canvas::ShadingFill>().shading.value).radius, 2.0f);
    Canvas empty = fresh_canvas();
    paint_css_image(empty, Pt{}, Pt{}, Pt{}, pts(1), CssImage{conic});
    paint_css_image(empty, Pt{}, Pt{}, Pt{}, pts(1), CssImage{ellipse});
    EXPECT_TRUE(empty.commands().empty());
}

TEST(CssImageTest, ShadingOnAFoldingCanvasFollowsTheBox) {
    Canvas canvas = folding_canvas(2, 0, 0, 2, 30, 40);
    paint_css_image(canvas, Pt{}, Pt{}, pts(100), pts(50), linear(90, {{0, R, 1}, {1, B, 1}}));
    EXPECT_EQ(dump(canvas.commands()),
              "SaveState; MoveTo 30 40; LineTo 230 40; LineTo 230 140; LineTo 30 140; ClosePath; ClipPath; "
              "ConcatMatrix { a: 2, b: 0, c: 0, d: 2, e: Pt(I32F32(128849018880)), f: Pt(I32F32(171798691840)) }; " +
                  debug_text(canvas.commands()[8]) + "; RestoreState");
}

TEST(SolidGradientColorTest, OneOpaqueColour) {
    EXPECT_EQ(solid_gradient_color(linear(0, {{0, R, 1}, {1, R, 0.9999995f}})), R);
    EXPECT_FALSE(solid_gradient_color(linear(0, {{0, R, 1}, {1, R, 0.99f}})));
    EXPECT_EQ(solid_gradient_color(linear(0, {{0.3f, R, 1}})), R);
    EXPECT_FALSE(solid_gradient_color(linear(0, {{0, R, 1}, {1, B, 1}})));
    EXPECT_FALSE(solid_gradient_color(CssImage{CssImage::Image{SharedString("x")}}));
    EXPECT_FALSE(solid_gradient_color(linear(0, {})));
}

}  // namespace
}  // namespace qm::paint
