#include "style/counter_styles.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "css/declarations.h"

namespace qm::style {
namespace {

using css::ListStyleKind;

std::optional<std::string> marker(ListStyleKind kind, std::uint32_t ordinal, bool ordered = true) {
    ComputedStyle s = root_computed_style(canvas::pt_from_milli(12000).value);
    s.list_style_type = kind;
    return format_counter_text(s, ordered, ordinal);
}

std::string representation(ListStyleKind kind, std::int32_t value) {
    return counter_representation(css::ListStyleType{kind, std::nullopt, std::nullopt}, value);
}

TEST(StoryCounterStyles, MarkerTexts) {
    struct Case {
        ListStyleKind kind;
        std::uint32_t ordinal;
        const char* expected;
    } cases[] = {
        {ListStyleKind::Decimal, 7, "7. "},
        {ListStyleKind::DecimalLeadingZero, 7, "07. "},
        {ListStyleKind::DecimalLeadingZero, 123, "123. "},
        {ListStyleKind::LowerRoman, 1994, "mcmxciv. "},
        {ListStyleKind::UpperRoman, 4000, "MMMCMXCIX. "},
        {ListStyleKind::LowerRoman, 0, "i. "},
        {ListStyleKind::LowerAlpha, 27, "aa. "},
        {ListStyleKind::LowerAlpha, 702, "zz. "},
        {ListStyleKind::UpperAlpha, 703, "AAA. "},
        {ListStyleKind::LowerGreek, 25, "αα. "},
        {ListStyleKind::ArabicIndic, 105, "١٠٥. "},
        {ListStyleKind::CjkDecimal, 2024, "二〇二四、"},
        {ListStyleKind::CjkDecimal, 0, "〇、"},
        {ListStyleKind::Hebrew, 15, "טו. "},
        {ListStyleKind::Hebrew, 800, "תת. "},
        {ListStyleKind::Hebrew, 10999, "י׳תתקצט. "},
        {ListStyleKind::Armenian, 1999, "ՌՋՂԹ. "},
        {ListStyleKind::Armenian, 10000, "10000. "},
        {ListStyleKind::Georgian, 10000, "ჵ. "},
        {ListStyleKind::JapaneseInformal, 1111, "千百十一、"},
        {ListStyleKind::JapaneseInformal, 20000, "二〇〇〇〇、"},
        {ListStyleKind::KoreanHangulFormal, 12, "일십이, "},
        {ListStyleKind::KoreanHanjaInformal, 12, "十二, "},
        {ListStyleKind::KoreanHanjaInformal, 10000, "一〇〇〇〇、"},
        {ListStyleKind::SimpChineseInformal, 10, "十、"},
        {ListStyleKind::SimpChineseInformal, 15, "十五、"},
        {ListStyleKind::SimpChineseInformal, 101, "一百零一、"},
        {ListStyleKind::SimpChineseInformal, 110, "一百一十、"},
        {ListStyleKind::SimpChineseInformal, 1001, "一千零一、"},
        {ListStyleKind::SimpChineseInformal, 12345, "一二三四五、"},
        {ListStyleKind::TradChineseFormal, 10, "壹拾、"},
        {ListStyleKind::EthiopicNumeric, 1, "\u1369/ "},
        {ListStyleKind::EthiopicNumeric, 100, "\u137B/ "},
        {ListStyleKind::EthiopicNumeric, 10000, "\u137C/ "},
        {ListStyleKind::EthiopicNumeric, 12345, "\u137C\u1373\u136B\u137B\u1375\u136D/ "},
        {ListStyleKind::CjkEarthlyBranch, 1, "子、"},
        {ListStyleKind::CjkEarthlyBranch, 13, "13. "},
        {ListStyleKind::CjkHeavenlyStem, 10, "癸、"},
        {ListStyleKind::Hiragana, 49, "ああ、"},
        {ListStyleKind::Auto, 3, "3. "},
        {ListStyleKind::Disc, 3, "\u2022 "},
        {ListStyleKind::CustomCounterStyleName, 5, "5. "},
    };
    for (const Case& c : cases) EXPECT_EQ(marker(c.kind, c.ordinal), c.expected) << int(c.kind) << " " << c.ordinal;
    EXPECT_EQ(marker(ListStyleKind::Auto, 3, false), "\u2022 ");
    EXPECT_EQ(marker(ListStyleKind::None, 3), std::nullopt);
    EXPECT_EQ(marker(ListStyleKind::CustomString, 3), std::nullopt);
    EXPECT_EQ(marker(ListStyleKind::AnonymousSymbols, 3), std::nullopt);
}

TEST(StoryCounterStyles, Representations) {
    struct Case {
        ListStyleKind kind;
        std::int32_t value;
        const char* expected;
    } cases[] = {
        {ListStyleKind::Auto, -5, "-5"},
        {ListStyleKind::DecimalLeadingZero, -7, "-07"},
        {ListStyleKind::DecimalLeadingZero, 7, "07"},
        {ListStyleKind::Disc, 4, "\u2022"},
        {ListStyleKind::None, 4, ""},
        {ListStyleKind::LowerRoman, 0, "0"},
        {ListStyleKind::LowerRoman, -3, "-3"},
        {ListStyleKind::SimpChineseInformal, 15, "十五"},
        {ListStyleKind::SimpChineseInformal, 12345, "一二三四五"},
        {ListStyleKind::CjkEarthlyBranch, 13, "13"},
        {ListStyleKind::CjkDecimal, 5, "五"},
        {ListStyleKind::ArabicIndic, 0, "0"},
        {ListStyleKind::Decimal, std::numeric_limits<std::int32_t>::min(), "-2147483648"},
    };
    for (const Case& c : cases) EXPECT_EQ(representation(c.kind, c.value), c.expected) << int(c.kind) << " " << c.value;
    EXPECT_EQ(counter_representation(css::ListStyleType{ListStyleKind::CustomString, "*", std::nullopt}, 3), "*");
}

TEST(StoryCounterStyles, CustomSystems) {
    css::AnonymousListStyleSymbols symbolic;
    symbolic.symbols = {"*", "+"};
    std::string seen;
    for (std::int32_t v = 1; v <= 4; ++v) seen += custom_counter_style_text(symbolic, v, false) + "|";
    EXPECT_EQ(seen, "*|+|**|++|");
    EXPECT_EQ(custom_counter_style_text(symbolic, -1, true), "-* ");

    css::AnonymousListStyleSymbols numeric;
    numeric.system = css::CounterSystem::Numeric;
    numeric.symbols = {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"};
    numeric.pad_width = 3;
    numeric.pad_symbol = "0";
    EXPECT_EQ(custom_counter_style_text(numeric, 7, false), "007");
    EXPECT_EQ(custom_counter_style_text(numeric, std::numeric_limits<std::int32_t>::min(), false), "-2147483648");

    css::AnonymousListStyleSymbols cyclic;
    cyclic.system = css::CounterSystem::Cyclic;
    cyclic.symbols = {"a", "b", "c"};
    EXPECT_EQ(custom_counter_style_text(cyclic, 4, false), "a");
    EXPECT_EQ(custom_counter_style_text(cyclic, 0, false), "a");

    css::AnonymousListStyleSymbols fixed;
    fixed.system = css::CounterSystem::Fixed;
    fixed.symbols = {"x", "y"};
    fixed.fixed_start = 5;
    EXPECT_EQ(custom_counter_style_text(fixed, 6, false), "y");
    EXPECT_EQ(custom_counter_style_text(fixed, 7, false), "7");

    css::AnonymousListStyleSymbols alphabetic;
    alphabetic.system = css::CounterSystem::Alphabetic;
    alphabetic.symbols = {"a", "b"};
    EXPECT_EQ(custom_counter_style_text(alphabetic, 3, false), "aa");
    EXPECT_EQ(custom_counter_style_text(alphabetic, 0, false), "0");
}


// The styles of @counter-style rules given as (name, descriptors), resolved against each other.
CounterStyleMap resolved_styles(const std::vector<std::pair<std::string, std::string>>& rules) {
    css::CounterStyleRuleMap map;
    for (const auto& [name, block] : rules)
        css::compile_counter_style(name, css::parse_declaration_block(block).value(), map);
    return resolve_counter_styles(map);
}

TEST(StoryCounterStyles, AuthorDefinedStyles) {
    const CounterStyleMap styles = resolved_styles({
        {"roman-paren", "system: extends upper-roman; suffix: ') '"},
        {"roman-short", "system: extends roman-paren; range: 1 3; prefix: '<'"},
        {"kanji", "system: extends cjk-decimal"},
        {"bullet-dash", "system: extends disc"},
        {"pages", "system: extends decimal; pad: 3 '0'; negative: '(' ')'"},
        {"loop-a", "system: extends loop-b; suffix: 'A'"},
        {"loop-b", "system: extends loop-a; prefix: 'B'"},
        {"unknown-base", "system: extends no-such-style; suffix: '!'"},
        {"roman", "system: additive; additive-symbols: 10 X, 9 IX, 5 V, 4 IV, 1 I; negative: '~'"},
        {"fives", "system: additive; additive-symbols: 5 V; fallback: roman"},
        {"zero", "system: additive; additive-symbols: 1 I, 0 N"},
        {"one-or-two", "system: fixed; symbols: a b; fallback: fives"},
        {"ring-1", "system: fixed; symbols: x; fallback: ring-2"},
        {"ring-2", "system: fixed 2; symbols: y; fallback: ring-1"},
        {"to-greek", "system: cyclic; symbols: c; range: 5 infinite; fallback: lower-greek"},
        {"stars", "system: symbolic; symbols: '*'"},
        {"wide", "system: extends decimal; pad: 4000000000 '0'"},
        {"tally", "system: additive; additive-symbols: 1 '|'"},
        {"mid", "system: numeric; symbols: '0' '1'; range: -2 -1, 4 6; speak-as: numbers"},
        {"decimal", "system: cyclic; symbols: z"},  // decimal cannot be redefined
    });
    EXPECT_FALSE(styles.contains("decimal"));
    const struct Case {
        std::string name;
        std::int32_t value;
        bool with_affixes;
        std::string expected;
    } cases[] = {
        {"roman-paren", 4, true, "IV) "},
        {"roman-paren", 0, true, "0) "},     // outside roman numerals: decimal, with the style's affixes
        {"roman-paren", -3, false, "-3"},
        {"roman-short", 3, true, "<III) "},  // affixes and system come from the extended style
        {"roman-short", 4, true, "<4) "},
        {"kanji", 12, true, "一二、"},
        {"bullet-dash", 3, true, "\u2022 "},
        {"pages", 7, false, "007"},
        {"pages", -7, false, "(007)"},
        {"loop-a", 5, true, "5A"},  // a cycle of extends extends decimal, each with its own descriptors
        {"loop-b", 5, true, "B5. "},
        {"unknown-base", 5, true, "5!"},
        {"roman", 14, false, "XIV"},
        {"roman", 0, false, "0"},  // no symbol of weight 0
        {"roman", -14, false, "-14"},  // outside the additive range: decimal's sign, not its own
        {"zero", 0, false, "N"},
        {"zero", 3, false, "III"},
        {"fives", 10, false, "VV"},
        {"fives", 7, false, "VII"},  // no sum of fives: its fallback
        {"one-or-two", 2, false, "b"},
        {"one-or-two", 7, false, "VII"},  // fixed, then fives, then roman
        {"one-or-two", 1234567, false, "1234567"},  // too long for any of them: decimal
        {"ring-1", 2, false, "y"},
        {"ring-2", 1, false, "x"},
        {"ring-1", 3, false, "3"},  // the chain loops back: decimal
        {"to-greek", 5, false, "c"},
        {"to-greek", 2, false, "β"},
        {"to-greek", 0, false, "0"},
        {"stars", 3, false, "***"},
        {"stars", 2147483647, false, "2147483647"},
        {"tally", 60, false, std::string(60, '|')},
        {"tally", 61, false, "61"},
        {"mid", -2, false, "-10"},
        {"mid", 5, false, "101"},
        {"mid", 3, false, "3"},
        {"mid", 7, false, "7"},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(styles.contains(c.name)) << c.name;
        EXPECT_EQ(custom_counter_style_text(*styles.at(c.name), c.value, c.with_affixes), c.expected)
            << c.name << " " << c.value;
    }
    EXPECT_EQ(custom_counter_style_text(*styles.at("wide"), 5, false), std::string(59, '0') + "5");
}

TEST(StoryCounterStyles, LongChains) {
    std::vector<std::pair<std::string, std::string>> rules;
    for (int i = 2; i < 400; ++i)
        rules.emplace_back("s" + std::to_string(i), "system: fixed " + std::to_string(i) +
                                                        "; symbols: x; fallback: s" + std::to_string(i + 1));
    // Deep enough to overflow a stack walked by recursion.
    rules.emplace_back("e0", "system: extends lower-alpha; prefix: '<'");
    for (int i = 1; i < 20000; ++i)
        rules.emplace_back("e" + std::to_string(i), "system: extends e" + std::to_string(i - 1));
    rules.emplace_back("self", "system: extends self; suffix: '!'");
    const CounterStyleMap styles = resolved_styles(rules);
    EXPECT_EQ(custom_counter_style_text(*styles.at("s2"), 10, false), "x");
    EXPECT_EQ(custom_counter_style_text(*styles.at("s2"), 300, false), "300");  // the chain stops: decimal
    EXPECT_EQ(custom_counter_style_text(*styles.at("e19999"), 3, true), "<c. ");
    EXPECT_EQ(custom_counter_style_text(*styles.at("self"), 3, true), "3!");
}

}  // namespace
}  // namespace qm::style
