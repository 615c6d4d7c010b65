#include "css/page_style_merge.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "css/page_rules.h"
#include "css/page_descriptors.h"
#include "css_test_lengths.h"
#include "page_rules_of.h"

namespace qm::css {
namespace {

using namespace page_test;
using namespace value_test;

Pt points(std::int64_t p) { return milli(p * 1000); }

const PageMarginValues kDefaults{points(36), points(36), points(36), points(36)};

const PageStyle& all_pages(const PageRules& rules) { return rules.styles[0]; }
const PageStyle& first_page(const PageRules& rules) { return rules.styles[static_cast<std::size_t>(PagePseudo::First)]; }

TEST(PageBoxMetrics, UnsetMarginsGiveNothing) {
    EXPECT_EQ(compute_page_box_metrics(PageStyle{}, kDefaults, points(600), points(800)), std::nullopt);
    // Other descriptors do not make margins.
    EXPECT_EQ(compute_page_box_metrics(all_pages(rules_of("@page { size: a5; bleed: 3pt }")), kDefaults, points(600),
                                       points(800)),
              std::nullopt);
}

TEST(PageBoxMetrics, EachSideFromItsSlotOrTheDefault) {
    const struct Case {
        const char* name;
        PageStyle style;
        PageMarginValues expected;
    } cases[] = {
        {"top 10% of the height, defaults elsewhere",
         [] {
             PageStyle s;
             s.margins[0].fraction = 0.1f;
             return s;
         }(),
         {points(80), points(36), points(36), points(36)}},
        {"left and right fractions of the width",
         [] {
             PageStyle s;
             s.margins[1].fraction = 0.25f;
             s.margins[3].fraction = 0.5f;
             return s;
         }(),
         {points(36), points(150), points(36), points(300)}},
        {"absolute slot",
         [] {
             PageStyle s;
             s.margins[2].absolute = milli(12345);
             return s;
         }(),
         {points(36), points(36), milli(12345), points(36)}},
        {"an infinite fraction gives 0",
         [] {
             PageStyle s;
             s.margins[0].fraction = std::numeric_limits<float>::infinity();
             return s;
         }(),
         {Pt{}, points(36), points(36), points(36)}},
        {"a NaN fraction gives 0",
         [] {
             PageStyle s;
             s.margins[3].fraction = std::numeric_limits<float>::quiet_NaN();
             return s;
         }(),
         {points(36), points(36), points(36), Pt{}}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(compute_page_box_metrics(c.style, kDefaults, points(600), points(800)), c.expected) << c.name;
    }
}

TEST(PageBoxMetrics, FractionIsFormedInSinglePrecision) {
    PageStyle style;
    style.margins[0].fraction = 0.1f;
    // 0.1f × 841.89f in single precision is 84.189003..., 84189 whole milli-points.
    const auto margins = compute_page_box_metrics(style, kDefaults, points(595), milli(841890));
    ASSERT_TRUE(margins);
    EXPECT_EQ((*margins)[0], milli(84189));
}

TEST(MergePageStyles, FirstMarginsOverAllPagesKeepTheSize) {
    const PageRules rules = rules_of("@page { size: A4; margin: 20mm } @page :first { margin: 0 }");
    const PageStyle merged = merge_page_styles(all_pages(rules), first_page(rules));
    EXPECT_EQ(merged.size, all_pages(rules).size);
    for (const PageMarginSlot& side : merged.margins) {
        EXPECT_EQ(side.absolute, Pt{});
        EXPECT_FALSE(side.fraction);
    }
}

TEST(MergePageStyles, MarginSideReplacedAsAUnit) {
    PageStyle base;
    base.margins[0].absolute = points(10);
    base.margins[1].fraction = 0.2f;
    PageStyle over;
    over.margins[0].fraction = 0.1f;
    over.margins[1].absolute = points(5);
    const PageStyle merged = merge_page_styles(base, over);
    EXPECT_EQ(merged.margins[0], (PageMarginSlot{std::nullopt, 0.1f}));
    EXPECT_EQ(merged.margins[1], (PageMarginSlot{points(5), std::nullopt}));
    // Sides the override leaves alone keep both slots of the base.
    EXPECT_EQ(merged.margins[2], base.margins[2]);
}

TEST(MergePageStyles, MarginBoxesMergedByIdNewOnesAppended) {
    const PageRules rules = rules_of(
        "@page { @top-center { content: \"a\"; color: red } @bottom-center { content: \"b\" } }"
        "@page :first { @top-center { content: \"c\" } @left-top { content: \"d\" } }");
    const PageStyle merged = merge_page_styles(all_pages(rules), first_page(rules));
    ASSERT_EQ(merged.margin_boxes.size(), 3u);
    EXPECT_EQ(merged.margin_boxes[0].box, MarginBoxId::TopCenter);
    ASSERT_TRUE(merged.margin_boxes[0].content);
    EXPECT_EQ((*merged.margin_boxes[0].content)[0].text, "c");
    // The colour of the base's box survives the merge.
    EXPECT_EQ(merged.margin_boxes[0].color, all_pages(rules).margin_boxes[0].color);
    EXPECT_EQ(merged.margin_boxes[1].box, MarginBoxId::BottomCenter);
    EXPECT_EQ(merged.margin_boxes[2].box, MarginBoxId::LeftTop);
}

TEST(MergePageStyles, ScalarAndFootnoteFieldsOfTheOverrideWin) {
    const PageRules rules = rules_of(
        "@page { size: a4; color: red; font-size: 9pt; @footnote { padding-top: 4pt; border-top-width: 1pt } }"
        "@page :first { size: a5; font-size: 11pt; @footnote { padding-top: 6pt } }");
    const PageStyle merged = merge_page_styles(all_pages(rules), first_page(rules));
    EXPECT_EQ(merged.size, first_page(rules).size);
    EXPECT_EQ(merged.color, all_pages(rules).color);
    EXPECT_EQ(merged.font_size, points(11));
    EXPECT_EQ(merged.footnote_area.padding_top, points(6));
    EXPECT_EQ(merged.footnote_area.border_top_width, points(1));
}

TEST(PageRulesContent, Table) {
    const struct Case {
        const char* css;
        bool content;
    } cases[] = {
        {"", false},
        {"@page { size: a4; margin: 1in; background: red }", false},
        {"@page { @top-center { content: \"x\" } }", true},
        {"@page { bleed: 3pt }", true},
        {"@page { marks: crop }", true},
        {"@page :first { margin-top: 0 }", true},
        {"@page :left { size: a5 }", true},
        {"@page :blank { background: blue }", true},
        {"@page :right { font-size: 8pt }", true},
        {"@page chapter { }", true},
    };
    for (const Case& c : cases) EXPECT_EQ(page_rules_have_content(rules_of(c.css)), c.content) << c.css;
}

TEST(PageRulesContent, StyleFieldsThatCount) {
    EXPECT_FALSE(page_style_has_content(PageStyle{}));
    const char* const counted[] = {"color: red", "font-size: 9pt", "line-height: 1.5", "font-family: serif",
                                   "font-weight: bold"};
    for (const char* declaration : counted) {
        const PageRules rules = rules_of(std::string("@page {") + declaration + "}");
        EXPECT_TRUE(page_style_has_content(all_pages(rules))) << declaration;
    }
    EXPECT_FALSE(page_style_has_content(all_pages(rules_of("@page { size: a4; margin: 1in; background: red }"))));
}

}  // namespace
}  // namespace qm::css
