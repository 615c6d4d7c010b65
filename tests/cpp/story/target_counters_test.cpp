#include "story/target_counters.h"

#include <gtest/gtest.h>

#include "story/build_context.h"
#include "story/counters.h"

namespace qm::story {
namespace {

TEST(StoryTargetCounters, NamesOfTheStylesheetsCalls) {
    struct Case {
        const char* css;
        std::vector<std::string> names;
    } cases[] = {
        {"a::after { content: target-counter(attr(href), figure) }", {"figure"}},
        {"a { content: TARGET-COUNTER(attr(href), Fig, upper-roman) } b { content: target-counter(url(#x), \"t\") }",
         {"Fig", "t"}},
        {"a { content: target-counter(attr(href), page) target-counter(attr(href), PAGE) }", {}},
        {"a { content: target-counter(attr(href), n) } b { content: target-counter(attr(data-x), n) }", {"n"}},
        // A string holding a closing parenthesis does not end the call.
        {"a { content: target-counter(url(\"#a)\"), eq) }", {"eq"}},
        {"a { content: target-counter(attr(href)) target-counter(attr(href), 3) }", {}},
        {"a { content: target-counter(attr(href), open", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(target_counter_names(c.css).names, c.names) << c.css;
}

TEST(StoryTargetCounters, NamesPastTheLimitAreCountedAsDropped) {
    std::string css;
    for (std::size_t i = 0; i < kMaxTargetCounterNames + 3; ++i)
        css += "a { content: target-counter(attr(href), c" + std::to_string(i) + ") }";
    const TargetCounterNames found = target_counter_names(css);
    EXPECT_EQ(found.names.size(), kMaxTargetCounterNames);
    EXPECT_EQ(found.dropped, 3u);
}

TEST(StoryTargetCounters, ThisBuildsRecordThenTheEarlierPass) {
    StoryBuildContext context;
    context.counter_targets = std::make_shared<CounterTargets>();
    context.counter_targets->names = {"fig", "sec"};
    context.counter_targets->earlier =
        std::make_shared<const CounterValuesById>(CounterValuesById{{"later", {9, 4}}, {"seen", {7, 7}}});
    context.counters["fig"] = {1, 3};
    record_counter_targets("seen", context);
    set_counter_value("fig", context, 5);
    // The first element of an id wins.
    record_counter_targets("seen", context);
    EXPECT_EQ(target_counter_value("seen", "fig", context), 3);
    EXPECT_EQ(target_counter_value("seen", "sec", context), 0);
    EXPECT_EQ(target_counter_value("later", "fig", context), 9);
    EXPECT_EQ(target_counter_value("later", "other", context), 0);
    EXPECT_EQ(target_counter_value("none", "fig", context), 0);
}

}  // namespace
}  // namespace qm::story
