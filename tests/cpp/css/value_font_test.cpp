#include "css/value_font.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "css/value_length.h"
#include "css_test_lengths.h"

namespace qm::css {
namespace {

using namespace value_test;

using FS = FontSizeValue;
using LH = LineHeightValue;

FontFamilyValue families(std::vector<std::string> names) {
    std::vector<SharedString> out;
    for (auto& n : names) out.emplace_back(std::move(n));
    return FontFamilyValue{std::move(out)};
}

TEST(FontSize, Table) {
    LengthSum rem2;
    rem2.rem = 2;
    LengthSum vw10;
    vw10.vw = 0.1f;
    LengthSum neg;
    neg.abs = -3.75f;
    FontRelativeLength ex2;
    ex2.ex = 2;
    struct Case {
        const char* text;
        std::optional<FS> want;
    } cases[] = {
        {"-5px", std::nullopt},
        {"calc(-5px)", FS{linear_length_from_calc_sum(neg)}},
        {"0", FS{Pt{}}},
        {"+0", FS{Pt{}}},
        {"0px", FS{Pt{}}},
        {"5", std::nullopt},
        {"50%", FS{FS::ParentScale{I32F32{std::int64_t{1} << 31}}}},
        {"2em", FS{FS::ParentScale{I32F32{std::int64_t{2} << 32}}}},
        {"2rem", FS{linear_length_from_calc_sum(rem2)}},
        {"2ex", FS{ex2}},
        {"10vw", FS{linear_length_from_calc_sum(vw10)}},
        {"LARGE", FS{pt(13.5f)}},
        {"xxx-large", FS{pt(30)}},
        {"Larger", FS{FS::ParentScale{I32F32{0x1'3333'3400LL}}}},
        {"smaller", FS{FS::ParentScale{I32F32{0x0'CCCC'CD00LL}}}},
        {"12pt", FS{pt(12)}},
        {"revert-layer", FS{FS::Inherit{}}},
        {"initial", FS{FS::Initial{}}},
        {"", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(parse_font_size(c.text), c.want) << c.text;
    EXPECT_FALSE(parse_shorthand_font_size("0").has_value());
    EXPECT_EQ(parse_shorthand_font_size("12PX"), (FS{pt(9)}));
}

// min(), max() and clamp() resolve against the parent's size (percentages and em) and the root's
// (rem), as the same values do in other length properties.
TEST(FontSize, MathFunctions) {
    const FontRelativeRefs refs{};
    const struct Case {
        const char* text;
        std::optional<Pt> want;  // with a 20 pt parent and a 10 pt root; nothing: no size
    } cases[] = {
        {"min(30pt, 25pt)", pt(25)},
        {"MAX(1em, 12pt)", pt(20)},
        {"max(150%, 12pt)", pt(30)},
        {"clamp(12pt, 3em, 40pt)", pt(40)},
        {"clamp(12pt, 0.5em, 40pt)", pt(12)},
        {"calc(min(1em, 15pt) * 2)", pt(30)},
        {"min(2em, 3rem)", pt(30)},
        {"clamp(0.5rem, 0.4rem + 1em, 2rem)", pt(20)},
        {"clamp(0.5rem, 0.4rem + 10%, 2rem)", pt(6)},
        {"calc(1rem + max(0pt, 50% - 1rem))", pt(10)},
        {"max(-5pt, -3pt)", std::nullopt},  // parsed, but a negative size is no size
        {"min(12, 14)", std::nullopt},
        {"min(1em, 2s)", std::nullopt},
    };
    for (const auto& c : cases) {
        const auto parsed = parse_font_size(c.text);
        const auto size = parsed ? resolve_style_length(*parsed, pt(20), pt(10), pt(800), pt(600), refs) : std::nullopt;
        EXPECT_EQ(size, c.want) << c.text;
    }
    EXPECT_EQ(parse_shorthand_font_size("MIN(10PT, 1EM)"), parse_font_size("min(10pt, 1em)"));
}

// A line height with min(), max() or clamp() resolves against the element's own font size.
TEST(LineHeight, MathFunctions) {
    const struct Case {
        const char* text;
        std::optional<Pt> want;  // with a 20 pt font size; nothing: no line height
    } cases[] = {
        {"min(30pt, 25pt)", pt(25)},
        {"max(1.5em, 12pt)", pt(30)},
        {"clamp(12pt, 120%, 40pt)", pt(24)},
        {"min(2em, 1em + 15pt)", pt(35)},
        {"max(1em, 150%) - 5pt", pt(25)},
        {"min(1em, 2s)", std::nullopt},
        {"min(12pt, 1.5)", std::nullopt},
    };
    for (const auto& c : cases) {
        const auto parsed = parse_line_height(c.text);
        EXPECT_EQ(parsed ? std::optional<Pt>(line_height_to_pt(*parsed, pt(20))) : std::nullopt, c.want) << c.text;
    }
}

TEST(LineHeight, Table) {
    LengthSum calc_sum;
    calc_sum.em = 1;
    calc_sum.abs = 2;
    struct Case {
        const char* text;
        std::optional<LH> want;
    } cases[] = {
        {"1.5", LH{LH::Number{1.5f}}},
        {"0", LH{LH::Number{0}}},
        {"-1", std::nullopt},
        {"nan", std::nullopt},
        {"150%", LH{LH::FontScale{I32F32{0x1'8000'0000LL}}}},
        {"1.5em", LH{LH::FontScale{I32F32{0x1'8000'0000LL}}}},
        {"18pt", LH{LH::Length{pt(18)}}},
        {"2ex", std::nullopt},
        {"calc(1em + 2pt)", LH{linear_length_from_calc_sum(calc_sum)}},
        {"-2pt", std::nullopt},
        {"NORMAL", LH{LH::Normal{}}},
        {"unset", LH{LH::Inherit{}}},
        {"initial", LH{LH::Initial{}}},
    };
    for (const auto& c : cases) EXPECT_EQ(parse_line_height(c.text), c.want) << c.text;
}

TEST(FontStyleWeightStretch, Table) {
    using K = FontStyle::Kind;
    struct StyleCase {
        const char* text;
        std::optional<FontStyle> want;
    } styles[] = {
        {"oblique 100deg", FontStyle{K::Oblique, 9000}},
        {"oblique -20deg", FontStyle{K::Oblique, -2000}},
        {"oblique", FontStyle{K::Oblique, 1400}},
        {"oblique\t10deg", std::nullopt},
        {"inherit", std::nullopt},
        {"Italic", FontStyle{K::Italic, 1400}},
        {"oblique 10", std::nullopt},
    };
    for (const auto& c : styles) EXPECT_EQ(parse_font_style(c.text), c.want) << c.text;

    struct WeightCase {
        const char* text;
        std::optional<std::uint16_t> want;
    } weights[] = {{"0", std::nullopt},   {"1001", std::nullopt}, {"400.5", std::nullopt}, {"-400", std::nullopt},
                   {"+400", 400},         {"0400", 400},          {"bold", 700},           {"1", 1},
                   {"99999999", std::nullopt}};
    for (const auto& c : weights) EXPECT_EQ(parse_font_weight(c.text), c.want) << c.text;
    EXPECT_EQ(parse_font_weight_value("bolder"), (FontWeightValue{kWeightBolder, 400}));
    EXPECT_EQ(parse_font_weight_value("revert"), (FontWeightValue{kWeightInherit, 400}));
    EXPECT_EQ(parse_font_weight_value("600"), (FontWeightValue{kWeightAbsolute, 600}));

    struct StretchCase {
        const char* text;
        std::optional<std::uint16_t> want;
    } stretches[] = {{"50%", 500},  {"0.04%", 1},          {"5000%", 10000},   {"0%", std::nullopt},
                     {"-10%", std::nullopt}, {"100 %", 1000}, {"semi-expanded", 1125}, {"wide", std::nullopt}};
    for (const auto& c : stretches) EXPECT_EQ(parse_font_stretch(c.text), c.want) << c.text;
}

TEST(FontFamily, Values) {
    EXPECT_EQ(parse_font_family_value("'inherit'"), families({"inherit", "Helvetica"}));
    EXPECT_EQ(parse_font_family_value("Inherit"), (FontFamilyValue{FontFamilyValue::Inherit{}}));
    EXPECT_EQ(parse_font_family_value("Gill   Sans"), families({"Gill Sans", "Helvetica"}));
    EXPECT_FALSE(parse_font_family_value(" , ").has_value());
    EXPECT_FALSE(parse_font_family_value("''").has_value());
    EXPECT_EQ(parse_font_family_value("a,,b"), families({"a", "b", "Helvetica"}));
    // Generic families stand for concrete ones ending in a base-14 face; other lists get
    // Helvetica as their last resort.
    struct GenericCase {
        const char* text;
        std::vector<const char*> want;
    } generics[] = {
        {"serif", {"Liberation Serif", "Times New Roman", "DejaVu Serif", "Times-Roman"}},
        {"SANS-SERIF", {"Liberation Sans", "Arial", "DejaVu Sans", "Helvetica"}},
        {"system-ui", {"Liberation Sans", "Arial", "DejaVu Sans", "Helvetica"}},
        {"\"serif\"", {"serif", "Helvetica"}},
        {"Georgia", {"Georgia", "Helvetica"}},
        {"cursive", {"cursive", "Helvetica"}},
        {"Times New Roman, ui-monospace",
         {"Times New Roman", "DejaVu Sans Mono", "Liberation Mono", "Courier New", "Courier"}},
        {"\"Times New Roman\",  Georgia ,serif",
         {"Times New Roman", "Georgia", "Liberation Serif", "Times New Roman", "DejaVu Serif", "Times-Roman"}},
        {"courier", {"courier"}},
        {"Georgia, TIMES-ROMAN", {"Georgia", "TIMES-ROMAN"}},
    };
    for (const auto& c : generics) {
        std::vector<std::string> want(c.want.begin(), c.want.end());
        EXPECT_EQ(parse_font_family_value(c.text), families(want)) << c.text;
    }
    EXPECT_TRUE(is_quoted_css_string(" 'a' "));
    EXPECT_FALSE(is_quoted_css_string("'a\""));
    EXPECT_EQ(inherited_css_wide_code(" Unset "), 2);
    EXPECT_EQ(inherited_css_wide_code("initial"), 3);
    EXPECT_EQ(inherited_css_wide_code("revert-layer"), 255);
}

TEST(FontShorthandParse, Table) {
    using K = FontStyle::Kind;
    FontShorthand base;
    base.size = FS{pt(9)};
    base.line_height = LH{LH::Normal{}};
    base.style = FontStyle{K::Normal, 1400};
    base.weight = FontWeightValue{kWeightInitial, 400};
    base.family = families({"Arial", "Helvetica"});

    FontShorthand georgia = base;
    georgia.style = FontStyle{K::Italic, 1400};
    georgia.weight = FontWeightValue{kWeightAbsolute, 700};
    georgia.line_height = LH{LH::Number{1.5f}};
    georgia.family = families({"Georgia", "Liberation Serif", "Times New Roman", "DejaVu Serif", "Times-Roman"});

    FontShorthand slash = base;
    slash.line_height = LH{LH::Number{1.5f}};

    FontShorthand heavy = base;
    heavy.weight = FontWeightValue{kWeightAbsolute, 700};

    FontShorthand oblique10 = base;
    oblique10.style = FontStyle{K::Oblique, 1000};
    FontShorthand oblique_bold = heavy;
    oblique_bold.style = FontStyle{K::Oblique, 1400};

    FontShorthand initial;
    initial.size = FS{FS::Initial{}};
    initial.line_height = LH{LH::Initial{}};
    initial.style = FontStyle{K::Normal, 1400};
    initial.weight = FontWeightValue{kWeightInitial, 400};
    initial.family = FontFamilyValue{FontFamilyValue::Initial{}};

    FontShorthand inherit;
    inherit.size = FS{FS::Inherit{}};
    inherit.line_height = LH{LH::Inherit{}};
    inherit.style = FontStyle{K::Normal, 1400};
    inherit.weight = FontWeightValue{kWeightInherit, 400};
    inherit.family = FontFamilyValue{FontFamilyValue::Inherit{}};

    FontShorthand quoted = base;
    quoted.family = families({"Open Sans", "Helvetica"});
    FontShorthand calc = base;  // a function form is a linear sum, even when it is absolute
    LengthSum nine;
    nine.abs = 9;
    calc.size = FS{linear_length_from_calc_sum(nine)};
    FontShorthand inherit_size = base;
    inherit_size.size = FS{FS::Inherit{}};
    inherit_size.family = families({"12px Arial", "Helvetica"});

    struct Case {
        const char* text;
        std::optional<FontShorthand> want;
    } cases[] = {
        {"12px Arial", base},
        {"italic bold 12px/1.5 Georgia, serif", georgia},
        {"12px/1.5 Arial", slash},
        {"12px/ 1.5 Arial", slash},
        {"12px /1.5 Arial", slash},
        {"12px / 1.5 Arial", slash},
        {"12px /", std::nullopt},
        {"700 12px Arial", heavy},
        {"oblique 10deg 12px Arial", oblique10},
        {"oblique bold 12px Arial", oblique_bold},
        {"small-caps condensed 12px Arial", base},
        {"normal normal 12px Arial", base},
        {"12px", std::nullopt},
        {"foo 12px Arial", std::nullopt},
        {"menu", initial},
        {"status-bar", initial},
        {"INITIAL", initial},
        {"inherit", inherit},
        {"12px 'Open Sans'", quoted},
        {"calc(6px + 6px) Arial", calc},
        {"inherit 12px Arial", inherit_size},
        {"", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(parse_font_shorthand(c.text), c.want) << c.text;
}

TEST(ResolveStyleLength, Table) {
    LengthSum rem2;
    rem2.rem = 2;
    LengthSum neg;
    neg.abs = 10;
    neg.em = -2;
    FontRelativeLength ex2;
    ex2.ex = 2;
    FontRelativeRefs refs{pt(4.5f), pt(5), pt(7), pt(12), pt(19.2f)};
    struct Case {
        FS value;
        Pt parent, root;
        std::optional<Pt> want;
    } cases[] = {
        {FS{pt(12)}, pt(99), pt(1), pt(12)},
        {FS{FS::ParentScale{I32F32{std::int64_t{1} << 31}}}, pt(10), pt(16), pt(5)},
        {FS{FS::ParentScale{I32F32{std::int64_t{2} << 32}}}, Pt{}, pt(16), Pt{}},
        {FS{linear_length_from_calc_sum(rem2)}, pt(10), pt(16), pt(32)},
        {FS{linear_length_from_calc_sum(neg)}, pt(10), pt(16), std::nullopt},
        {FS{ex2}, pt(10), pt(16), pt(9)},
        {FS{FS::Inherit{}}, pt(11), pt(16), pt(11)},
        {FS{FS::Initial{}}, pt(11), pt(16), pt(16)},
        {FS{FS::ParentScale{I32F32{INT64_MAX}}}, pt(1000), pt(16), Pt::from_raw(INT64_MAX)},
        {FS{FS::ParentScale{I32F32{INT64_MIN}}}, pt(1000), pt(16), std::nullopt},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        EXPECT_EQ(resolve_style_length(c.value, c.parent, c.root, pt(800), pt(600), refs), c.want) << i;
    }
    // larger on 10 pt is 10 x 1.2000000477, not exactly 12 pt.
    auto larger = resolve_style_length(*parse_font_size("larger"), pt(10), pt(16), Pt{}, Pt{}, refs);
    ASSERT_TRUE(larger);
    EXPECT_NE(*larger, pt(12));
    EXPECT_NEAR(canvas::pt_to_f64(*larger), 12.0, 1e-5);
}

}  // namespace
}  // namespace qm::css
