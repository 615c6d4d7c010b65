#include "paint/box_shadows.h"

#include <gtest/gtest.h>

#include "paint/blurred_shadow.h"
#include "paint_test_util.h"

namespace qm::paint {
namespace {

using canvas::Color;
using css::CssLength;

BoxShadow shadow(double ox, double oy, double blur, double spread, bool inset = false, Color color = {0.1f, 0.2f, 0.3f},
                 float alpha = 0.5f) {
    BoxShadow s;
    s.offset_x = CssLength::absolute(pts(ox));
    s.offset_y = CssLength::absolute(pts(oy));
    s.blur = CssLength::absolute(pts(blur));
    s.spread = CssLength::absolute(pts(spread));
    s.color = color;
    s.alpha = alpha;
    s.inset = inset;
    return s;
}

ShadowContext context(const PaintFilterSpec* filter = nullptr) { return ShadowContext{pts(16), pts(16), filter}; }

std::string outer(const BoxShadow& s, const CornerRadii& r = all_radii(0), Canvas* into = nullptr) {
    Canvas canvas = fresh_canvas();
    Canvas& c = into ? *into : canvas;
    const std::size_t mark = c.commands().size();
    paint_outer_shadow(c, context(), kBox, r, s);
    return dump(c.commands(), mark);
}

// The even-odd clip to the ring outside the box, for a shadow offset by (3, 4).
constexpr std::string_view kOutsideBox =
    "SaveState; MoveTo 10 20; LineTo 113 20; LineTo 113 74; LineTo 10 74; ClosePath; "
    "MoveTo 10 20; LineTo 110 20; LineTo 110 70; LineTo 10 70; ClosePath; ClipPath evenodd; ";

// The first command of a kind after the clip of the blurred path.
template <typename T>
const T& first_of(const Canvas& canvas) {
    for (const auto& command : canvas.commands())
        if (const T* found = command.template get_if<T>()) return *found;
    throw std::runtime_error("command not recorded");
}

TEST(OuterShadowTest, UnblurredShapes) {
    EXPECT_EQ(outer(shadow(3, 4, 0, 0)),
              std::string(kOutsideBox) + "SetOpacity 0.5 0.5; SetFillColor 0.1 0.2 0.3; DrawRect 13 24 100 50; RestoreState");
    EXPECT_NE(outer(shadow(0, 0, 0, 5)).find("DrawRect 5 15 110 60"), std::string::npos);
    EXPECT_NE(outer(shadow(0, 0, 0, -5)).find("DrawRect 15 25 90 40"), std::string::npos);
    EXPECT_EQ(outer(shadow(0, 0, 0, -25)), "");
    EXPECT_NE(outer(shadow(0, 0, 0, -24.999)).find("DrawRect 34.999 44.999 50.002 0.002"), std::string::npos);
    EXPECT_EQ(outer(shadow(3, 4, 0, 0, false, Color{0, 0, 0})),
              std::string(kOutsideBox) + "SetOpacity 0.5 0.5; DrawRect 13 24 100 50; RestoreState");
    EXPECT_NE(outer(shadow(3, 4, 0, 0, false, Color{0, 0, 0}, 1.7f)).find("SetOpacity 1 1"), std::string::npos);
    EXPECT_NE(outer(shadow(3, 4, 0, 0, false, Color{0, 0, 0}, -0.2f)).find("SetOpacity 0 0; DrawRect"), std::string::npos);
    EXPECT_EQ(outer(shadow(3, 4, -2, 0)), outer(shadow(3, 4, 0, 0)));
    EXPECT_EQ(outer(shadow(3, 4, 6, 0, true)), "");
    // Rounded corners grow by the spread.
    EXPECT_NE(outer(shadow(0, 0, 0, 5), all_radii(10)).find("MoveTo 20 15"), std::string::npos);
}

TEST(OuterShadowTest, BlurredForms) {
    Canvas canvas = fresh_canvas();
    paint_outer_shadow(canvas, context(), kBox, all_radii(0), shadow(3, 4, 6, 0));
    // The form is drawn inside the clip to the outside of the box.
    EXPECT_TRUE(dump(canvas.commands())
                    .starts_with("SaveState; MoveTo 3.25 14.25; LineTo 122.75 14.25; LineTo 122.75 83.75; "
                                 "LineTo 3.25 83.75; ClosePath; MoveTo 10 20; LineTo 110 20; LineTo 110 70; "
                                 "LineTo 10 70; ClosePath; ClipPath evenodd; DefineForm"));
    EXPECT_EQ(command_text(canvas.commands().back()), "RestoreState");
    const auto& define = first_of<canvas::DefineForm>(canvas);
    const auto& draw = first_of<canvas::DrawFilteredForm>(canvas);
    EXPECT_TRUE(define.resource_id.starts_with("box-shadow:0:13000:24000:"));
    EXPECT_EQ(define.resource_id.size(), std::string("box-shadow:0:13000:24000:").size() + 16u);
    EXPECT_EQ(define.resource_id, draw.resource_id);
    EXPECT_EQ(pt_text(define.width) + " " + pt_text(define.height), "119.5 69.5");
    EXPECT_EQ(dump(define.commands), "SetFillColor 0.1 0.2 0.3; SetOpacity 0.5 0.5; DrawRect 9.75 9.75 100 50");
    EXPECT_EQ(pt_text(draw.x) + " " + pt_text(draw.y), "3.25 14.25");
    EXPECT_EQ(draw.filter.blur_radius, pts(3));
    EXPECT_TRUE(draw.css_shadow);
    EXPECT_EQ(draw.filter.saturate, 1.0f);
    // Equal ids mean equal drawings: another colour at the same place gets another id.
    Canvas other = fresh_canvas();
    paint_outer_shadow(other, context(), kBox, all_radii(0), shadow(3, 4, 6, 0, false, Color{1, 0, 0}));
    EXPECT_NE(first_of<canvas::DefineForm>(other).resource_id, define.resource_id);
    Canvas same = fresh_canvas();
    paint_outer_shadow(same, context(), kBox, all_radii(0), shadow(3, 4, 6, 0));
    EXPECT_EQ(first_of<canvas::DefineForm>(same).resource_id, define.resource_id);
}

TEST(OuterShadowTest, BlurMarginsAndKeys) {
    struct Case {
        double blur;
        const char* sigma;
        const char* margin;
    };
    const Case cases[] = {{0.5, "0.25", "2"}, {1, "0.5", "2.25"}, {1.001, "0.501", "2.253"}, {0.003, "0.002", "2"}};
    for (const auto& c : cases) {
        Canvas canvas = fresh_canvas();
        paint_outer_shadow(canvas, context(), kBox, all_radii(0), shadow(0, 0, c.blur, 0));
        const auto& draw = first_of<canvas::DrawFilteredForm>(canvas);
        EXPECT_EQ(pt_text(draw.filter.blur_radius), c.sigma) << c.blur;
        EXPECT_EQ(pt_text(canvas::pt_sub(pts(10), draw.x)), c.margin) << c.blur;
    }
    Canvas seven = fresh_canvas();
    for (int i = 0; i < 7; ++i) canvas_push_command(seven, canvas::Fill{});
    paint_outer_shadow(seven, context(), kBox, all_radii(0), shadow(0, 0, 6, 5));
    EXPECT_TRUE(first_of<canvas::DefineForm>(seven).resource_id.starts_with("box-shadow:7:5000:15000:"));
    Canvas odd = fresh_canvas();
    paint_outer_shadow(odd, context(), Rect{pts(-10.25), pts(20.5), pts(100), pts(50)}, all_radii(0),
                       shadow(-3.123, 4.001, 2, 1.5));
    EXPECT_TRUE(first_of<canvas::DefineForm>(odd).resource_id.starts_with("box-shadow:0:-14873:23001:"));
}

TEST(OuterShadowTest, RadiusGrowthAndFilter) {
    struct Case {
        double r, s, expected;
    };
    const Case cases[] = {{2, 5, 5.92}, {3, 5, 7.68}, {10, -5, 5}, {2, -5, 0}, {0, 5, 0}, {0.5, 1, 1.375},
                          {1, 3, 3.111}, {5, -3, 2}, {10, 5, 15}};
    for (const auto& c : cases) EXPECT_EQ(outer_shadow_radius(pts(c.r), pts(c.s)), pts(c.expected)) << c.r << " " << c.s;
    PaintFilterSpec invert;
    invert.invert = 1;
    Canvas canvas = fresh_canvas();
    paint_outer_shadow(canvas, ShadowContext{pts(16), pts(16), &invert}, kBox, all_radii(0),
                       shadow(0, 0, 0, 0, false, Color{0.2f, 0.5f, 0.8f}));
    EXPECT_NE(dump(canvas.commands()).find("SetFillColor 0.8 0.5 0.19999999"), std::string::npos);
}

std::string inset(const BoxShadow& s, const CornerRadii& r = all_radii(0), Rect box = kBox) {
    Canvas canvas = fresh_canvas();
    paint_box_shadows(canvas, context(), box, r, s);
    return dump(canvas.commands());
}

TEST(InsetShadowTest, Strategies) {
    EXPECT_EQ(inset(shadow(0, 0, 0, 0, false)), "");
    EXPECT_EQ(inset(shadow(0, 0, 0, 0, true, Color{0, 0, 0}, 0)), "");
    EXPECT_EQ(inset(shadow(0, 0, 0, 0, true)), "SaveState; ClipRect 10 20 100 50; RestoreState");
    EXPECT_EQ(inset(shadow(5, 5, 0, 0, true, Color{0, 0, 0}, 1)),
              "SaveState; ClipRect 10 20 100 50; SetOpacity 1 1; DrawRect 10 20 100 5; DrawRect 10 25 5 45; "
              "SetOpacity 1 1; RestoreState");
    // Uniform radii: a rounded clip and rectangular bands.
    const std::string uniform = inset(shadow(5, 5, 0, 0, true, Color{0, 0, 0}, 1), all_radii(10));
    EXPECT_NE(uniform.find("ClipPath; SetOpacity 1 1; DrawRect 10 20 100 5"), std::string::npos);
    // Mixed radii: an even-odd fill of the padding box with a rounded hole.
    const CornerRadii mixed = radii(10, 5, 0, 0, 20, 20, 3, 4);
    const std::string c = inset(shadow(5, 5, 0, 3, true, Color{0, 0, 0}, 1), mixed);
    EXPECT_NE(c.find("ClipPath; SetOpacity 1 1; MoveTo 10 20; LineTo 110 20; LineTo 110 70; LineTo 10 70; ClosePath; "
                     "MoveTo 25 28"),
              std::string::npos);
    EXPECT_NE(c.find("FillEvenOdd; RestoreState"), std::string::npos);
    const std::string full = inset(shadow(5, 5, 0, 25, true, Color{0, 0, 0}, 1), mixed);
    EXPECT_NE(full.find("ClosePath; Fill; RestoreState"), std::string::npos);
    EXPECT_NE(inset(shadow(5, 5, 0, 24.999, true, Color{0, 0, 0}, 1), mixed).find("FillEvenOdd"), std::string::npos);
    EXPECT_EQ(inset_shadow_radii(mixed, pts(3)), radii(7, 2, 0, 0, 17, 17, 0, 1));
    EXPECT_EQ(inset_shadow_radii(mixed, pts(-3)), radii(13, 8, 0, 0, 23, 23, 6, 7));
}

TEST(InsetShadowTest, BlurredFrame) {
    Canvas canvas = fresh_canvas();
    paint_box_shadows(canvas, context(), kBox, all_radii(0), shadow(5, 5, 4, 0, true, Color{0, 0, 0}, 1));
    const auto& c = canvas.commands();
    ASSERT_EQ(c.size(), 5u);
    const auto& define = c[2].get<canvas::DefineForm>();
    EXPECT_TRUE(define.resource_id.starts_with("inset-box-shadow:2:10000:20000:"));
    EXPECT_EQ(pt_text(define.width) + " " + pt_text(define.height), "113.5 63.5");
    EXPECT_EQ(dump(define.commands),
              "SetOpacity 1 1; MoveTo 4.9 4.9; LineTo 108.6 4.9; LineTo 108.6 58.6; LineTo 4.9 58.6; ClosePath; "
              "MoveTo 11.75 11.75; LineTo 111.75 11.75; LineTo 111.75 61.75; LineTo 11.75 61.75; ClosePath; FillEvenOdd");
    const auto& draw = c[3].get<canvas::DrawFilteredForm>();
    EXPECT_EQ(pt_text(draw.x) + " " + pt_text(draw.y), "3.25 13.25");
    EXPECT_EQ(draw.filter.blur_radius, pts(2));
    Canvas full = fresh_canvas();
    paint_box_shadows(full, context(), kBox, all_radii(0), shadow(0, 0, 4, 25, true, Color{0, 0, 0}, 1));
    EXPECT_EQ(dump(full.commands()[2].get<canvas::DefineForm>().commands), "SetOpacity 1 1; DrawRect 0 0 113.5 63.5");
}

TEST(BlurredShadowTest, BandsAndRings) {
    auto run = [](const Rect& box, double ox, double oy, double spread, double blur, float alpha = 1) {
        Canvas canvas = fresh_canvas();
        paint_blurred_shadow(canvas, box, pts(ox), pts(oy), pts(spread), pts(blur), Color{0, 0, 0}, alpha);
        return dump(canvas.commands());
    };
    EXPECT_EQ(run(kBox, 5, 7, 3, 0),
              "SetOpacity 1 1; DrawRect 10 20 100 10; DrawRect 10 67 100 3; DrawRect 10 30 8 37; DrawRect 107 30 3 37; "
              "SetOpacity 1 1");
    EXPECT_EQ(run(kBox, 200, 0, 0, 0), "SetOpacity 1 1; DrawRect 10 20 25 50; SetOpacity 1 1");
    EXPECT_EQ(run(kBox, 0, 0, 60, 0), "SetOpacity 1 1; DrawRect 10 20 100 25; DrawRect 10 45 100 25; SetOpacity 1 1");
    EXPECT_EQ(run(kBox, 5, 5, -3, 0), "SetOpacity 1 1; DrawRect 10 20 100 5; DrawRect 10 25 5 45; SetOpacity 1 1");
    EXPECT_EQ(run(kBox, 0, 0, -3, 0), "");
    EXPECT_EQ(run(kBox, 5, 5, 0, 0, 0), "");
    const std::string rings = run(kBox, 0, 0, 0, 4);
    EXPECT_TRUE(rings.starts_with("SetOpacity 0.9829994 0.9829994; DrawRect 10 20 100 0.667; DrawRect 10 69.333 100 0.667; "
                                  "DrawRect 10 20.667 0.667 48.666; DrawRect 109.333 20.667 0.667 48.666"));
    Canvas canvas = fresh_canvas();
    paint_blurred_shadow(canvas, kBox, Pt{}, Pt{}, Pt{}, pts(4), Color{0, 0, 0}, 1);
    std::vector<float> opacities;
    for (const auto& c : canvas.commands())
        if (const auto* o = c.get_if<canvas::SetOpacity>()) opacities.push_back(o->fill);
    const std::vector<float> expected{0.982999f, 0.856997f, 0.651375f, 0.431628f, 0.249352f, 0.125587f, 1.0f};
    ASSERT_EQ(opacities.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_NEAR(opacities[i], expected[i], 1e-6) << i;
    // A small box: the rings stop growing at the limit, later ones record only their opacity.
    const std::string small = run(Rect{Pt{}, Pt{}, pts(20), pts(10)}, 0, 0, 0, 8);
    const auto last_ring = small.rfind("SetOpacity 0.1255");
    ASSERT_NE(last_ring, std::string::npos);
    EXPECT_EQ(small.substr(small.find(';', last_ring)), "; SetOpacity 1 1");
    EXPECT_EQ(run(Rect{Pt{}, Pt{}, pts(0.001), pts(10)}, 5, 5, 0, 0), "");
    struct Rings {
        double blur;
        std::size_t count;
    };
    for (const Rings r : {Rings{9, 6}, Rings{10, 7}, Rings{16, 11}, Rings{20, 14}, Rings{30, 20}, Rings{34.5, 23}, Rings{60, 24}}) {
        const std::string s = run(Rect{Pt{}, Pt{}, pts(1000), pts(1000)}, 0, 0, 0, r.blur);
        std::size_t n = 0;
        for (auto at = s.find("SetOpacity"); at != std::string::npos; at = s.find("SetOpacity", at + 1)) ++n;
        EXPECT_EQ(n, r.count + 1) << r.blur;
    }
}

}  // namespace
}  // namespace qm::paint

namespace qm::paint {
namespace {

TEST(InsetShadowTest, FoldingMapsPathsButNotForms) {
    Canvas canvas = folding_canvas(1, 0, 0, 1, 100, 0);
    paint_box_shadows(canvas, context(), kBox, all_radii(0), shadow(5, 5, 4, 0, true, Color{0, 0, 0}, 1));
    const auto& c = canvas.commands();
    EXPECT_EQ(dump({c.begin(), c.begin() + 7}),
              "SaveState; MoveTo 110 20; LineTo 210 20; LineTo 210 70; LineTo 110 70; ClosePath; ClipPath");
    const auto& draw = c[8].get<canvas::DrawFilteredForm>();
    EXPECT_EQ(pt_text(draw.x), "3.25");
}

}  // namespace
}  // namespace qm::paint
