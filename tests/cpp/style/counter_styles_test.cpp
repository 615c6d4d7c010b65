#include "style/counter_styles.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace qm::style
