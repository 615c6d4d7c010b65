#include "css/value_text.h"

#include <gtest/gtest.h>

#include "css/value_length.h"
#include "css/value_list_style.h"

namespace qm::css {
namespace {

using ListKind = ListStyleKind;

TEST(ListStyle, Types) {
    struct Case {
        const char* text;
        std::optional<ListStyleType> want;
    } cases[] = {
        {"DISC", ListStyleType{ListKind::Disc, std::nullopt, std::nullopt}},
        // A kind's second name is kept, for a rule that redefines that name alone.
        {"Lower-Latin", ListStyleType{ListKind::LowerAlpha, "lower-latin", std::nullopt}},
        {"lower-alpha", ListStyleType{ListKind::LowerAlpha, std::nullopt, std::nullopt}},
        {"khmer", ListStyleType{ListKind::Cambodian, "khmer", std::nullopt}},
        {"cambodian", ListStyleType{ListKind::Cambodian, std::nullopt, std::nullopt}},
        {"cjk-ideographic", ListStyleType{ListKind::TradChineseInformal, "cjk-ideographic", std::nullopt}},
        {"upper-armenian", ListStyleType{ListKind::Armenian, "upper-armenian", std::nullopt}},
        {"none", ListStyleType{ListKind::None, std::nullopt, std::nullopt}},
        {"my-style", ListStyleType{ListKind::CustomCounterStyleName, "my-style", std::nullopt}},
        {"My-Style", ListStyleType{ListKind::CustomCounterStyleName, "My-Style", std::nullopt}},
        {"inherit", std::nullopt},
        {"revert-layer", std::nullopt},
        {"'-'", ListStyleType{ListKind::CustomString, "-", std::nullopt}},
        {"disc square", std::nullopt},
        {"", std::nullopt},
        {"counter(x)", std::nullopt},
        {"12", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(parse_list_style_type(c.text), c.want) << c.text;
}

TEST(ListStyle, Symbols) {
    auto anonymous = parse_list_style_type("symbols('*' '+')");
    ASSERT_TRUE(anonymous);
    EXPECT_EQ(anonymous->kind, ListKind::AnonymousSymbols);
    ASSERT_TRUE(anonymous->symbols);
    const AnonymousListStyleSymbols& definition = **anonymous->symbols;
    EXPECT_EQ(definition.system, CounterSystem::Symbolic);
    EXPECT_EQ(definition.symbols, (std::vector<std::string>{"*", "+"}));
    EXPECT_EQ(definition.suffix, " ");
    EXPECT_EQ(definition.negative_prefix, "-");
    EXPECT_EQ(definition.pad_symbol, "0");
    EXPECT_EQ(definition.fixed_start, 1);
    EXPECT_EQ(parse_list_style_type("SYMBOLS('*')").has_value(), true);

    EXPECT_EQ(parse_symbols_function("cyclic '*'")->system, CounterSystem::Cyclic);
    EXPECT_FALSE(parse_symbols_function("numeric '0'").has_value());
    EXPECT_TRUE(parse_symbols_function("numeric '0' '1'").has_value());
    for (const char* bad : {"", "cyclic", "foo '*'", "'*' 2"}) EXPECT_FALSE(parse_symbols_function(bad).has_value()) << bad;

    EXPECT_EQ(parse_counter_style_argument("  upper-roman "), (ListStyleType{ListKind::UpperRoman, std::nullopt, std::nullopt}));
    EXPECT_FALSE(parse_counter_style_argument("   ").has_value());
}

TEST(CompositeText, DecorationAndPosition) {
    EXPECT_EQ(parse_text_decoration_line("underline blink"), (TextDecorationLine{true, false, false}));
    EXPECT_FALSE(parse_text_decoration_line("blink").has_value());
    EXPECT_EQ(parse_text_decoration_line("underline none"), TextDecorationLine{});
    EXPECT_EQ(parse_text_decoration_line("OVERLINE line-through"), (TextDecorationLine{false, true, true}));
    EXPECT_FALSE(parse_text_decoration_line("").has_value());

    EXPECT_EQ(parse_text_decoration_thickness("hairline"),
              DecorationThickness{CssLength::absolute(canvas::pt_from_f32(0.5f))});
    EXPECT_EQ(parse_text_decoration_thickness("from-font"), DecorationThickness{FromFontKeyword{}});
    EXPECT_FALSE(parse_text_decoration_thickness("-1px").has_value());
    EXPECT_FALSE(parse_text_decoration_thickness("inherit").has_value());
    EXPECT_FALSE(parse_text_decoration_thickness("2ex").has_value());

    EXPECT_EQ(parse_text_underline_position("under left"), (TextUnderlinePosition{2, 0}));
    EXPECT_EQ(parse_text_underline_position("AUTO"), (TextUnderlinePosition{0, 2}));
    for (const char* bad : {"left right", "under from-font", "auto under", "", "sideways"})
        EXPECT_FALSE(parse_text_underline_position(bad).has_value()) << bad;
}

TEST(CompositeText, VerticalAlignAndWrapping) {
    using VK = VerticalAlignKeyword;
    EXPECT_EQ(parse_vertical_align("MIDDLE"), VerticalAlignValue{VK::Middle});
    EXPECT_EQ(parse_vertical_align("-2px"), VerticalAlignValue{CssLength::absolute(canvas::pt_from_f32(-1.5f))});
    EXPECT_EQ(parse_vertical_align("unset"), VerticalAlignValue{VK::Baseline});
    EXPECT_FALSE(parse_vertical_align("revert-layer").has_value());
    EXPECT_FALSE(parse_vertical_align("inherit").has_value());
    EXPECT_FALSE(parse_vertical_align("3").has_value());

    using P = std::pair<std::uint8_t, std::uint8_t>;
    EXPECT_EQ(parse_text_wrap_shorthand("balance nowrap"), (P{1, 1}));
    EXPECT_EQ(parse_text_wrap_shorthand("wrap wrap").first, 2);
    EXPECT_EQ(parse_text_wrap_shorthand("pretty"), (P{0, 3}));
    EXPECT_EQ(parse_text_wrap_shorthand("var(--w)").first, 2);

    EXPECT_EQ(parse_white_space_value("nowrap"), (P{2, 1}));
    EXPECT_EQ(parse_white_space_value("preserve nowrap"), (P{1, 1}));
    EXPECT_EQ(parse_white_space_value("break-spaces nowrap"), (P{4, 1}));
    EXPECT_EQ(parse_white_space_value("pre wrap").second, 2);
    EXPECT_EQ(parse_white_space_value("PRE-LINE"), (P{5, 0}));
    EXPECT_EQ(parse_white_space_value("preserve"), (P{3, 0}));
}

TEST(StringArguments, Table) {
    auto q = parse_quoted_string_prefix("  'say \"hi\"' rest");
    ASSERT_TRUE(q);
    EXPECT_EQ(q->content, "say \"hi\"");
    EXPECT_EQ(q->rest, " rest");
    EXPECT_EQ(parse_quoted_string_prefix("'it\\'s'")->content, "it's");
    EXPECT_EQ(parse_quoted_string_prefix("'\\41'")->content, "41");
    EXPECT_FALSE(parse_quoted_string_prefix("'open").has_value());
    EXPECT_FALSE(parse_quoted_string_prefix("x'a'").has_value());

    EXPECT_EQ(parse_hyphenate_character("AUTO"), HyphenateCharacter{AutoKeyword{}});
    EXPECT_EQ(parse_hyphenate_character("'-'  "), HyphenateCharacter{std::string("-")});
    EXPECT_EQ(parse_hyphenate_character("''"), HyphenateCharacter{std::string()});
    EXPECT_FALSE(parse_hyphenate_character("'-' x").has_value());
    EXPECT_FALSE(parse_hyphenate_character("dash").has_value());

    EXPECT_EQ(parse_url_argument(" 'img/a b.png' "), "img/a b.png");
    EXPECT_EQ(parse_url_argument("img/a.png"), "img/a.png");
    EXPECT_FALSE(parse_url_argument("img/a b.png").has_value());
    EXPECT_FALSE(parse_url_argument("").has_value());

    EXPECT_EQ(parse_attr_argument("DATA-Title"), "data-title");
    EXPECT_FALSE(parse_attr_argument("'x'").has_value());
}

}  // namespace
}  // namespace qm::css
