#include "style/value_texts.h"

#include <gtest/gtest.h>

#include <string>

#include "base/decimal_text.h"
#include "css/value_length.h"
#include "style_test_util.h"

namespace qm::style {
namespace {

using testing::milli;
using testing::pt;

TEST(StyleValueTexts, FixedDecimals) {
    const struct Case {
        float value;
        int digits;
        std::string text;
    } cases[] = {
        {12.0f, 3, "12.000"},  {-0.0001f, 3, "-0.000"}, {0.125f, 2, "0.12"},   {0.375f, 2, "0.38"},
        {127.5f, 0, "128"},    {126.5f, 0, "126"},      {1.5707964f, 6, "1.570796"}, {-0.0f, 3, "-0.000"},
    };
    for (const Case& c : cases) EXPECT_EQ(format_fixed_f32(c.value, c.digits), c.text) << c.value;
}

TEST(StyleValueTexts, Lengths) {
    const std::string no_font_units = " + 0.000ex + 0.000ch + 0.000cap + 0.000lh + 0.000rlh";
    css::FontRelativeLength font_relative{css::CalcLength{milli(1000), 0.0f, 0.0f, 0.0f}, 2.0f, 0.0f, 0.0f, 1.5f, 0.0f};
    const struct Case {
        CssLength length;
        std::string text;
    } cases[] = {
        {CssLength{}, "auto"},
        {CssLength::keyword(CssLength::Kind::MinContent), "min-content"},
        {pt(12000), "12.000pt"},
        {CssLength::percent(0.5f), "50.000%"},
        {CssLength::em(1.5f), "1.500em"},
        {CssLength::rem(-2.0f), "-2.000rem"},
        {CssLength::calc(css::CalcLength{milli(10000), 0.5f, 0.0f, 0.0f}), "calc(10.000pt + 50.000% + 0.000em + 0.000rem)"},
        {CssLength::font_relative(font_relative),
         "calc(1.000pt + 0.000% + 0.000em + 0.000rem + 2.000ex + 0.000ch + 0.000cap + 1.500lh + 0.000rlh)"},
        {CssLength::keyword(CssLength::Kind::Inherit), "inherit"},
        {*css::parse_css_length("calc(2pt - max(1em, min(10%, 2rem)))"),
         "calc(2.000pt + 0.000% + 0.000em + 0.000rem" + no_font_units + " + -1.000 * max(calc(0.000pt + 0.000% + 1.000em + 0.000rem" +
             no_font_units + "), calc(0.000pt + 0.000% + 0.000em + 0.000rem" + no_font_units +
             " + 1.000 * min(calc(0.000pt + 10.000% + 0.000em + 0.000rem" + no_font_units +
             "), calc(0.000pt + 0.000% + 0.000em + 2.000rem" + no_font_units + ")))))"},
        {*css::parse_css_length("min(1em, 2ex)"),
         "calc(0.000pt + 0.000% + 0.000em + 0.000rem" + no_font_units + " + 1.000 * min(calc(0.000pt + 0.000% + 1.000em + 0.000rem" +
             no_font_units + "), calc(0.000pt + 0.000% + 0.000em + 0.000rem + 2.000ex + 0.000ch + 0.000cap + 0.000lh + 0.000rlh)))"},
    };
    for (const Case& c : cases) EXPECT_EQ(css_length_text(c.length), c.text) << c.text;
}

TEST(StyleValueTexts, FourLengthsAndRadii) {
    const CssLength a = pt(1000), b = pt(2000), c = pt(3000), d = pt(4000);
    const struct Case {
        std::array<CssLength, 4> lengths;
        std::string shortened;
    } cases[] = {
        {{a, a, a, a}, "1.000pt"},
        {{a, b, a, b}, "1.000pt 2.000pt"},
        {{a, b, c, b}, "1.000pt 2.000pt 3.000pt"},
        {{a, b, c, d}, "1.000pt 2.000pt 3.000pt 4.000pt"},
    };
    for (const Case& x : cases) {
        EXPECT_EQ(shortened_four_lengths_text(x.lengths), x.shortened);
        EXPECT_EQ(four_lengths_text(x.lengths).size(), std::string("1.000pt 2.000pt 3.000pt 4.000pt").size());
    }
    EXPECT_EQ(corner_radii_text({d, d, d, d}, {d, d, d, d}), "4.000pt");
    EXPECT_EQ(corner_radii_text({d, d, d, d}, {d, d, a, d}), "4.000pt / 4.000pt 4.000pt 1.000pt");
    // A NaN percentage equals nothing, itself included.
    const CssLength nan = CssLength::percent(std::nanf(""));
    EXPECT_EQ(shortened_four_lengths_text({nan, nan, nan, nan}), "nan% nan% nan% nan%");
}

TEST(StyleValueTexts, PositionComponents) {
    using Kind = PositionComponent::Kind;
    const struct Case {
        PositionComponent component;
        std::string text;
    } cases[] = {
        {{Kind::Start, pt(0)}, "left"},
        {{Kind::Start, pt(10000)}, "10.000pt"},
        {{Kind::End, pt(10000)}, "right 10.000pt"},
        {{Kind::End, pt(0)}, "right"},
        {{Kind::Center, pt(5000)}, "center"},
        {{Kind::Start, CssLength::percent(0.0f)}, "0.000%"},
    };
    for (const Case& c : cases) EXPECT_EQ(position_component_text(c.component, "left", "right"), c.text) << c.text;
}

TEST(StyleValueTexts, Colors) {
    EXPECT_EQ(hex_color_text(Color{1.2f, -0.1f, 0.5f}), "#ff0080");
    EXPECT_EQ(hex_color_text(Color{std::nanf(""), 0.0f, 1.0f}), "#0000ff");
    EXPECT_EQ(shadow_rgba_text(Color{1.0f, 0.0f, 0.0f}, 0.5f), "rgba(255, 0, 0, 0.500)");
    EXPECT_EQ(shadow_rgba_text(Color{0.5f, 0.0f, 0.0f}, -1.0f), "rgba(128, 0, 0, 0.000)");
    EXPECT_EQ(drop_shadow_rgba_text(Color{0.0f, 0.0f, 0.0f}, 0.5f), "rgba(0,0,0,0.500)");
    EXPECT_EQ(drop_shadow_rgba_text(Color{0.0f, 0.0f, 0.0f}, 7.0f), "rgba(0,0,0,1.000)");
    EXPECT_EQ(json_string_or_null(std::nullopt), "null");
    EXPECT_EQ(json_string_or_null(std::string_view("a\"b\\c\x01")), "\"a\\\"b\\\\c\\u0001\"");
}

}  // namespace
}  // namespace qm::style
