#include "paint/color_filter.h"

#include <gtest/gtest.h>

#include <numbers>

#include "paint_test_util.h"

namespace qm::paint {
namespace {

PaintFilterSpec with(auto&& set) {
    PaintFilterSpec f;
    set(f);
    return f;
}

TEST(ColorFilterTest, WorkedColours) {
    struct Case {
        const char* name;
        PaintFilterSpec filter;
        Color input;
        Color expected;
    };
    const float pi = std::numbers::pi_v<float>;
    const Case cases[] = {
        {"grayscale", with([](auto& f) { f.saturate = 0; }), {1, 0, 0}, {0.213f, 0.213f, 0.213f}},
        {"invert", with([](auto& f) { f.invert = 1; }), {0.2f, 0.4f, 0.6f}, {0.8f, 0.6f, 0.4f}},
        {"half invert", with([](auto& f) { f.invert = 0.5f; }), {0.2f, 0.4f, 0.6f}, {0.5f, 0.5f, 0.5f}},
        {"contrast 0", with([](auto& f) { f.contrast = 0; }), {0.2f, 0.9f, 0.6f}, {0.5f, 0.5f, 0.5f}},
        {"contrast 3 clamps", with([](auto& f) { f.contrast = 3; }), {0.75f, 0.75f, 0.75f}, {1, 1, 1}},
        {"brightness", with([](auto& f) { f.brightness = 2; }), {0.6f, 0.2f, 0.1f}, {1, 0.4f, 0.2f}},
        {"hue half turn", with([pi](auto& f) { f.hue_rotate = pi; }), {1, 0, 0}, {0, 0.426f, 0.426f}},
        {"hue quarter turn", with([pi](auto& f) { f.hue_rotate = pi / 2; }), {0.2f, 0.4f, 0.6f}, {0.6f, 0.2866f, 0.5436f}},
        {"sepia then saturate order", with([](auto& f) { f.sepia = 1; f.saturate = 0; }), {1, 0, 0},
         {0.213f * 0.393f + 0.213f * 0.769f + 0.213f * 0.189f, 0.213f * 0.349f + 0.213f * 0.686f + 0.213f * 0.168f,
          0.213f * 0.272f + 0.213f * 0.534f + 0.213f * 0.131f}},
    };
    for (const auto& c : cases) {
        const Color got = apply_color_filter(&c.filter, c.input);
        EXPECT_NEAR(got.r, c.expected.r, 1e-4) << c.name;
        EXPECT_NEAR(got.g, c.expected.g, 1e-4) << c.name;
        EXPECT_NEAR(got.b, c.expected.b, 1e-4) << c.name;
    }
}

TEST(ColorFilterTest, IdentityKeepsColoursUnclamped) {
    const Color outside{1.5f, -0.5f, 0.5f};
    EXPECT_EQ(apply_color_filter(nullptr, outside), outside);
    const PaintFilterSpec identity;
    EXPECT_EQ(apply_color_filter(&identity, outside), outside);
    // Opacity and blur are not colour functions.
    const PaintFilterSpec blur = with([](auto& f) { f.opacity = 0.2f; f.blur_radius = pts(3); });
    EXPECT_EQ(apply_color_filter(&blur, outside), outside);
}

TEST(ColorFilterTest, GradientStopsKeepOffsetsAndAlphas) {
    css::CssImage::LinearGradient g;
    g.stops = {{0, {0.2f, 0.4f, 0.6f}, 1}, {0.3f, {1, 1, 1}, 0.5f}, {1, {0, 0, 0}, 0.25f}};
    g.angle_deg = 45;
    const PaintFilterSpec invert = with([](auto& f) { f.invert = 1; });
    const css::CssImage out = filter_image_stop_colors(&invert, css::CssImage{g});
    const auto& stops = std::get<css::CssImage::LinearGradient>(out.value).stops;
    ASSERT_EQ(stops.size(), 3u);
    EXPECT_EQ(stops[1].offset, 0.3f);
    EXPECT_EQ(stops[1].alpha, 0.5f);
    EXPECT_EQ(stops[2].color, (Color{1, 1, 1}));
    EXPECT_EQ(std::get<css::CssImage::LinearGradient>(out.value).angle_deg, 45.0f);
    const css::CssImage url{css::CssImage::Image{SharedString("a.png")}};
    EXPECT_EQ(filter_image_stop_colors(&invert, url), url);
}

}  // namespace
}  // namespace qm::paint
