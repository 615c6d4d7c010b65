#include "style/setters_layout.h"

#include <gtest/gtest.h>

#include "css/value_length.h"
#include "css/value_position.h"
#include "setter_test_support.h"

namespace qm::style {
namespace {

using namespace qm::style::testing;
using K = CssLength::Kind;
using V = CssColorValue;

TEST(ColumnSetters, CountsWidthsAndRules) {
    SpecifiedStyle s = after("columns", "3");
    EXPECT_EQ(s.column_count, 3u);
    EXPECT_EQ(s.column_count_auto, 0);
    EXPECT_EQ(s.column_width, CssLength::keyword(K::Auto));
    s = after("columns", "12em 2");
    EXPECT_EQ(s.column_count, 2u);
    EXPECT_EQ(s.column_width, CssLength::em(12));
    s = after("columns", "auto 12em");
    EXPECT_EQ(s.column_count_auto, 1);
    EXPECT_EQ(s.column_width, CssLength::em(12));
    EXPECT_EQ(after("column-count", "+4").column_count, 4u);
    EXPECT_EQ(after("column-count", "auto").column_count_auto, 1);
    EXPECT_EQ(after("column-width", "inherit").column_width, CssLength::keyword(K::Inherit));
    EXPECT_EQ(after("column-fill", "balance-all").column_fill, 2);
    EXPECT_EQ(after("column-span", "inherit").column_span, 2);
    EXPECT_EQ(after("column-span", "initial").column_span, 0);
    s = after("column-rule", "1px solid red");
    EXPECT_EQ(s.column_rule_style, 0);
    EXPECT_EQ(s.column_rule_color, (V{V::Opaque{{1, 0, 0}}}));
    EXPECT_EQ(after("column-rule-style", "hidden").column_rule_style, 9);

    expect_refusals_leave_block_unchanged({{"columns", "2", "auto auto"}, {"columns", "2", "0"},
                                           {"columns", "2", "300"},       {"columns", "2", "2 3"},
                                           {"columns", "2", "1 2 3"},     {"columns", "2", "inherit"},
                                           {"column-count", "2", "4.0"},  {"column-count", "2", "-4"},
                                           {"column-width", "5pt", "0"},  {"column-width", "5pt", "10%"},
                                           {"column-fill", "auto", "inherit"},
                                           {"column-rule-style", "solid", "inherit"}});
    expect_held_for_substitution({{"column-width", "var(--w)"}, {"column-rule", "1px solid var(--c)"}});
}

TEST(ContainerSetters, TypesNamesAndShorthand) {
    EXPECT_EQ(after("container-type", "Inline-Size").container_type, 1);
    EXPECT_EQ(*after("container-name", "Sidebar  main").container_name,
              (ContainerName{std::vector<std::string>{"Sidebar", "main"}}));
    EXPECT_EQ(*after("container-name", "none").container_name, ContainerName{NoneKeyword{}});
    SpecifiedStyle s = after("container", "sidebar / inline-size");
    EXPECT_EQ(*s.container_name, (ContainerName{std::vector<std::string>{"sidebar"}}));
    EXPECT_EQ(s.container_type, 1);
    EXPECT_EQ(after("container", "sidebar").container_type, 0);
    s = block({{"container", "side / size"}, {"container", "/ size"}});
    EXPECT_EQ(*s.container_name, (ContainerName{std::vector<std::string>{"side"}}));
    EXPECT_EQ(after("container", "INHERIT").container_type, 4);
    EXPECT_EQ(after("container", "revert-layer").container_type, 5);

    // A type that is no container type is refused, so the typo is reported.
    expect_refusals_leave_block_unchanged({{"container", "a / size", "sidebar / bogus"},
                                           {"container-type", "size", "block-size"},
                                           {"container-name", "a", ""}});
}

TEST(ReplacedContentSetters, FitPositionAndRendering) {
    EXPECT_EQ(after("object-fit", "Scale-Down").object_fit, 4);
    EXPECT_EQ(after("object-fit", "unset").object_fit, 6);
    EXPECT_EQ(after("image-rendering", "unset").image_rendering, 2);
    EXPECT_EQ(after("object-fit", "revert-layer").object_fit, 6);
    EXPECT_EQ(after("image-rendering", "revert-layer").image_rendering, 3);
    EXPECT_EQ(after("image-rendering", "crisp-edges").image_rendering, 1);
    EXPECT_EQ(after("object-position", "revert-layer").object_position, ObjectPositionValue{InitialKeyword{}});
    EXPECT_EQ(after("object-position", "right 10px top 20%").object_position,
              ObjectPositionValue{*css::parse_background_position("right 10px top 20%")});
    expect_refusals_leave_block_unchanged({{"image-rendering", "auto", "optimizeSpeed"},
                                           {"object-fit", "fill", ""},
                                           {"image-rendering", "auto", ""}});
}

TEST(PageSetters, PagesBreaksCountsAndFootnotes) {
    EXPECT_EQ(after("page", "Chapter-1").page, (PageValue{1, page_name_hash("Chapter-1")}));
    EXPECT_NE(page_name_hash("Chapter-1"), page_name_hash("chapter-1"));
    EXPECT_EQ(page_name_hash(""), 14695981039346656037ull);
    EXPECT_EQ(page_name_hash("a"), 0xaf63dc4c8601ec8cull);  // FNV-1a test vector
    EXPECT_EQ(after("page", "AUTO").page, (PageValue{0, 0}));
    EXPECT_EQ(after("page", "inherit").page.mode, 1);
    EXPECT_EQ(after("page-break-after", "always").break_after, static_cast<std::uint8_t>(BreakValue::Page));
    EXPECT_EQ(after("break-after", "always").break_after, static_cast<std::uint8_t>(BreakValue::Always));
    EXPECT_EQ(after("break-inside", "avoid-page").break_inside, static_cast<std::uint8_t>(BreakInsideValue::AvoidPage));
    EXPECT_EQ(after("orphans", "+3").orphans, (CountValue{0, 3}));
    EXPECT_EQ(after("widows", "4294967295").widows, (CountValue{0, 4294967295u}));
    EXPECT_EQ(after("orphans", "revert").orphans.mode, CountValue{}.mode);
    EXPECT_EQ(after("orphans", "revert").revert_layer[kFlagOrphans], kRevertOrigin);
    EXPECT_EQ(after("box-decoration-break", "clone").box_decoration_break, 1);
    EXPECT_EQ(after("-webkit-box-decoration-break", "unset").box_decoration_break, 0);
    SpecifiedStyle s = after("footnote-display", "revert-layer");
    EXPECT_EQ(s.footnote_display, 255);
    EXPECT_TRUE(s.revert_layer_requested(kFlagFootnoteDisplay));
    EXPECT_EQ(after("footnote-policy", "LINE").footnote_policy, 1);

    // Refusals keep the earlier value: box-decoration-break, table-layout and border-collapse
    // included, whose earlier values must not be lost to a typo.
    expect_refusals_leave_block_unchanged({{"page", "a", "a b"},
                                           {"page", "a", "a.b"},
                                           {"page-break-before", "left", "column"},
                                           {"page-break-inside", "avoid", "avoid-page"},
                                           {"break-before", "page", "inherit"},
                                           {"orphans", "2", "0"},
                                           {"orphans", "2", "-1"},
                                           {"orphans", "2", "2.5"},
                                           {"widows", "2", "4294967296"},
                                           {"box-decoration-break", "clone", "inherit"},
                                           {"box-decoration-break", "clone", "revert-layer"}});
}

TEST(TableAndInitialLetterSetters, Values) {
    EXPECT_EQ(after("table-layout", "FIXED").table_layout, 1);
    EXPECT_EQ(after("border-collapse", "unset").border_collapse, 1);
    EXPECT_EQ(after("caption-side", "bottom").caption_side, 1);
    EXPECT_EQ(after("empty-cells", "hide").empty_cells, 1);
    const CssLength two = *css::parse_css_length("2px");
    const CssLength three = *css::parse_css_length("3px");
    EXPECT_EQ(after("border-spacing", "2px").border_spacing, (LengthPair{two, two}));
    EXPECT_EQ(after("border-spacing", "2px 3px word").border_spacing, (LengthPair{two, three}));
    EXPECT_EQ(after("border-spacing", "word 3px").border_spacing, (LengthPair{three, three}));

    EXPECT_EQ(after("initial-letter", "3").initial_letter, (InitialLetterValue{0, 3.0f, 3}));
    EXPECT_EQ(after("initial-letter", "2.5").initial_letter, (InitialLetterValue{0, 2.5f, 2}));
    EXPECT_EQ(after("initial-letter", "3 2").initial_letter, (InitialLetterValue{0, 3.0f, 2}));
    EXPECT_EQ(after("initial-letter", "3 raise").initial_letter, (InitialLetterValue{0, 3.0f, 1}));
    EXPECT_EQ(after("initial-letter", "3 drop").initial_letter, (InitialLetterValue{0, 3.0f, 3}));
    EXPECT_EQ(after("initial-letter", "3 2 raise").initial_letter, (InitialLetterValue{0, 3.0f, 1}));
    EXPECT_EQ(after("initial-letter", "normal").initial_letter.mode, 2);
    EXPECT_EQ(after("initial-letter", "inherit").initial_letter.mode, 1);

    expect_refusals_leave_block_unchanged({{"table-layout", "fixed", "inherit"},
                                           {"border-collapse", "collapse", "revert-layer"},
                                           {"caption-side", "bottom", "inherit"},
                                           {"empty-cells", "hide", "none"},
                                           {"border-spacing", "1px", "inherit"},
                                           {"initial-letter", "3", "3 2.5"},
                                           {"initial-letter", "3", "0.5"},
                                           {"initial-letter", "3", "3 2 4"},
                                           {"initial-letter", "3", "raise"},
                                           {"initial-letter", "3", ""}});
}

}  // namespace
}  // namespace qm::style
