#include "paginate/page_style_merge.h"

#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <string_view>

#include "css/page_rules.h"
#include "paginate_test_support.h"

namespace qm::paginate {
namespace {

using test::mpt;
using test::pts;

css::PageRules rules_of(std::string_view css) { return css::parse_page_rules(css, std::nullopt, nullptr); }

const css::PageStyle& all_pages(const css::PageRules& rules) { return rules.styles[0]; }
const css::PageStyle& pseudo(const css::PageRules& rules, css::PagePseudo p) {
    return rules.styles[static_cast<std::size_t>(p)];
}

TEST(PageBoxMetrics, SidesResolveOnTheirOwn) {
    const EdgeInsets defaults{pts(36), pts(36), pts(36), pts(36)};
    css::PageStyle style;
    EXPECT_EQ(compute_page_box_metrics(style, defaults, pts(600), pts(800)), std::nullopt);

    style.margins[0].fraction = 0.1f;
    EXPECT_EQ(compute_page_box_metrics(style, defaults, pts(600), pts(800)),
              (EdgeInsets{pts(80), pts(36), pts(36), pts(36)}));

    // Left and right take their fraction of the width; an absolute slot wins over a fraction.
    style.margins[1].fraction = 0.5f;
    style.margins[3].absolute = mpt(12345);
    style.margins[3].fraction = 0.5f;
    EXPECT_EQ(compute_page_box_metrics(style, defaults, pts(600), pts(800)),
              (EdgeInsets{pts(80), pts(300), pts(36), mpt(12345)}));

    // A non-finite fraction or product gives 0; the product is formed in single precision.
    css::PageStyle odd;
    odd.margins[0].fraction = std::numeric_limits<float>::infinity();
    odd.margins[1].fraction = std::numeric_limits<float>::quiet_NaN();
    odd.margins[2].fraction = 3e38f;
    odd.margins[3].fraction = 1.0f / 3.0f;
    EXPECT_EQ(compute_page_box_metrics(odd, defaults, pts(600), pts(800)),
              (EdgeInsets{Pt{}, Pt{}, Pt{}, pts(200)}));
}

TEST(PageStyleMerge, FirstMarginsOverAllPages) {
    const css::PageRules rules = rules_of("@page { size: A4; margin: 20mm; color: red } @page :first { margin: 0 }");
    const css::PageStyle merged = merge_page_styles(all_pages(rules), pseudo(rules, css::PagePseudo::First));
    EXPECT_EQ(merged.size, all_pages(rules).size);
    EXPECT_EQ(merged.color, all_pages(rules).color);
    for (const css::PageMarginSlot& side : merged.margins) EXPECT_EQ(side.absolute, Pt{});
    // Neither input changes.
    EXPECT_EQ(all_pages(rules).margins[0].absolute, mpt(56693));
}

TEST(PageStyleMerge, MarginSideTakenAsAUnit) {
    css::PageStyle base;
    base.margins[0] = {pts(10), std::nullopt};
    base.margins[1] = {std::nullopt, 0.2f};
    css::PageStyle over;
    over.margins[0] = {std::nullopt, 0.1f};
    const css::PageStyle merged = merge_page_styles(base, over);
    EXPECT_EQ(merged.margins[0], (css::PageMarginSlot{std::nullopt, 0.1f}));
    EXPECT_EQ(merged.margins[1], base.margins[1]);
}

TEST(PageStyleMerge, MarginBoxesMergedByIdOrAppended) {
    const css::PageRules rules = rules_of(
        "@page { @top-center { content: 'a'; color: red } @bottom-center { content: 'b' } }"
        "@page :left { @top-center { content: 'c' } @left-middle { content: 'd' } }");
    const css::PageStyle merged = merge_page_styles(all_pages(rules), pseudo(rules, css::PagePseudo::Left));
    ASSERT_EQ(merged.margin_boxes.size(), 3u);
    EXPECT_EQ(merged.margin_boxes[0].box, css::MarginBoxId::TopCenter);
    EXPECT_EQ(merged.margin_boxes[0].content->at(0).text, "c");
    EXPECT_TRUE(merged.margin_boxes[0].color.has_value());
    EXPECT_EQ(merged.margin_boxes[1].box, css::MarginBoxId::BottomCenter);
    EXPECT_EQ(merged.margin_boxes[2].box, css::MarginBoxId::LeftMiddle);
}

TEST(PageStyleMerge, ScalarsAndFootnoteArea) {
    const css::PageRules rules = rules_of(
        "@page { bleed: 3pt; counter-reset: page 4; font-size: 9pt; line-height: 2;"
        "  @footnote { border-top: solid 1pt; max-height: 100pt } }"
        "@page :right { bleed: 5pt; counter-increment: page 2; font-family: Serif;"
        "  @footnote { padding-top: 4pt; border-top-style: none } }");
    const css::PageStyle merged = merge_page_styles(all_pages(rules), pseudo(rules, css::PagePseudo::Right));
    EXPECT_EQ(merged.bleed, pts(5));
    EXPECT_EQ(merged.page_counter_reset, 4);
    EXPECT_EQ(merged.page_counter_increment, 2);
    EXPECT_EQ(merged.font_size, pts(9));
    EXPECT_EQ(merged.line_height.tag, css::NumberOrLength::Tag::Number);
    EXPECT_EQ(merged.font_family, "Serif");
    EXPECT_EQ(merged.footnote_area.border_top_width, pts(1));
    EXPECT_EQ(merged.footnote_area.max_height, pts(100));
    EXPECT_EQ(merged.footnote_area.padding_top, pts(4));
    EXPECT_EQ(merged.footnote_area.border_top_style, css::FootnoteRuleStyle::None);
}

TEST(PageRulesContent, WhatCountsAsContent) {
    struct Case {
        const char* css;
        bool content;
    };
    const Case cases[] = {
        {"", false},
        {"@page { size: A4; margin: 1in; background: red }", false},
        {"@page { color: red; font-size: 9pt }", false},
        {"@page { bleed: 2pt }", true},
        {"@page { marks: crop }", true},
        {"@page { page-orientation: rotate-left }", true},
        {"@page { @top-center { content: 'x' } }", true},
        {"@page :first { size: A5 }", true},
        {"@page :left { margin-left: 10pt }", true},
        {"@page :right { background: blue }", true},
        {"@page :blank { color: red }", true},
        {"@page :first { counter-reset: page 3 }", true},
        {"@page :left { @footnote { max-height: 10pt } }", true},
        {"@page chapter { }", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.css);
        EXPECT_EQ(page_rules_have_content(rules_of(c.css)), c.content);
    }
}

TEST(PageRulesContent, LockedSizesAndMarginsClearedEverywhere) {
    css::PageRules rules = rules_of(
        "@page { size: A4; margin: 1in } @page :left { size: A5; margin-left: 5% }"
        "@page chapter:first { size: letter; margin-top: 3pt }");
    clear_page_sizes(rules);
    EXPECT_FALSE(rules.styles[0].size || pseudo(rules, css::PagePseudo::Left).size ||
                 rules.named.at(0).styles[static_cast<std::size_t>(css::PagePseudo::First)].size);
    EXPECT_EQ(rules.styles[0].margins[0].absolute, pts(72));
    clear_page_margins(rules);
    EXPECT_EQ(compute_page_box_metrics(rules.named.at(0).styles[1], {}, pts(100), pts(100)), std::nullopt);
    EXPECT_EQ(compute_page_box_metrics(pseudo(rules, css::PagePseudo::Left), {}, pts(100), pts(100)), std::nullopt);
    EXPECT_EQ(compute_page_box_metrics(rules.styles[0], {}, pts(100), pts(100)), std::nullopt);
}

}  // namespace
}  // namespace qm::paginate
