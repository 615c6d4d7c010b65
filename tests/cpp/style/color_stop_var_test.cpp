#include "style/color_stop_var.h"
#include "style_test_util.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace qm::style {
namespace {

using css::CssColor;

using testing::points;

// An element at 10 pt under a 16 pt root, coloured (0.2, 0.4, 0.6), with a few custom properties.
ComputedStyle styled_element() {
    ComputedStyle s = root_computed_style(points(16));
    s.font_size = points(10);
    s.color = Color{0.2f, 0.4f, 0.6f};
    s.set_custom_property("--brand", "rgba(255, 0, 0, 0.5)");
    s.set_custom_property("--gap", "12px");
    s.set_custom_property("--double", "calc(var(--gap) * 2)");
    s.set_custom_property("--a", "var(--b)");
    s.set_custom_property("--b", "var(--a)");
    return s;
}

GradientStopPosition at_fraction(float f) { return GradientStopPosition{Pt{}, f}; }
GradientStopPosition at_milli(std::int64_t milli) { return GradientStopPosition{canvas::pt_from_milli(milli), 0.0f}; }

constexpr CssColor kRedColor{1.0f, 0.0f, 0.0f, 1.0f};

TEST(ColorStopVar, ColourThenUpToTwoPositions) {
    using Stops = std::vector<ResolvedColorStop>;
    struct Case {
        const char* text;
        std::optional<Stops> expected;
    };
    const Case cases[] = {
        {"red", Stops{{kRedColor, std::nullopt}}},
        {"  RED  ", Stops{{kRedColor, std::nullopt}}},
        {"CurrentColor 10%", Stops{{CssColor{0.2f, 0.4f, 0.6f, 1.0f}, at_fraction(0.1f)}}},
        {"red 10% 20%", Stops{{kRedColor, at_fraction(0.1f)}, {kRedColor, at_fraction(0.2f)}}},
        {"red 10% 20% 30%", std::nullopt},
        {"", std::nullopt},
        {"   ", std::nullopt},
        // The custom colour keeps its alpha; it is flattened where the gradient is painted.
        {"var(--brand) 0", Stops{{CssColor{1.0f, 0.0f, 0.0f, 0.5f}, at_milli(0)}}},
        {"rgb(var(--missing, 0) 0 255) 1pt", Stops{{CssColor{0.0f, 0.0f, 1.0f, 1.0f}, at_milli(1000)}}},
        // Font-relative positions take the element's font size and the root font size.
        {"red 2em 1rem", Stops{{kRedColor, at_milli(20000)}, {kRedColor, at_milli(16000)}}},
        {"red calc(10% + 2pt)", Stops{{kRedColor, GradientStopPosition{canvas::pt_from_milli(2000), 0.1f}}}},
        // Positions through var(): a typed length, and one whose text holds var() itself.
        {"red var(--gap)", Stops{{kRedColor, at_milli(9000)}}},
        {"red var(--double)", Stops{{kRedColor, at_milli(18000)}}},
        {"red var(--missing, 5%)", Stops{{kRedColor, at_fraction(0.05f)}}},
        {"red var(--missing)", std::nullopt},
        {"red var(--a)", std::nullopt},  // a cycle ends with no value
        {"red 10% nonsense", std::nullopt},
        {"red auto", std::nullopt},
        {"notacolour 10%", std::nullopt},
        {"var(--gap) 10%", std::nullopt},  // a length is no colour
    };
    const ComputedStyle s = styled_element();
    for (const Case& c : cases) {
        EXPECT_EQ(parse_color_stop_var(s, c.text), c.expected) << c.text;
    }
}

TEST(ColorStopVar, PositionsAloneGiveOneStopEach) {
    const ComputedStyle s = styled_element();
    const std::vector<std::string> none;
    EXPECT_EQ(resolve_color_stop_positions(none, s, kRedColor), std::vector<ResolvedColorStop>{});

    const std::vector<std::string> two = {"25%", "var(--gap)"};
    EXPECT_EQ(resolve_color_stop_positions(two, s, kRedColor),
              (std::vector<ResolvedColorStop>{{kRedColor, at_fraction(0.25f)}, {kRedColor, at_milli(9000)}}));

    // A bad part anywhere fails the whole list, even after good ones.
    const std::vector<std::string> bad = {"25%", "var(--nothing)"};
    EXPECT_EQ(resolve_color_stop_positions(bad, s, kRedColor), std::nullopt);
}

}  // namespace
}  // namespace qm::style
