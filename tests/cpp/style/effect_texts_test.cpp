#include "style/effect_texts.h"

#include <gtest/gtest.h>

#include <string>

#include "css/value_filter.h"
#include "css/value_shape.h"
#include "css/value_transform.h"

namespace qm::style {
namespace {

TEST(StyleEffectTexts, TransformLists) {
    const struct Case {
        std::string value;
        std::string text;
    } cases[] = {
        {"none", "none"},
        {"translate(10pt, 20pt)", "translate(10.000pt, 20.000pt)"},
        {"rotate(90deg)", "rotate(1.570796rad)"},
        {"matrix(1, 0, 0, 1, 10, 20)", "matrix(1.000000, 0.000000, 0.000000, 1.000000, 7.500pt, 15.000pt)"},
        {"scale(2) skew(0.5rad, 0rad)", "scale(2.000000, 2.000000) skew(0.500000rad, 0.000000rad)"},
        {"perspective(100pt) scale3d(1, 2, 3)", "perspective(100.000pt) scale3d(1.000000, 2.000000, 3.000000)"},
    };
    for (const Case& c : cases) {
        const auto list = css::parse_transform_list(c.value);
        ASSERT_TRUE(list) << c.value;
        EXPECT_EQ(transform_list_text(*list), c.text) << c.value;
    }
}

TEST(StyleEffectTexts, FilterChains) {
    const struct Case {
        std::string value;
        std::string text;
    } cases[] = {
        {"brightness(1) contrast(1)", "none"},
        {"brightness(0.5)", "brightness(0.500)"},
        {"sepia(1) blur(2pt)", "blur(2.000pt) sepia(1.000)"},
        {"hue-rotate(90deg)", "hue-rotate(90.000deg)"},
        {"drop-shadow(1pt 2pt 3pt rgba(0, 0, 0, 0.5))", "drop-shadow(1.000pt 2.000pt 3.000pt rgba(0,0,0,0.500))"},
        {"opacity(0.25) saturate(2) invert(1)", "invert(1.000) opacity(0.250) saturate(2.000)"},
    };
    for (const Case& c : cases) {
        const auto chain = css::parse_filter_list(c.value, canvas::pt_from_milli(12000).value, canvas::pt_from_milli(12000).value);
        ASSERT_TRUE(chain) << c.value;
        EXPECT_EQ(filter_chain_text(*chain), c.text) << c.value;
    }
}

TEST(StyleEffectTexts, Shapes) {
    const struct Case {
        std::string value;
        std::string text;
    } cases[] = {
        {"circle(50% at 50% 50%)", "circle(50.000% at 50.000% 50.000%)"},
        {"circle(closest-side)", "circle(closest-side at 50.000% 50.000%)"},
        {"inset(10pt round 4pt)", "inset(10.000pt 10.000pt 10.000pt 10.000pt round 4.000pt)"},
        {"polygon(evenodd, 0 0, 10pt 0, 0 10pt)", "polygon(evenodd, 0.000pt 0.000pt, 10.000pt 0.000pt, 0.000pt 10.000pt)"},
        {"polygon(nonzero, 0 0, 1pt 0, 0 1pt)", "polygon(nonzero, 0.000pt 0.000pt, 1.000pt 0.000pt, 0.000pt 1.000pt)"},
        {"polygon(0 0, 1pt 0, 0 1pt)", "polygon(0.000pt 0.000pt, 1.000pt 0.000pt, 0.000pt 1.000pt)"},
        {"path('M0 0 L10 10')", "path(\"M0 0 L10 10\")"},
        {"shape(from 0 0, line to 10pt 10pt, close)", "shape(from 0.000pt 0.000pt, line to 10.000pt 10.000pt, close)"},
        {"shape(from 0 0, arc to 10pt 0 of 5pt rotate 0.0004deg)", "shape(from 0.000pt 0.000pt, arc to 10.000pt 0.000pt of 5.000pt)"},
        {"shape(from 0 0, curve by 1pt 1pt with 2pt 2pt from origin)",
         "shape(from 0.000pt 0.000pt, curve by 1.000pt 1.000pt with 2.000pt 2.000pt from origin)"},
    };
    for (const Case& c : cases) {
        const auto value = css::parse_basic_shape(c.value);
        ASSERT_TRUE(value && value->shape) << c.value;
        EXPECT_EQ(basic_shape_text(*value->shape), c.text) << c.value;
    }
    EXPECT_EQ(escape_css_string("a\"b\\c\nd\re\tf"), "a\\\"b\\\\c\\a d\\d e\\9 f");
    css::InsetShape inset;
    inset.insets.fill(CssLength::absolute(canvas::pt_from_milli(1000)));
    EXPECT_EQ(inset_shape_text(inset), "1.000pt 1.000pt 1.000pt 1.000pt");
}

}  // namespace
}  // namespace qm::style
