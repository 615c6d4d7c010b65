#include "paint/border_style.h"

#include <gtest/gtest.h>

#include <cmath>

#include "paint/border_strokes.h"
#include "paint_test_util.h"

namespace qm::paint {
namespace {

using canvas::Color;

std::string bytes(const Color& c) {
    auto b = [](float v) { return std::to_string(static_cast<int>(std::lround(v * 255.0f))); };
    return b(c.r) + " " + b(c.g) + " " + b(c.b);
}

TEST(ShadeBorderColorTest, DarkAndLightShades) {
    struct Case {
        Color input;
        const char* dark;
        const char* light;
    };
    const Case cases[] = {
        {{0, 0, 0}, "0 0 0", "84 84 84"},
        {{1, 1, 1}, "171 171 171", "255 255 255"},
        {{1, 0, 0}, "171 0 0", "255 0 0"},
        {{0, 0, 1}, "0 0 171", "0 0 255"},
        {{0.5f, 0.5f, 0.5f}, "43 43 43", "128 128 128"},
        {{0.6f, 0.6f, 0.6f}, "69 69 69", "153 153 153"},
        {{0.2f, 0.2f, 0.2f}, "0 0 0", "135 135 135"},
        {{0.1f, 0.1f, 0.1f}, "0 0 0", "110 110 110"},
        {{0.3f, 0.1f, 0.8f}, "45 15 120", "95 31 255"},
        {{-1, -1, -1}, "0 0 0", "84 84 84"},
    };
    for (const auto& c : cases) {
        const auto [g1, g2] = shade_border_color(BorderStyle::Groove, c.input);
        EXPECT_EQ(bytes(g1), c.dark) << bytes(c.input);
        EXPECT_EQ(bytes(g2), c.light) << bytes(c.input);
        const auto [o1, o2] = shade_border_color(BorderStyle::Outset, c.input);
        EXPECT_EQ(o1, g2);
        EXPECT_EQ(o2, g1);
        EXPECT_EQ(shade_border_color(BorderStyle::Inset, c.input), shade_border_color(BorderStyle::Groove, c.input));
        EXPECT_EQ(shade_border_color(BorderStyle::Ridge, c.input), shade_border_color(BorderStyle::Outset, c.input));
    }
    const Color unset = kUnsetBorderColor;
    for (BorderStyle s : {BorderStyle::Solid, BorderStyle::Dotted, BorderStyle::Dashed, BorderStyle::Double}) {
        const auto pair = shade_border_color(s, unset);
        EXPECT_TRUE(is_unset_border_color(pair.first) && is_unset_border_color(pair.second));
    }
}

TEST(BorderDashStyleTest, CapsAndPatterns) {
    struct Case {
        BorderStyle style;
        double width;
        const char* expected;
    };
    const Case cases[] = {
        {BorderStyle::Dotted, 1, "SetLineCap 1; SetDash [0.01 2] 0"},
        {BorderStyle::Dotted, 0.75, "SetLineCap 1; SetDash [0.01 1.5] 0"},
        {BorderStyle::Dotted, 3, "SetLineCap 1; SetDash [0.03 6] 0"},
        {BorderStyle::Dotted, 1.333, "SetLineCap 1; SetDash [0.013 2.666] 0"},
        {BorderStyle::Dashed, 1.5, "SetDash [3 1.5] 0"},
        {BorderStyle::Dashed, 1.333, "SetDash [2.666 1.333] 0"},
        {BorderStyle::Groove, 2, "SetDash [] 0"},
        // Patterns a PDF dash array cannot hold come out solid.
        {BorderStyle::Dashed, 0, "SetDash [] 0"},
        {BorderStyle::Dashed, -2, "SetDash [] 0"},
    };
    for (const auto& c : cases) {
        Canvas canvas = fresh_canvas();
        set_border_dash_style(canvas, c.style, pts(c.width));
        EXPECT_EQ(dump(canvas.commands()), c.expected) << static_cast<int>(c.style) << " " << c.width;
    }
    Canvas twice = fresh_canvas();
    set_border_dash_style(twice, BorderStyle::Dotted, pts(1));
    set_border_dash_style(twice, BorderStyle::Dotted, pts(1));
    set_border_dash_style(twice, BorderStyle::Double, pts(1));
    EXPECT_EQ(dump(twice.commands()),
              "SetLineCap 1; SetDash [0.01 2] 0; SetDash [0.01 2] 0; SetLineCap 0; SetDash [] 0");
}

TEST(BorderStrokesTest, BandStripsAndOutlines) {
    struct Case {
        double band;
        const char* expected;
    };
    const Color a{1, 0, 0}, b{0, 1, 0}, c{0, 0, 1}, d{1, 1, 0};
    const Case cases[] = {
        {3, "SetFillColor 1 0 0; DrawRect 10 20 100 3; SetFillColor 1 1 0; DrawRect 10 67 100 3; "
            "SetFillColor 0 0 1; DrawRect 10 23 3 44; SetFillColor 0 1 0; DrawRect 107 23 3 44"},
        {25, "SetFillColor 1 0 0; DrawRect 10 20 100 25; SetFillColor 1 1 0; DrawRect 10 45 100 25"},
        {24.999, "SetFillColor 1 0 0; DrawRect 10 20 100 24.999; SetFillColor 1 1 0; DrawRect 10 45.001 100 24.999; "
                 "SetFillColor 0 0 1; DrawRect 10 44.999 24.999 0.002; SetFillColor 0 1 0; DrawRect 85.001 44.999 24.999 0.002"},
        {0, ""},
    };
    for (const auto& k : cases) {
        Canvas canvas = fresh_canvas();
        fill_border_strips(canvas, pts(10), pts(20), pts(100), pts(50), pts(k.band), a, b, c, d);
        EXPECT_EQ(dump(canvas.commands()), k.expected) << k.band;
    }
    Canvas square = fresh_canvas();
    stroke_rounded_rect(square, pts(10), pts(20), pts(100), pts(50), pts(-5));
    EXPECT_EQ(dump(square.commands()), "MoveTo 10 20; LineTo 110 20; LineTo 110 70; LineTo 10 70; ClosePath; Stroke");
    Canvas rounded = fresh_canvas();
    stroke_box_outline_path(rounded, pts(10), pts(20), pts(100), pts(50), radii(0, 0, 0, 0, 0, 0, 0, 0.001));
    EXPECT_EQ(rounded.commands().size(), 11u);
    EXPECT_EQ(command_text(rounded.commands().back()), "Stroke");
}

}  // namespace
}  // namespace qm::paint
