#include "story/vertical_align.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace qm::story
