#include "css/value_border.h"

#include <gtest/gtest.h>

#include "css/value_length.h"
#include "css/value_shadow.h"
#include "css_test_lengths.h"

namespace qm::css {
namespace {

using namespace value_test;

using V = CssColorValue;
CssLength abs_pt(float v) { return CssLength::absolute(pt(v)); }

TEST(BorderWidth, Table) {
    struct Case {
        const char* text;
        std::optional<LengthOrRaw> want;
    } cases[] = {
        {"THICK", abs_pt(3.75f)},
        {"thin", abs_pt(0.75f)},
        {"-1px", std::nullopt},
        {"0", abs_pt(0)},
        {"revert-layer", std::nullopt},
        {"inherit", CssLength::keyword(CssLength::Kind::Inherit)},
        {"initial", abs_pt(2.25f)},
        {"calc(VAR(--w) * 2)", std::string("calc(var(--w) * 2)")},
        {"var(", std::string("var(")},
        {"-5%", std::nullopt},
        {"calc(10% - 20px)", CssLength::calc(CalcLength{pt(-15), 0.1f, 0, 0})},
        {"", std::nullopt},
        {"solid", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(parse_border_width_value(c.text), c.want) << c.text;
}

TEST(BorderSideShorthand, Table) {
    const V red{V::Opaque{{1, 0, 0}}};
    struct Case {
        const char* text;
        std::optional<BorderSideValue> want;
    } cases[] = {
        {"1px solid red", BorderSideValue{abs_pt(0.75f), 0, red}},
        {"red solid 1px", BorderSideValue{abs_pt(0.75f), 0, red}},
        {"dashed", BorderSideValue{abs_pt(2.25f), 2, V{V::CurrentColor{}}}},
        {"1px 2px", std::nullopt},
        {"red blue", std::nullopt},
        {"solid dashed", std::nullopt},
        // Which parts a var() stands for shows only after substitution.
        {"2px dotted var(--C)", std::nullopt},
        {"var(--w) solid red", std::nullopt},
        {"var(--w) solid var(--c)", std::nullopt},
        {"var(--all)", std::nullopt},
        {"solid calc(var(--w) * 2)", std::nullopt},
        {"inherit", BorderSideValue{CssLength::keyword(CssLength::Kind::Inherit), 8, V{V::Inherit{}}}},
        {"unset", BorderSideValue{abs_pt(2.25f), 8, V{V::Initial{}}}},
        {"revert-layer", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(parse_border_side_shorthand(c.text), c.want) << c.text;
}

TEST(BorderSides, PropertyNames) {
    using L = std::vector<std::uint8_t>;
    EXPECT_EQ(border_side_of_property("border-inline-start-width", "width"), L{5});
    EXPECT_FALSE(border_side_of_property("border-width", "color").has_value());
    EXPECT_EQ(border_side_of_property("border-block-width", "width"), (L{7, 8}));
    EXPECT_EQ(border_side_of_property("border-color", "color"), (L{1, 2, 3, 4}));
    EXPECT_EQ(border_side_of_property("border-bottom-style", "style"), L{3});
    EXPECT_FALSE(border_side_of_property("border-middle-style", "style").has_value());
    EXPECT_EQ(border_side_code("border-top"), 1);
    EXPECT_EQ(border_side_code("border-block-end-color"), 8);
    EXPECT_EQ(border_side_code("border-left-radius"), 0);
    EXPECT_EQ(border_side_code("Border-top"), 0);
}

TEST(TextShadow, Table) {
    auto current = [](CssLength x, CssLength y, CssLength blur = CssLength::absolute(Pt{})) {
        CssShadow s;
        s.offset_x = x;
        s.offset_y = y;
        s.blur = blur;
        s.color_raw = "currentcolor";
        return s;
    };
    auto colored = [](CssLength x, CssLength y, CssLength blur, canvas::Color c) {
        CssShadow s;
        s.offset_x = x;
        s.offset_y = y;
        s.blur = blur;
        s.color = c;
        return s;
    };
    using L = std::vector<CssShadow>;
    const CssLength px1 = abs_pt(0.75f), px2 = abs_pt(1.5f), px3 = abs_pt(2.25f);
    CssShadow var_shadow = current(px1, px1);
    var_shadow.color_raw = "var(--shadow)";
    struct Case {
        const char* text;
        std::optional<L> want;
    } cases[] = {
        {"NONE", L{}},
        {"", std::nullopt},
        {"1px 1px", L{current(px1, px1)}},
        {"red 1px 2px 3px", L{colored(px1, px2, px3, {1, 0, 0})}},
        {"1px red 2px 3px", L{colored(px1, px2, px3, {1, 0, 0})}},
        {"1px 1px 1px 1px", std::nullopt},
        {"1px", std::nullopt},
        {"inset 1px 1px", std::nullopt},
        {"1px 1px -2px", std::nullopt},
        {"-1px -1px 2px", L{current(abs_pt(-0.75f), abs_pt(-0.75f), px2)}},
        {"0 0", L{current(abs_pt(0), abs_pt(0))}},
        {"5 5", std::nullopt},
        {"10% 1px", std::nullopt},
        {"1em 1rem", L{current(CssLength::em(1), CssLength::rem(1))}},
        {"1ex 1px", std::nullopt},
        {"1vw 1px", std::nullopt},
        {"1px 1px red blue", std::nullopt},
        {"1px 1px var(--c) red", std::nullopt},
        {"1px 1px VAR(--Shadow)", L{var_shadow}},
        {"1px 1px red, 2px 2px blue", L{colored(px1, px1, abs_pt(0), {1, 0, 0}), colored(px2, px2, abs_pt(0), {0, 0, 1})}},
        {"1px 1px red,", L{colored(px1, px1, abs_pt(0), {1, 0, 0})}},
    };
    for (const auto& c : cases) EXPECT_EQ(parse_text_shadow_list(c.text), c.want) << c.text;
}

}  // namespace
}  // namespace qm::css
