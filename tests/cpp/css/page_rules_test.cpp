#include "css/page_rules.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "css/margin_box_declarations.h"
#include "css/page_descriptors.h"
#include "css/value_length.h"
#include "css_test_lengths.h"
#include "page_rules_of.h"

namespace qm::css {
namespace {

using namespace page_test;
using namespace value_test;

PageStyle descriptors(std::initializer_list<std::pair<std::string, std::string>> declarations) {
    PageStyle style;
    for (const auto& [name, value] : declarations) apply_page_descriptor(Declaration{name, value, 0}, style);
    return style;
}

TEST(CssPageDescriptors, Size) {
    using Size = std::optional<std::pair<Pt, Pt>>;
    const Size a4{{milli(595276), milli(841890)}};
    const Size a4_landscape{{milli(841890), milli(595276)}};
    const Size letter{{milli(612000), milli(792000)}};
    const struct Case {
        std::string value;
        Size size;
    } cases[] = {
        {"A4 landscape", a4_landscape},
        {"landscape a4", a4_landscape},
        {"a4", a4},
        {"8.5in 11in portrait", letter},
        {"11in 8.5in portrait", letter},
        {"210mm, 297mm", Size{{parse_absolute_css_length("210mm").value(), parse_absolute_css_length("297mm").value()}}},
        {"auto", std::nullopt},
        {"landscape", std::nullopt},
        {"8in", std::nullopt},
        {"b5", std::nullopt},
        {"1in 2in 3in", std::nullopt},
        {"10em 5in", std::nullopt},
        // A side no PDF page can have: above 0 and at most 14,400 pt.
        {"14400pt 0.001pt", Size{{milli(14'400'000), milli(1)}}},
        {"14400.001pt 100pt", std::nullopt},
        {"1e9pt 500pt", std::nullopt},
        {"0.0001pt 500pt", std::nullopt},
        {"500pt 0", std::nullopt},
        {"-10pt 500pt", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(descriptors({{"size", c.value}}).size, c.size) << c.value;
    // An invalid size keeps the previous one.
    EXPECT_EQ(descriptors({{"size", "a4"}, {"size", "b5"}}).size, a4);
    EXPECT_EQ(descriptors({{"Size", "a4"}}).size, a4);
}

TEST(CssPageDescriptors, BleedMarksOrientationAndLineHeight) {
    EXPECT_EQ(descriptors({{"bleed", "-3pt"}}).bleed, Pt{});
    EXPECT_EQ(descriptors({{"bleed", "AUTO"}}).bleed, Pt{});
    EXPECT_EQ(descriptors({{"bleed", "2pt"}, {"bleed", "1em"}}).bleed, milli(2000));
    EXPECT_EQ(descriptors({{"marks", "crop cross"}}).marks, (PageMarks{true, true}));
    EXPECT_EQ(descriptors({{"marks", "crop"}, {"marks", "none crop"}}).marks, (PageMarks{false, false}));
    EXPECT_EQ(descriptors({{"marks", "crop"}, {"marks", "foo"}}).marks, (PageMarks{true, false}));
    EXPECT_EQ(descriptors({{"page-orientation", "ROTATE-LEFT"}}).page_orientation, canvas::PageOrientation::RotateLeft);
    EXPECT_EQ(descriptors({{"page-orientation", "upright"}, {"page-orientation", "sideways"}}).page_orientation,
              std::nullopt);
    const struct Case {
        std::string value;
        NumberOrLength expected;
    } cases[] = {
        {"1.5", {NumberOrLength::Tag::Number, Pt{}, 1.5f}},
        {"14pt", {NumberOrLength::Tag::Length, milli(14000), 0.0f}},
        {"-0", {NumberOrLength::Tag::Number, Pt{}, -0.0f}},
        {"normal", {}},
        {"-1", {}},
        {"1e39", {}},
        {"2em", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(descriptors({{"line-height", c.value}}).line_height, c.expected) << c.value;
}

TEST(CssPageDescriptors, Margins) {
    const PageMarginSlot inch{milli(72000), std::nullopt};
    const PageMarginSlot tenth{std::nullopt, 0.1f};
    const PageMarginSlot two_cm{parse_absolute_css_length("2cm"), std::nullopt};
    EXPECT_EQ(descriptors({{"margin", "1in 10%"}}).margins, (std::array{inch, tenth, inch, tenth}));
    EXPECT_EQ(descriptors({{"margin", "auto 2cm"}}).margins, (std::array{two_cm, two_cm, two_cm, two_cm}));
    EXPECT_EQ(descriptors({{"margin", "1in 10% 2cm"}}).margins, (std::array{inch, tenth, two_cm, tenth}));
    EXPECT_EQ(descriptors({{"margin", "1in 10% 2cm 1in 5in"}}).margins, (std::array{inch, tenth, two_cm, inch}));
    const PageStyle side = descriptors({{"margin-top", "10%"}, {"margin-top", "5mm"}});
    EXPECT_EQ(side.margins[0].absolute, parse_absolute_css_length("5mm"));
    EXPECT_EQ(side.margins[0].fraction, std::nullopt);
    EXPECT_EQ(descriptors({{"margin-left", "1in"}, {"margin-left", "2em"}}).margins[3], inch);
}

TEST(CssPageDescriptors, InvalidValuesUnsetTheirField) {
    const PageStyle style = descriptors({{"font-size", "12pt"},
                                         {"font-size", "2em"},
                                         {"color", "red"},
                                         {"color", "nonsense"},
                                         {"font-family", "'Times New Roman'"},
                                         {"font-weight", "bold"},
                                         {"counter-reset", "page 5"},
                                         {"counter-increment", "chapter 1"},
                                         {"widows", "2"}});
    EXPECT_EQ(style.font_size, std::nullopt);
    EXPECT_EQ(style.color, std::nullopt);
    EXPECT_EQ(style.font_family, "Times New Roman");
    EXPECT_EQ(style.font_weight, 700);
    EXPECT_EQ(style.page_counter_reset, 5);
    EXPECT_EQ(style.page_counter_increment, std::nullopt);
    EXPECT_EQ(descriptors({{"font-family", "Helvetica, Arial"}}).font_family, std::nullopt);
    EXPECT_EQ(descriptors({{"background-color", "#ff0000"}}).background, (CssColor{1, 0, 0, 1}));
}

TEST(CssPageDescriptors, PageCounterValue) {
    const struct Case {
        std::string text;
        std::int32_t fallback;
        std::optional<std::int32_t> expected;
    } cases[] = {
        {"page 5", 0, 5},          {"page", 0, 0},           {"chapter page -2", 1, -2}, {"chapter 1", 0, std::nullopt},
        {"page,+7", 0, 7},         {"PAGE x", 1, 1},         {"page -", 0, 0},           {"page 2147483648", 3, 3},
        {"page -2147483648", 0, INT32_MIN},
    };
    for (const Case& c : cases) EXPECT_EQ(parse_page_counter_value(c.text, c.fallback), c.expected) << c.text;
}

TEST(CssPageRules, SelectorsAndNamedPages) {
    const struct Case {
        std::string prelude;
        std::vector<PageSelector> expected;
    } cases[] = {
        {"", {{std::nullopt, PagePseudo::None}}},
        {":first", {{std::nullopt, PagePseudo::First}}},
        {"chapter:LEFT", {{"chapter", PagePseudo::Left}}},
        {" Cover ", {{"Cover", PagePseudo::None}}},
        {":foo", {}},
        {":first:left", {}},
        {":left, :right", {{std::nullopt, PagePseudo::Left}, {std::nullopt, PagePseudo::Right}}},
        {"a,", {{"a", PagePseudo::None}, {std::nullopt, PagePseudo::None}}},
    };
    for (const Case& c : cases) EXPECT_EQ(parse_page_selectors(c.prelude), c.expected) << c.prelude;

    const PageRules rules = rules_of("@page chapter:left { margin-left: 2cm } @page  chapter { size: a5 }"
                                     "@page Chapter { size: a3 }");
    ASSERT_EQ(rules.named.size(), 2u);
    EXPECT_EQ(rules.named[0].name, "chapter");
    EXPECT_EQ(rules.named[0].hash, page_name_hash("chapter"));
    EXPECT_EQ(rules.named[0].styles[2].margins[3].absolute, parse_absolute_css_length("2cm"));
    EXPECT_EQ(rules.named[0].styles[0].size, page_size_keyword("a5"));
    EXPECT_EQ(rules.named[1].name, "Chapter");
    EXPECT_EQ(rules.named[1].styles[0].size, page_size_keyword("a3"));
}

TEST(CssPageRules, PageNameHashIsFnv1a64) {
    EXPECT_EQ(page_name_hash(""), 0xcbf29ce484222325ull);
    EXPECT_EQ(page_name_hash("a"), 0xaf63dc4c8601ec8cull);
}

TEST(CssPageRules, WhichRulesApply) {
    const auto a4 = page_size_keyword("a4");
    const auto a5 = page_size_keyword("a5");
    const struct Case {
        std::string css;
        std::optional<std::pair<Pt, Pt>> all_size;
    } cases[] = {
        {"@page { size: A4 } @page :first { margin: 0 }", a4},
        {"@media print { @page { size: A5 } }", a5},
        {"@media (min-width: 1000in) { @page { size: A5 } }", std::nullopt},
        {"@supports (display: grid) { @page { size: A5 } }", std::nullopt},
        {"@layer x { @page { size: A5 } }", std::nullopt},
        {"/* @page { size: A5 } */", std::nullopt},
        // Importance orders the declarations of one rule; a later rule still overwrites.
        {"@page { size: a4 } @page { size: a5 !important } @page { size: a4 }", a4},
        {"@page { size: a5 !important; size: a4 }", a5},
        {"@page { size: A4 /* unterminated", a4},
        {"   ", std::nullopt},
        {"@page { size: a4 } p { color: \"x", std::nullopt},  // a rejected stylesheet applies nothing
    };
    for (const Case& c : cases) EXPECT_EQ(rules_of(c.css).styles[0].size, c.all_size) << c.css;
    EXPECT_EQ(parse_page_rules("@media (min-width: 1000in) { @page { size: A5 } }", std::nullopt, nullptr).styles[0].size,
              a5);
    EXPECT_EQ(rules_of("@page { size: A4 } @page :first { margin: 0 }").styles[1].margins[0].absolute, Pt{});
}

TEST(CssPageRules, MarginBoxesAndFootnoteArea) {
    const PageRules rules = rules_of(
        "@page { @top-center { content: 'x' } @BOTTOM-RIGHT-CORNER { color: red } @unknown { color: red } }"
        "@page { @top-center { width: 10pt } }"
        "@page :first { @top-left { } }"
        "@page { @footnote { border-top: 1pt solid rgb(0, 0, 255) } }"
        "@page { @footnote { padding-top: -4pt } }"
        "/* @page { @top-right { content: 'comment' } } */"
        "@media (min-width: 1000in) { @page { @top-right { content: 'unmatched' } } }");
    const PageStyle& all = rules.styles[0];
    ASSERT_EQ(all.margin_boxes.size(), 2u);
    EXPECT_EQ(all.margin_boxes[0].box, MarginBoxId::TopCenter);
    EXPECT_EQ(all.margin_boxes[0].content,
              (std::vector<MarginContentItem>{{MarginContentItem::Kind::Text, "x", RunningPick::First, {}}}));
    EXPECT_EQ(all.margin_boxes[0].width, milli(10000));  // merged: the later box adds its width
    EXPECT_EQ(all.margin_boxes[1].box, MarginBoxId::BottomRightCorner);
    EXPECT_EQ(all.margin_boxes[1].color, (CssColor{1, 0, 0, 1}));
    ASSERT_EQ(rules.styles[1].margin_boxes.size(), 1u);
    MarginBoxStyle empty_top_left;
    empty_top_left.box = MarginBoxId::TopLeft;
    EXPECT_EQ(rules.styles[1].margin_boxes[0], empty_top_left);
    EXPECT_EQ(all.footnote_area.border_top_width, milli(1000));
    EXPECT_EQ(all.footnote_area.border_top_style, FootnoteRuleStyle::Drawn);
    EXPECT_EQ(all.footnote_area.border_top_color, (CssColor{0, 0, 1, 1}));
    EXPECT_EQ(all.footnote_area.padding_top, Pt{});
}

TEST(CssMarginBoxDeclarations, Content) {
    using K = MarginContentItem::Kind;
    using Items = std::optional<std::vector<MarginContentItem>>;
    const struct Case {
        std::string value;
        Items expected;
    } cases[] = {
        {"'Page ' counter(page) ' of ' COUNTER(pages)",
         Items{{{K::Text, "Page ", RunningPick::First, {}}, {K::PageNumber, "", RunningPick::First, {}},
                {K::Text, " of ", RunningPick::First, {}}, {K::PageCount, "", RunningPick::First, {}}}}},
        {"'a' counter(page) ident", std::nullopt},
        {"counter(chapter)", std::nullopt},
        {"string(title, first-except)", Items{{{K::RunningString, "title", RunningPick::FirstExcept, {}}}}},
        {"element(Header, START)", Items{{{K::RunningElement, "Header", RunningPick::Start, {}}}}},
        {"element(\"h\")", Items{{{K::RunningElement, "h", RunningPick::First, {}}}}},
        {"string(a, last, x)", std::nullopt},
        {"string(a, middle)", std::nullopt},
        {"string(\"\")", std::nullopt},
        {"string()", std::nullopt},
        {" None ", Items{std::vector<MarginContentItem>{}}},
        {"normal", Items{std::vector<MarginContentItem>{}}},
        {"12", std::nullopt},
    };
    for (const Case& c : cases) {
        MarginBoxStyle box;
        apply_margin_box_declaration(box, Declaration{"content", c.value, 0});
        EXPECT_EQ(box.content, c.expected) << c.value;
    }
}

TEST(CssMarginBoxDeclarations, PageCountersWithACounterStyle) {
    using K = MarginContentItem::Kind;
    using L = ListStyleKind;
    const struct Case {
        std::string value;
        K kind;
        L style;
    } cases[] = {
        {"counter(page, lower-roman)", K::PageNumber, L::LowerRoman},
        {"counter( PAGES , Upper-Alpha )", K::PageCount, L::UpperAlpha},
        {"counter(page, cjk-ideographic)", K::PageNumber, L::TradChineseInformal},
        {"counter(page, \"*\")", K::PageNumber, L::CustomString},
        {"counter(page, decimal-leading-zero, ignored)", K::PageNumber, L::DecimalLeadingZero},
        // A style that does not parse leaves decimal digits, as counter() does in element content.
        {"counter(page, 12)", K::PageNumber, L::Auto},
        {"counter(page,)", K::PageNumber, L::Auto},
    };
    for (const Case& c : cases) {
        MarginBoxStyle box;
        apply_margin_box_declaration(box, Declaration{"content", "'p. ' " + c.value + " '.'", 0});
        ASSERT_TRUE(box.content.has_value()) << c.value;
        ASSERT_EQ(box.content->size(), 3u) << c.value;
        EXPECT_EQ((*box.content)[1].kind, c.kind) << c.value;
        EXPECT_EQ((*box.content)[1].counter_style.kind, c.style) << c.value;
    }
    MarginBoxStyle box;
    apply_margin_box_declaration(box, Declaration{"content", "counter(chapter, lower-roman)", 0});
    EXPECT_EQ(box.content, std::nullopt);
}

TEST(CssMarginBoxDeclarations, FieldsAndMerge) {
    MarginBoxStyle first;
    for (const auto& [name, value] : std::vector<std::pair<std::string, std::string>>{
             {"COLOR", "red"}, {"font-size", "2em"}, {"width", "100px"}, {"font-weight", "bold"},
             {"font-family", "'Brand Sans', serif"}, {"line-height", "1.5"}, {"height", "10pt"}})
        apply_margin_box_declaration(first, Declaration{name, value, 0});
    EXPECT_EQ(first.color, (CssColor{1, 0, 0, 1}));
    EXPECT_EQ(first.font_size, std::nullopt);
    EXPECT_EQ(first.width, milli(75000));
    EXPECT_EQ(first.font_weight, 700);
    EXPECT_EQ(first.font_family, "Brand Sans");
    EXPECT_EQ(first.line_height, (NumberOrLength{NumberOrLength::Tag::Number, Pt{}, 1.5f}));

    MarginBoxStyle later;
    apply_margin_box_declaration(later, Declaration{"width", "20pt", 0});
    apply_margin_box_declaration(later, Declaration{"content", "none", 0});
    const MarginBoxStyle merged = merge_margin_box_style(first, later);
    EXPECT_EQ(merged.color, first.color);
    EXPECT_EQ(merged.width, milli(20000));
    EXPECT_EQ(merged.content, std::vector<MarginContentItem>{});
    EXPECT_EQ(merged.line_height, first.line_height);
    // An unparsable value clears an earlier one.
    apply_margin_box_declaration(first, Declaration{"color", "nope", 0});
    EXPECT_EQ(first.color, std::nullopt);
}

TEST(CssMarginBoxDeclarations, FontFamilyTakesTheFirstNameOfAList) {
    const struct Case {
        std::string value;
        std::optional<std::string> expected;
    } cases[] = {
        {"\"Liberation Sans\", sans-serif", "Liberation Sans"},
        {"  DejaVu   Sans Mono , monospace", "DejaVu Sans Mono"},
        {"sans-serif", "sans-serif"},
        {"'', Arial", "Arial"},
        {" , ", std::nullopt},
    };
    for (const Case& c : cases) {
        MarginBoxStyle box;
        apply_margin_box_declaration(box, Declaration{"font-family", c.value, 0});
        EXPECT_EQ(box.font_family, c.expected) << c.value;
    }
}

TEST(CssMarginBoxDeclarations, FootnoteArea) {
    const struct Case {
        std::string name, value;
        FootnoteAreaStyle expected;
    } cases[] = {
        {"border-top", "red -2pt dashed", {Pt{}, CssColor{1, 0, 0, 1}, {}, {}, FootnoteRuleStyle::Drawn}},
        {"border-top", "hidden", {{}, {}, {}, {}, FootnoteRuleStyle::None}},
        {"border-top", "thick foo", {}},
        {"border-top-style", "wavy", {}},
        {"BORDER-TOP-STYLE", "Groove", {{}, {}, {}, {}, FootnoteRuleStyle::Drawn}},
        {"max-height", "-1in", {{}, {}, {}, Pt{}, FootnoteRuleStyle::Unset}},
        {"padding-top", "1em", {}},
        {"border-top-width", "3pt", {milli(3000), {}, {}, {}, FootnoteRuleStyle::Unset}},
    };
    for (const Case& c : cases) {
        FootnoteAreaStyle area;
        apply_footnote_area_declaration(area, Declaration{c.name, c.value, 0});
        EXPECT_EQ(area, c.expected) << c.name << ": " << c.value;
    }
}

}  // namespace
}  // namespace qm::css
