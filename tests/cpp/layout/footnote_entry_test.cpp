#include "layout/footnote_entry.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "container_test_kinds.h"
#include "flowable_test_kinds.h"

namespace qm::layout::test {
namespace {

FootnoteEntry entry_with_body(const std::string& label) {
    FootnoteEntry entry;
    entry.area_max_height = pts(200);
    entry.rule_thickness = mpt(750);
    entry.rule_color = canvas::Color{0.25f, 0.5f, 1.0f};
    entry.rule_gap = pts(6);
    entry.draw_rule = true;
    entry.body = std::make_unique<ProbeKind>(label, ProbeKind::Settings{});
    entry.footnote_display = FootnoteDisplay::Compact;
    entry.footnote_policy = FootnotePolicy::Line;
    return entry;
}

TEST(FootnoteEntry, CloneCopiesEveryFieldAndTheBodyApart) {
    FootnoteEntry source = entry_with_body("note");
    FootnoteEntry copy = source.clone();

    EXPECT_EQ(copy.area_max_height, source.area_max_height);
    EXPECT_EQ(copy.rule_thickness, source.rule_thickness);
    EXPECT_EQ(copy.rule_color, source.rule_color);
    EXPECT_EQ(copy.rule_gap, source.rule_gap);
    EXPECT_EQ(copy.draw_rule, source.draw_rule);
    EXPECT_EQ(copy.footnote_display, source.footnote_display);
    EXPECT_EQ(copy.footnote_policy, source.footnote_policy);
    EXPECT_EQ(probe_label(copy.body), "note copy");
    EXPECT_NE(copy.body.get(), source.body.get());

    // Dropping the copy leaves the source's body intact.
    copy = FootnoteEntry{};
    EXPECT_EQ(probe_label(source.body), "note");
}

TEST(FootnoteEntry, CloneOfAnEntryWithoutBody) {
    FootnoteEntry source;
    source.rule_gap = pts(3);
    const FootnoteEntry copy = source.clone();
    EXPECT_EQ(copy.body, nullptr);
    EXPECT_EQ(copy.rule_gap, pts(3));
    EXPECT_FALSE(copy.area_max_height.has_value());
}

TEST(FootnoteEntry, ListCopyKeepsLengthAndOrder) {
    std::vector<FootnoteEntry> entries;
    entries.push_back(entry_with_body("a"));
    entries.push_back(entry_with_body("b"));
    entries.push_back(entry_with_body("c"));
    entries[1].footnote_policy = FootnotePolicy::Auto;

    const std::vector<FootnoteEntry> copies = clone_footnote_entries(entries);
    ASSERT_EQ(copies.size(), 3u);
    EXPECT_EQ(probe_label(copies[0].body), "a copy");
    EXPECT_EQ(probe_label(copies[1].body), "b copy");
    EXPECT_EQ(probe_label(copies[2].body), "c copy");
    EXPECT_EQ(copies[1].footnote_policy, FootnotePolicy::Auto);
    EXPECT_TRUE(clone_footnote_entries({}).empty());
}

// Any policy but `auto` places the footnote with its call past the area's limit; only `line`
// cuts a block container before the call.
TEST(FootnoteEntry, PolicyRules) {
    struct Case {
        FootnotePolicy policy;
        bool placed_with_call, cut_before_call;
    };
    const Case cases[] = {
        {FootnotePolicy::Auto, false, false},
        {FootnotePolicy::Line, true, true},
        {FootnotePolicy::Block, true, false},
    };
    for (const Case& c : cases) {
        FootnoteEntry entry;
        entry.footnote_policy = c.policy;
        EXPECT_EQ(entry.placed_with_call(), c.placed_with_call) << static_cast<int>(c.policy);
        EXPECT_EQ(entry.cut_before_call(), c.cut_before_call) << static_cast<int>(c.policy);
    }
}


FootnoteEntry note(double height, FootnoteDisplay display) {
    FootnoteEntry entry;
    entry.body = block("note", height);
    entry.footnote_display = display;
    return entry;
}

// Footnotes joined batch after batch add up to the area the whole list takes: an inline run
// that spans two batches counts its tallest note once, and the area settings are the very
// first entry's.
TEST(FootnoteAreaTally, JoiningBatchesGivesTheHeightOfTheWholeList) {
    using D = FootnoteDisplay;
    struct Case {
        std::optional<double> limit;
        double expected;
    };
    for (const Case& c : {Case{std::nullopt, 25}, Case{20, 20}, Case{-4, 0}}) {
        std::vector<FootnoteEntry> all;
        all.push_back(note(10, D::Block));
        all.push_back(note(4, D::Inline));
        all.push_back(note(7, D::Inline));
        all.push_back(note(5, D::Compact));
        all.push_back(note(3, D::Block));
        all.push_back(note(2, D::Inline));
        all.front().rule_gap = pt(2);
        all.front().rule_thickness = pt(1);
        all.front().draw_rule = true;
        if (c.limit) all.front().area_max_height = pt(*c.limit);
        // A later entry's settings speak for nothing.
        all[3].area_max_height = pt(1);
        all[3].rule_gap = pt(50);
        ASSERT_EQ(footnote_area_height(all, pt(100)), pt(c.expected));

        for (std::size_t cut = 0; cut <= all.size(); ++cut) {
            std::vector<FootnoteEntry> head = clone_footnote_entries(all);
            std::vector<FootnoteEntry> tail(std::make_move_iterator(head.begin() + static_cast<std::ptrdiff_t>(cut)),
                                            std::make_move_iterator(head.end()));
            head.resize(cut);
            const FootnoteAreaTally first = FootnoteAreaTally{}.with(head, pt(100));
            EXPECT_EQ(first.height(), footnote_area_height(head, pt(100))) << cut;
            const FootnoteAreaTally both = first.with({}, pt(100)).with(tail, pt(100));
            EXPECT_EQ(both.height(), pt(c.expected)) << cut;
            EXPECT_EQ(both.stacked_height(), stacked_items_height(all, pt(100))) << cut;
        }
    }
    EXPECT_EQ(FootnoteAreaTally{}.height(), Pt{});
}

}  // namespace
}  // namespace qm::layout::test
