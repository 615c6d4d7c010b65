#include "layout/footnote_split.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace qm::layout {
namespace {


// Entries whose stacked height is the sum of their rule gaps (in whole points).
std::vector<FootnoteEntry> entries_of(std::optional<std::int64_t> limit, std::initializer_list<std::int64_t> heights,
                                      std::initializer_list<std::size_t> placed_with_call = {}) {
    std::vector<FootnoteEntry> out;
    for (std::int64_t h : heights) {
        FootnoteEntry e;
        e.rule_gap = canvas::pt_from_milli(h * 1000);
        out.push_back(std::move(e));
    }
    if (!out.empty() && limit) out.front().area_max_height = canvas::pt_from_milli(*limit * 1000);
    for (std::size_t i : placed_with_call) out[i].footnote_policy = FootnotePolicy::Line;
    return out;
}

canvas::Pt summed(const std::vector<FootnoteEntry>& entries) {
    canvas::Pt sum{};
    for (const FootnoteEntry& e : entries) sum = canvas::pt_add(sum, e.rule_gap);
    return sum;
}

std::vector<std::int64_t> heights_of(const std::vector<FootnoteEntry>& entries) {
    std::vector<std::int64_t> out;
    for (const FootnoteEntry& e : entries) out.push_back(canvas::pt_to_milli(e.rule_gap) / 1000);
    return out;
}

TEST(FootnoteSplit, FitsInOrderAndCarriesTheRest) {
    struct Case {
        const char* name;
        std::vector<FootnoteEntry> entries;
        std::vector<std::int64_t> fitting;
        std::vector<std::int64_t> carried;
    };
    std::vector<Case> cases;
    cases.push_back({"NoEntries", entries_of(10, {}), {}, {}});
    cases.push_back({"NoLimit", entries_of(std::nullopt, {50, 60}), {50, 60}, {}});
    cases.push_back({"LimitReached", entries_of(25, {10, 15, 1}), {10, 15}, {1}});
    cases.push_back({"SmallOneAfterOverflowWaitsToo", entries_of(25, {10, 20, 1}), {10}, {20, 1}});
    cases.push_back({"ZeroLimit", entries_of(0, {5, 1}), {}, {5, 1}});
    cases.push_back({"ZeroLimitPlacedWithCall", entries_of(0, {5, 1}, {0}), {5}, {1}});
    cases.push_back({"NegativeLimitIsZero", entries_of(-5, {0, 1}), {0}, {1}});
    for (Case& c : cases) {
        const FootnoteSplit split = split_footnotes_by_height(c.entries, summed);
        EXPECT_EQ(heights_of(split.fitting), c.fitting) << c.name;
        EXPECT_EQ(heights_of(split.carried), c.carried) << c.name;
        EXPECT_EQ(heights_of(c.entries).size(), c.fitting.size() + c.carried.size()) << c.name;  // input kept
    }
}

}  // namespace
}  // namespace qm::layout
