#include "css/value_gradient.h"

#include <gtest/gtest.h>

#include <cmath>

#include "css/value_length.h"
#include "css_test_lengths.h"

namespace qm::css {
namespace {

using namespace value_test;

const canvas::Color kStopRed{1, 0, 0}, kStopGreen{0, 0.5f, 0}, kStopBlue{0, 0, 1};

ColorStopEntry entry(canvas::Color c, std::optional<float> pos = std::nullopt) {
    return ColorStopEntry{c, 1.0f, pos.has_value(), pos.value_or(0.0f)};
}
ShadingStop stop(float offset, canvas::Color c) { return ShadingStop{offset, c, 1.0f}; }

TEST(GradientStops, FixUpAndClip) {
    struct Case {
        const char* what;
        std::vector<ColorStopEntry> entries;
        std::vector<ShadingStop> want;
    } cases[] = {
        {"single", {entry(kStopRed)}, {}},
        {"red, blue", {entry(kStopRed), entry(kStopBlue)}, {stop(0, kStopRed), stop(1, kStopBlue)}},
        {"red 20%, blue 80%", {entry(kStopRed, 0.2f), entry(kStopBlue, 0.8f)},
         {stop(0, kStopRed), stop(0.2f, kStopRed), stop(0.8f, kStopBlue), stop(1, kStopBlue)}},
        // A hard edge: red up to it, blue from it on.
        {"red 20%, blue 10%", {entry(kStopRed, 0.2f), entry(kStopBlue, 0.1f)},
         {stop(0, kStopRed), stop(0.2f, kStopRed), stop(0.2f, kStopBlue), stop(1, kStopBlue)}},
        {"red 50%, blue 50%", {entry(kStopRed, 0.5f), entry(kStopBlue, 0.5f)},
         {stop(0, kStopRed), stop(0.5f, kStopRed), stop(0.5f, kStopBlue), stop(1, kStopBlue)}},
        {"red 150%, blue 150%", {entry(kStopRed, 1.5f), entry(kStopBlue, 1.5f)}, {stop(0, kStopRed), stop(1, kStopRed)}},
        {"red, green, blue 80%", {entry(kStopRed), entry(kStopGreen), entry(kStopBlue, 0.8f)},
         {stop(0, kStopRed), stop(0.4f, kStopGreen), stop(0.8f, kStopBlue), stop(1, kStopBlue)}},
        {"red -50%, blue 150%", {entry(kStopRed, -0.5f), entry(kStopBlue, 1.5f)},
         {ShadingStop{0, canvas::Color{0.75f, 0, 0.25f}, 1}, ShadingStop{1, canvas::Color{0.25f, 0, 0.75f}, 1}}},
    };
    for (const auto& c : cases) {
        GradientStops got = finish_gradient_stops(c.entries, {}, {}, false);
        ASSERT_EQ(got.stops.size(), c.want.size()) << c.what;
        for (std::size_t i = 0; i < c.want.size(); ++i) {
            EXPECT_NEAR(got.stops[i].offset, c.want[i].offset, 1e-6f) << c.what << " " << i;
            EXPECT_NEAR(got.stops[i].color.r, c.want[i].color.r, 1e-6f) << c.what << " " << i;
            EXPECT_NEAR(got.stops[i].color.b, c.want[i].color.b, 1e-6f) << c.what << " " << i;
        }
        EXPECT_EQ(got.repeat, GradientRepeat{}) << c.what;
    }
}

TEST(GradientStops, Hints) {
    std::vector<ShadingStop> two{stop(0, kStopRed), stop(1, kStopBlue)};
    EXPECT_EQ(apply_color_hints(two, {0.5f}), two);
    EXPECT_EQ(apply_color_hints(two, {}), two);
    auto hinted = apply_color_hints(two, {0.25f});
    ASSERT_EQ(hinted.size(), 11u);
    EXPECT_NEAR(hinted[3].offset, 0.25f, 1e-6f);
    EXPECT_NEAR(hinted[3].color.r, 0.5f, 1e-5f);
    EXPECT_NEAR(hinted[3].color.b, 0.5f, 1e-5f);
    // Offsets keep increasing through the inserted stops.
    for (std::size_t i = 1; i < hinted.size(); ++i) EXPECT_LT(hinted[i - 1].offset, hinted[i].offset) << i;
    // A hint outside every segment changes nothing.
    EXPECT_EQ(apply_color_hints(two, {1.5f}), two);
}

TEST(GradientStops, Repeating) {
    std::vector<AbsoluteStopEntry> abs{{kStopRed, 1, pt(7.5f)}, {kStopBlue, 1, pt(22.5f)}};
    GradientStops got = finish_gradient_stops({entry(kStopRed), entry(kStopBlue)}, {}, abs, true);
    EXPECT_EQ(got.stops, (std::vector<ShadingStop>{stop(0, kStopRed), stop(1, kStopBlue)}));
    EXPECT_EQ(got.repeat, GradientRepeat{GradientRepeat::Length{pt(15)}});

    std::vector<AbsoluteStopEntry> reversed{{kStopRed, 1, pt(22.5f)}, {kStopBlue, 1, pt(7.5f)}};
    got = finish_gradient_stops({entry(kStopRed, 0), entry(kStopBlue, 0)}, {}, reversed, true);
    EXPECT_EQ(got.repeat, GradientRepeat{GradientRepeat::Fraction{0}});

    got = finish_gradient_stops({entry(kStopRed, 0.2f), entry(kStopBlue, 0.6f)}, {}, {}, true);
    EXPECT_EQ(got.stops, (std::vector<ShadingStop>{stop(0.2f, kStopRed), stop(0.6f, kStopBlue)}));
    auto* fraction = std::get_if<GradientRepeat::Fraction>(&got.repeat.value);
    ASSERT_NE(fraction, nullptr);
    EXPECT_NEAR(fraction->period, 0.4f, 1e-6f);
}

TEST(GradientStops, PositionReaders) {
    struct Case {
        const char* text;
        std::optional<Pt> want;
    } positions[] = {{"0", Pt{}},          {"10PX", pt(7.5f)},   {"-1px", std::nullopt}, {"1em", std::nullopt},
                     {"50%", std::nullopt}, {"1", std::nullopt}, {"1e1pt", pt(10)},      {"-0pt", Pt{}}};
    for (const auto& c : positions) EXPECT_EQ(parse_color_stop_position(c.text), c.want) << c.text;

    struct Conic {
        const char* text;
        std::optional<float> want;
    } conic[] = {{"25%", 0.25f}, {"150%", 1},       {"90deg", 0.25f}, {"360deg", 1},
                 {"0deg", 0},    {"-90deg", 0.75f}, {"0.5", 0.5f},    {"2", std::nullopt}};
    for (const auto& c : conic) EXPECT_EQ(parse_conic_stop_fraction(c.text), c.want) << c.text;
    EXPECT_FALSE(parse_conic_second_stop_fraction("red 10%").has_value());
    EXPECT_EQ(parse_conic_second_stop_fraction("red 10% 20%"), 0.2f);

    auto calc = resolve_stop_position(*parse_css_length("calc(50% + 12pt)"), pt(12), pt(16));
    EXPECT_EQ(calc, (GradientStopPosition{pt(12), 0.5f}));
    EXPECT_EQ(resolve_stop_position(CssLength::em(2), pt(12), pt(16)), (GradientStopPosition{pt(24), 0}));
    EXPECT_FALSE(resolve_stop_position(CssLength::keyword(CssLength::Kind::Auto), pt(12), pt(16)).has_value());

}

}  // namespace
}  // namespace qm::css
