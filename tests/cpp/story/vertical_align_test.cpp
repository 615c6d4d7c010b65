#include "story/vertical_align.h"

#include <gtest/gtest.h>

#include <memory>

#include "layout/small_flowables.h"
#include "story/story_items.h"
#include "story_test_util.h"

namespace qm::story {
namespace {

using css::VerticalAlignKeyword;
using testing::milli;

TEST(StoryVerticalAlign, KeywordsAndLengths) {
    struct Case {
        style::VerticalAlignValue value;
        std::int64_t font_milli;
        VerticalAlign expected;
    } cases[] = {
        {VerticalAlignKeyword::Baseline, 12000, {}},
        {VerticalAlignKeyword::Sub, 12000, {VerticalAlignKind::BaselineShift, milli(-2400)}},
        {VerticalAlignKeyword::Super, 12000, {VerticalAlignKind::BaselineShift, milli(4000)}},
        {VerticalAlignKeyword::Super, 10000, {VerticalAlignKind::BaselineShift, milli(3333)}},
        {VerticalAlignKeyword::Sub, 10003, {VerticalAlignKind::BaselineShift, milli(-2001)}},
        {VerticalAlignKeyword::TextTop, 12000, {VerticalAlignKind::TextTop, {}}},
        {VerticalAlignKeyword::Top, 12000, {VerticalAlignKind::Top, {}}},
        {VerticalAlignKeyword::Middle, 12000, {VerticalAlignKind::Middle, {}}},
        {VerticalAlignKeyword::TextBottom, 12000, {VerticalAlignKind::TextBottom, {}}},
        {VerticalAlignKeyword::Bottom, 12000, {VerticalAlignKind::Bottom, {}}},
        {css::CssLength::percent(0.5f), 12000, {VerticalAlignKind::BaselineShift, milli(7200)}},
        {css::CssLength::absolute(milli(-1500)), 12000, {VerticalAlignKind::BaselineShift, milli(-1500)}},
    };
    for (const Case& c : cases) {
        style::ComputedStyle s = testing::default_style();
        s.vertical_align = c.value;
        EXPECT_EQ(resolve_vertical_align(s, milli(c.font_milli)), c.expected) << c.font_milli;
    }
}

// The text of an inline element keeps a keyword alignment; a shift is the element's to carry.
TEST(StoryVerticalAlign, OwnRunsTakeKeywordsButNotShifts) {
    struct Case {
        style::DisplayKind display;
        style::VerticalAlignValue value;
        VerticalAlign expected;
    } cases[] = {
        {style::DisplayKind::Inline, VerticalAlignKeyword::Top, {VerticalAlignKind::Top, {}}},
        {style::DisplayKind::Inline, VerticalAlignKeyword::Super, {}},
        {style::DisplayKind::Inline, css::CssLength::absolute(milli(3000)), {}},
        {style::DisplayKind::Block, VerticalAlignKeyword::Top, {}},
    };
    for (const Case& c : cases) {
        style::ComputedStyle s = testing::default_style();
        s.display = c.display;
        s.vertical_align = c.value;
        EXPECT_EQ(own_run_vertical_align(s), c.expected);
    }
}

TEST(StoryVerticalAlign, AShiftCarriesTheInlineItemsOnTheBaselineOrShifted) {
    const auto spacer = [] { return std::make_unique<layout::Spacer>(layout::BreakHints{}, canvas::Pt{}); };
    StoryItems items;
    items.push_back(StoryItem::inline_item(spacer(), {}));
    items.push_back(StoryItem::inline_item(spacer(), {VerticalAlignKind::BaselineShift, milli(-1500)}));
    items.push_back(StoryItem::inline_item(spacer(), {VerticalAlignKind::Top, {}}));
    items.push_back(StoryItem::block(spacer()));
    carry_baseline_shift(items, {VerticalAlignKind::BaselineShift, milli(4000)});
    EXPECT_EQ(items[0].vertical_align, (VerticalAlign{VerticalAlignKind::BaselineShift, milli(4000)}));
    EXPECT_EQ(items[1].vertical_align, (VerticalAlign{VerticalAlignKind::BaselineShift, milli(2500)}));
    EXPECT_EQ(items[2].vertical_align, (VerticalAlign{VerticalAlignKind::Top, {}}));
    EXPECT_FALSE(items[3].is_inline());
    EXPECT_EQ(items[3].vertical_align, VerticalAlign{});
}

}  // namespace
}  // namespace qm::story
