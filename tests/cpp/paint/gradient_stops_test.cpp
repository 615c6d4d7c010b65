#include "paint/gradient_stops.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "paint_test_util.h"

namespace qm::paint {
namespace {

using css::GradientRepeat;

ShadingStop stop(float offset, canvas::Color c, float alpha = 1.0f) { return ShadingStop{offset, c, alpha}; }

std::string text(const std::vector<ShadingStop>& stops) {
    std::string out;
    for (const auto& s : stops) {
        if (!out.empty()) out += "; ";
        out += f32_text(s.offset) + " (" + color_text(s.color) + " " + f32_text(s.alpha) + ")";
    }
    return out;
}

GradientRepeat fraction(float p) { return GradientRepeat{GradientRepeat::Fraction{p}}; }
GradientRepeat length(double p) { return GradientRepeat{GradientRepeat::Length{pts(p)}}; }

TEST(RepeatingGradientStopsTest, WorkedExpansions) {
    struct Case {
        const char* name;
        std::vector<ShadingStop> stops;
        float line_length;
        GradientRepeat repeat;
        const char* expected;
    };
    const Case cases[] = {
        {"no repeat", {stop(0, R), stop(0.5f, G), stop(1, B)}, 100, GradientRepeat{},
         "0 (1 0 0 1); 0.5 (0 1 0 1); 1 (0 0 1 1)"},
        {"one stop", {stop(0.2f, R)}, 100, fraction(0.25f), "0.2 (1 0 0 1)"},
        {"quarter period", {stop(0.125f, R), stop(0.375f, G)}, 100, fraction(0.25f),
         "0 (0.5 0.5 0 1); 0.125 (0 1 0 1); 0.125 (1 0 0 1); 0.375 (0 1 0 1); 0.375 (1 0 0 1); "
         "0.625 (0 1 0 1); 0.625 (1 0 0 1); 0.875 (0 1 0 1); 0.875 (1 0 0 1); 1 (0.5 0.5 0 1)"},
        {"half period", {stop(0.125f, R), stop(0.375f, G)}, 100, fraction(0.5f),
         "0 (0.5 0.5 0 1); 0.125 (1 0 0 1); 0.375 (0 1 0 1); 0.625 (1 0 0 1); 0.875 (0 1 0 1); 1 (0.5 0.5 0 1)"},
        {"stops on both ends", {stop(0, R), stop(0.25f, G)}, 100, fraction(0.25f),
         "0 (0 1 0 1); 0 (1 0 0 1); 0.25 (0 1 0 1); 0.25 (1 0 0 1); 0.5 (0 1 0 1); 0.5 (1 0 0 1); "
         "0.75 (0 1 0 1); 0.75 (1 0 0 1); 1 (0 1 0 1); 1 (1 0 0 1)"},
        {"period shorter than the span", {stop(0, R), stop(0.5f, G)}, 100, fraction(0.25f),
         "0 (0.5 0.5 0 1); 0.25 (0 1 0 1); 0.25 (1 0 0 1); 0.5 (0 1 0 1); 0.5 (1 0 0 1); 0.75 (0 1 0 1); "
         "0.75 (1 0 0 1); 1 (0 1 0 1); 1 (1 0 0 1)"},
        {"unordered", {stop(0, R), stop(0.5f, G), stop(0.25f, B)}, 100, fraction(0.5f),
         "0 (0 1 0 1); 0 (0 0 1 1); 0 (1 0 0 1); 0.5 (0 1 0 1); 0.5 (0 0 1 1); 0.5 (1 0 0 1); 1 (0 1 0 1); "
         "1 (0 0 1 1); 1 (1 0 0 1)"},
        {"length period", {stop(0, R), stop(0.5f, G)}, 100, length(25),
         "0 (1 0 0 1); 0.125 (0 1 0 1); 0.25 (1 0 0 1); 0.375 (0 1 0 1); 0.5 (1 0 0 1); 0.625 (0 1 0 1); "
         "0.75 (1 0 0 1); 0.875 (0 1 0 1); 1 (1 0 0 1)"},
        {"zero fraction", {stop(0, R), stop(0.5f, G)}, 100, fraction(0), "0 (1 0 0 1); 0.5 (0 1 0 1)"},
        {"infinite fraction", {stop(0, R), stop(0.5f, G)}, 100, fraction(std::numeric_limits<float>::infinity()),
         "0 (1 0 0 1); 0.5 (0 1 0 1)"},
        {"zero length keeps offsets", {stop(0, R), stop(0.5f, G)}, 100, length(0), "0 (1 0 0 1); 0.5 (0 1 0 1)"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(text(expand_repeating_gradient_stops(c.stops, c.line_length, c.repeat)), c.expected) << c.name;
}

TEST(RepeatingGradientStopsTest, EndStopsInterpolate) {
    const auto out = expand_repeating_gradient_stops({stop(0.25f, R), stop(0.5f, G)}, 200, length(50));
    ASSERT_GE(out.size(), 2u);
    EXPECT_EQ(out.front().offset, 0.0f);
    EXPECT_NEAR(out.front().color.r, 2.0f / 3.0f, 1e-6);
    EXPECT_NEAR(out.front().color.g, 1.0f / 3.0f, 1e-6);
    EXPECT_EQ(out.back().offset, 1.0f);
    EXPECT_NEAR(out.back().color.r, 2.0f / 3.0f, 1e-6);
    const auto wide = expand_repeating_gradient_stops({stop(0, R), stop(0.5f, G)}, 0, length(25));
    ASSERT_EQ(wide.size(), 2u);
    EXPECT_EQ(text({wide[0]}), "0 (1 0 0 1)");
    EXPECT_EQ(wide[1].offset, 1.0f);
    EXPECT_NEAR(wide[1].color.r, 1.0f, 1e-7);
}

TEST(RepeatingGradientStopsTest, FinePeriodsAreCappedAndFarStopsFallBack) {
    const auto fine = expand_repeating_gradient_stops({stop(0, R), stop(0.0000005f, G)}, 100, fraction(0.000002f));
    EXPECT_LE(fine.size(), kMaxExpandedGradientStops + 2);
    EXPECT_GE(fine.size(), 2u);
    EXPECT_EQ(fine.front().offset, 0.0f);
    EXPECT_EQ(fine.back().offset, 1.0f);
    // Stops so far before the line that no repetition reaches it: the last colour throughout.
    const std::vector<ShadingStop> far{stop(-1e30f, R), stop(-1e30f, G)};
    EXPECT_EQ(text(expand_repeating_gradient_stops(far, 100, fraction(0.25f))), "0 (0 1 0 1); 1 (0 1 0 1)");
    // More stops than the cap allows in one repetition: nothing is expanded.
    const std::vector<ShadingStop> many(kMaxExpandedGradientStops + 1, stop(0, R));
    EXPECT_EQ(expand_repeating_gradient_stops(many, 100, fraction(0.25f)), many);
}

std::optional<css::GradientStopPosition> at(float fraction, double length_pt = 0) {
    return css::GradientStopPosition{pts(length_pt), fraction};
}

TEST(NormalizeGradientStopsTest, WorkedPositions) {
    using P = std::optional<css::StopPositions>;
    const std::optional<css::GradientStopPosition> none;
    struct Case {
        const char* name;
        std::vector<ShadingStop> stops;
        P positions;
        float length;
        const char* expected;
    };
    const Case cases[] = {
        {"all auto", {stop(9, R), stop(9, G), stop(9, B)}, css::StopPositions{none, none, none}, 200,
         "0 (1 0 0 1); 0.5 (0 1 0 1); 1 (0 0 1 1)"},
        {"no positions", {stop(-1, R), stop(2, G)}, std::nullopt, 200, "-1 (1 0 0 1); 2 (0 1 0 1)"},
        {"inner positions", {stop(0, R), stop(0, B)}, css::StopPositions{at(0.2f), at(0.8f)}, 200,
         "0 (1 0 0 1); 0.2 (1 0 0 1); 0.8 (0 0 1 1); 1 (0 0 1 1)"},
        {"before the line", {stop(0, R), stop(0, B)}, css::StopPositions{at(-0.5f), at(0.5f)}, 200,
         "0 (0.5 0 0.5 1); 0.5 (0 0 1 1); 1 (0 0 1 1)"},
        {"raised to non-decreasing", {stop(0, R), stop(0, B)}, css::StopPositions{at(0.6f), at(0.3f)}, 200,
         "0 (1 0 0 1); 0.6 (1 0 0 1); 0.6 (0 0 1 1); 1 (0 0 1 1)"},
        {"length positions", {stop(0, R), stop(0, B)}, css::StopPositions{at(0, 50), at(0.1f, 50)}, 200,
         "0 (1 0 0 1); 0.25 (1 0 0 1); 0.35 (0 0 1 1); 1 (0 0 1 1)"},
        {"auto runs", {stop(0, R), stop(0, G), stop(0, B), stop(0, G), stop(0, R)},
         css::StopPositions{at(0), none, none, none, at(1)}, 200,
         "0 (1 0 0 1); 0.25 (0 1 0 1); 0.5 (0 0 1 1); 0.75 (0 1 0 1); 1 (1 0 0 1)"},
        {"zero length", {stop(0.3f, R), stop(0.7f, B)}, css::StopPositions{at(0.2f), at(0.8f)}, 0,
         "0.3 (1 0 0 1); 0.7 (0 0 1 1)"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(text(normalize_gradient_stops(c.stops, c.positions, c.length)), c.expected) << c.name;
}

}  // namespace
}  // namespace qm::paint
