// The footnote call (a raised call mark that hands its footnote to pagination) and the
// continuation that carries footnotes to a later page.

#include <gtest/gtest.h>

#include "container_test_kinds.h"
#include "layout/footnote_flowables.h"
#include "recorded_commands.h"

namespace qm::layout {
namespace {

using namespace test;

FootnoteEntry note(double body_height) {
    FootnoteEntry entry;
    entry.area_max_height = pt(100);
    entry.rule_thickness = pt(0.5);
    entry.draw_rule = true;
    entry.body = block("note", body_height);
    entry.footnote_policy = FootnotePolicy::Line;
    return entry;
}

TEST(FootnoteCall, DrawsTheMarkRaisedAndMeasuresAsTheMark) {
    BlockKind::Settings mark;
    mark.width = pt(6);
    mark.height = pt(9);
    mark.first_baseline = pt(7);
    mark.natural = pt(6);
    const FootnoteCallFlowable call(note(20), block("mark", mark), pt(-4.56));
    EXPECT_EQ(call.wrap(pt(300), pt(300)), (WrapSize{pt(6), pt(9)}));
    EXPECT_EQ(call.first_baseline(pt(300)), pt(7));
    EXPECT_EQ(call.natural_width(), pt(6));
    Canvas canvas = blank_canvas();
    call.draw(canvas, pt(10), pt(100), pt(6), pt(9));
    const auto drawn = metas(canvas.commands());
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_EQ(drawn[0].second, canvas::debug_text(Rect{pt(10), pt(95.44), pt(6), pt(9)}));
}

TEST(FootnoteCall, RaiseSaturatesAtTheEndOfTheRange) {
    const FootnoteCallFlowable call(note(20), block("mark", 9), pt(-10));
    Canvas canvas = blank_canvas();
    call.draw(canvas, Pt{}, Pt::from_raw(canvas::kPtRawMin), pt(6), pt(9));
    EXPECT_EQ(metas(canvas.commands())[0].second,
              canvas::debug_text(Rect{Pt{}, canvas::pt_sub(Pt::from_raw(canvas::kPtRawMin), Pt{}), pt(6), pt(9)}));
}

TEST(FootnoteCall, EveryCallOfFootnotesCopiesTheBody) {
    const FootnoteCallFlowable call(note(20), block("mark", 9), Pt{});
    std::vector<FootnoteEntry> a = call.footnotes();
    std::vector<FootnoteEntry> b = call.footnotes();
    ASSERT_EQ(a.size(), 1u);
    ASSERT_EQ(b.size(), 1u);
    EXPECT_NE(a[0].body.get(), b[0].body.get());
    EXPECT_NE(a[0].body.get(), call.footnote().body.get());
    EXPECT_EQ(a[0].area_max_height, pt(100));
    EXPECT_EQ(a[0].footnote_policy, FootnotePolicy::Line);
    a.clear();
    EXPECT_EQ(b[0].body->wrap(pt(100), pt(100)).height, pt(20));
}

TEST(FootnoteCall, CopiesShareNothing) {
    const FootnoteCallFlowable call(note(20), block("mark", 9), pt(-2));
    const FlowableBox copy = call.clone_box();
    const auto& c = dynamic_cast<const FootnoteCallFlowable&>(*copy);
    EXPECT_NE(&c.call_mark(), &call.call_mark());
    EXPECT_NE(c.footnote().body.get(), call.footnote().body.get());
    EXPECT_EQ(c.raise(), pt(-2));
    EXPECT_FALSE(call.split(pt(100), pt(1)));
}

TEST(FootnoteContinuation, CarriesItsFootnotesWithoutSize) {
    std::vector<FootnoteEntry> carried;
    carried.push_back(note(20));
    carried.back().area_max_height.reset();
    const FootnoteContinuationFlowable continuation(std::move(carried));
    EXPECT_EQ(continuation.type_name(), "FootnoteContinuationFlowable");
    EXPECT_EQ(continuation.wrap(pt(300), pt(300)), (WrapSize{}));
    const auto first = continuation.footnotes();
    const auto second = continuation.footnotes();
    ASSERT_EQ(first.size(), 1u);
    EXPECT_NE(first[0].body.get(), second[0].body.get());
    EXPECT_FALSE(first[0].area_max_height);
    Canvas canvas = blank_canvas();
    continuation.draw(canvas, Pt{}, Pt{}, pt(100), pt(100));
    EXPECT_TRUE(canvas.commands().empty());
}

// The carried footnotes open the next page, and the flow goes on below them on that page.
TEST(FootnoteContinuation, BreaksBeforeOnlySoTheFlowContinuesOnItsPage) {
    const FootnoteContinuationFlowable continuation({});
    BreakHints expected;
    expected.break_before = BreakValue::Page;
    EXPECT_EQ(continuation.break_hints(), expected);
}

}  // namespace
}  // namespace qm::layout
