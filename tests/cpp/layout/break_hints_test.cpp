#include "layout/break_hints.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>

namespace qm::layout {
namespace {

TEST(BreakHints, ForcedPageBreaks) {
    struct Case {
        BreakValue value;
        bool forced;
    };
    const Case cases[] = {
        {BreakValue::Auto, false},       {BreakValue::Avoid, false},
        {BreakValue::Always, true},      {BreakValue::All, true},
        {BreakValue::AvoidPage, false},  {BreakValue::Page, true},
        {BreakValue::Left, true},        {BreakValue::Right, true},
        {BreakValue::Recto, true},       {BreakValue::Verso, true},
        {BreakValue::AvoidColumn, false}, {BreakValue::Column, false},
        {BreakValue::AvoidRegion, false}, {BreakValue::Region, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(forces_page_break(c.value), c.forced) << static_cast<int>(c.value);
    }
}

// break_inside keeps the style's own codes: avoid-page is 2 there, which as a break-before
// code would be `always`, a forced break.
TEST(BreakHints, BreakInsideKeepsTheStyleCodes) {
    BreakHints hints;
    hints.break_inside = BreakInsideValue::AvoidPage;
    EXPECT_EQ(static_cast<int>(hints.break_inside), 2);
    EXPECT_EQ(static_cast<int>(BreakInsideValue::AvoidColumn), 3);
    EXPECT_EQ(static_cast<int>(BreakInsideValue::AvoidRegion), 4);
    EXPECT_FALSE(forces_page_break(hints.break_before));
    EXPECT_NE(hints, BreakHints{});
}

TEST(BreakHints, NamedPageTransitions) {
    using Name = std::optional<std::uint64_t>;
    struct Case {
        Name previous, next;
        bool transition;
    };
    const Case cases[] = {
        {std::nullopt, std::nullopt, false},
        {Name{7}, Name{7}, false},
        {std::nullopt, Name{7}, true},
        {Name{7}, std::nullopt, true},
        {Name{7}, Name{8}, true},
        {Name{0}, std::nullopt, true},  // a present zero hash is still a name
    };
    for (const Case& c : cases) {
        EXPECT_EQ(is_named_page_transition(c.previous, c.next), c.transition)
            << debug_text_page_name(c.previous) << " -> " << debug_text_page_name(c.next);
    }
}

TEST(BreakHints, PageNameDebugText) {
    EXPECT_EQ(debug_text_page_name(std::nullopt), "None");
    EXPECT_EQ(debug_text_page_name(0u), "Some(0)");
    EXPECT_EQ(debug_text_page_name(UINT64_MAX), "Some(18446744073709551615)");
}

}  // namespace
}  // namespace qm::layout
