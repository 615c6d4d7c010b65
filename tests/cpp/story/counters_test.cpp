#include "story/counters.h"

#include <gtest/gtest.h>

#include <limits>

#include "story_test_util.h"

namespace qm::story {
namespace {

using testing::counter_list;
using testing::default_style;

TEST(StoryCounters, LookupOfAnUndefinedCounterIsZeroAndCreatesNothing) {
    StoryBuildContext context;
    EXPECT_EQ(lookup_counter_value("x", context), 0);
    EXPECT_TRUE(context.counters.empty());
}

TEST(StoryCounters, ResetThenIncrementThenSetOnOneElement) {
    struct Case {
        std::vector<style::CounterEntry> reset, increment, set;
        std::int32_t expected;
    } cases[] = {
        {{}, counter_list({{"x", 2}}), {}, 2},
        {counter_list({{"x", 5}}), counter_list({{"x", 1}}), {}, 6},
        {counter_list({{"x", 5}}), counter_list({{"x", 1}}), counter_list({{"x", 10}}), 10},
    };
    for (const Case& c : cases) {
        StoryBuildContext context;
        style::ComputedStyle s = default_style();
        s.counter_reset = c.reset;
        s.counter_increment = c.increment;
        s.counter_set = c.set;
        const std::vector<std::string> created = apply_counter_changes(s, context);
        EXPECT_EQ(created.size(), c.reset.size());
        EXPECT_EQ(lookup_counter_value("x", context), c.expected);
    }
}

TEST(StoryCounters, NestedScopesArePoppedInnermostFirst) {
    StoryBuildContext context;
    style::ComputedStyle outer = default_style();
    outer.counter_reset = counter_list({{"x", 1}});
    style::ComputedStyle inner = default_style();
    inner.counter_reset = counter_list({{"x", 2}});
    const auto outer_names = apply_counter_changes(outer, context);
    const auto inner_names = apply_counter_changes(inner, context);
    EXPECT_EQ(context.counters.at("x"), (std::vector<std::int32_t>{1, 2}));
    // An increment without a reset changes the innermost instance.
    increment_counter("x", context, 5);
    EXPECT_EQ(context.counters.at("x"), (std::vector<std::int32_t>{1, 7}));
    pop_counter_scopes(inner_names, context);
    EXPECT_EQ(lookup_counter_value("x", context), 1);
    pop_counter_scopes(outer_names, context);
    EXPECT_FALSE(context.counters.contains("x"));
    EXPECT_EQ(lookup_counter_value("x", context), 0);
    pop_counter_scopes(outer_names, context);  // already gone: nothing happens
    EXPECT_TRUE(context.counters.empty());
}

TEST(StoryCounters, TwoResetsOfOneNameMakeTwoInstances) {
    StoryBuildContext context;
    style::ComputedStyle s = default_style();
    s.counter_reset = counter_list({{"x", 1}, {"x", 3}});
    const auto names = apply_counter_changes(s, context);
    EXPECT_EQ(context.counters.at("x").size(), 2u);
    pop_counter_scopes(names, context);
    EXPECT_TRUE(context.counters.empty());
}

// Elements as the story build walks them: each applies its changes, its children run, it leaves.
struct ElementWalk {
    StoryBuildContext context;
    std::vector<std::vector<std::string>> open;
    void enter(std::vector<style::CounterEntry> resets = {}) {
        style::ComputedStyle s = default_style();
        s.counter_reset = std::move(resets);
        open.push_back(apply_counter_changes(s, context));
        enter_counter_scope(context);
    }
    void leave() {
        leave_counter_scope(open.back(), context);
        open.pop_back();
    }
};

TEST(StoryCounters, AResetReachesTheFollowingSiblingsUnlessTheParentHasTheCounter) {
    ElementWalk walk;
    walk.enter();                                // a section without the counter
    walk.enter(counter_list({{"x", 5}}));        // its first child resets x
    walk.leave();
    EXPECT_EQ(lookup_counter_value("x", walk.context), 5);  // the next sibling sees it
    walk.enter(counter_list({{"x", 8}}));        // a sibling's reset sets that instance anew
    walk.leave();
    EXPECT_EQ(walk.context.counters.at("x"), (std::vector<std::int32_t>{8}));
    walk.leave();
    EXPECT_TRUE(walk.context.counters.empty());  // the scope ends with the parent

    walk.enter(counter_list({{"y", 1}}));        // a parent with y
    walk.enter(counter_list({{"y", 7}}));        // a nested y in a child
    walk.leave();
    EXPECT_EQ(walk.context.counters.at("y"), (std::vector<std::int32_t>{1}));  // siblings see the parent's
    walk.leave();
    EXPECT_EQ(lookup_counter_value("y", walk.context), 1);  // the parent's own reaches its siblings
}

TEST(StoryCounters, IncrementsWrapAtThe32BitLimits) {
    StoryBuildContext context;
    set_counter_value("x", context, std::numeric_limits<std::int32_t>::max());
    increment_counter("x", context, 1);
    EXPECT_EQ(lookup_counter_value("x", context), std::numeric_limits<std::int32_t>::min());
}

}  // namespace
}  // namespace qm::story
