#include "layout/expanded_width_flowable.h"

#include <gtest/gtest.h>

#include "wrapper_test_kinds.h"

namespace qm::layout::test {
namespace {

ExpandedWidthSettings settings(std::int32_t multiplier, Pt extra, Pt extra_height = Pt{},
                               std::uint32_t column_span = 1, std::uint32_t row_span = 1) {
    return ExpandedWidthSettings{multiplier, extra, extra_height, column_span, row_span};
}

TEST(ExpandedWidthRules, NarrowingMapsAnswersBackToTheSlot) {
    struct Case {
        std::int32_t multiplier;
        Pt extra;
        Pt answer;
        Pt expected;
    };
    const Case cases[] = {
        {1, Pt{}, pts(50), pts(50)},        {2, Pt{}, pts(50), pts(25)},
        {2, pts(10), pts(50), pts(20)},     {3, pts(10), pts(50), mpt(13333)},
        {4, pts(6), pts(51), mpt(11250)},   {2, Pt{}, mpt(3), mpt(2)},
        {2, Pt{}, mpt(1), mpt(1)},          {2, Pt{}, mpt(41001), mpt(20501)},
        {2, Pt{}, mpt(41003), mpt(20502)},  {2, pts(10), pts(5), Pt{}},
        {0, pts(10), pts(50), pts(40)},     {-2, Pt{}, pts(10), pts(10)},
        {3, pts(10), pts(130), pts(40)},    {1, pts(50), pts(40), Pt{}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.multiplier << " " << milli(c.extra) << " " << milli(c.answer));
        EXPECT_EQ(narrow_width(settings(c.multiplier, c.extra), c.answer), c.expected);
    }
}

TEST(ExpandedWidthRules, WideningAndGrowing) {
    EXPECT_EQ(widen_width(settings(2, pts(50)), pts(100)), pts(250));
    EXPECT_EQ(widen_width(settings(0, pts(10)), pts(100)), pts(10));
    EXPECT_EQ(widen_width(settings(-2, Pt{}), pts(100)), pts(-200));
    // Extreme widths saturate instead of wrapping around.
    EXPECT_EQ(widen_width(settings(2, pts(5)), pts(2'000'000'000)), Pt::from_raw(canvas::kPtRawMax));
    EXPECT_EQ(widen_width(settings(-2, Pt{}), pts(2'000'000'000)), Pt::from_raw(canvas::kPtRawMin));

    const ExpandedWidthSettings grow = settings(1, Pt{}, pts(30));
    EXPECT_EQ(grow_height(grow, pts(200)), pts(230));
    EXPECT_EQ(grow_height(grow, pts(-10)), pts(20));
    EXPECT_EQ(grow_height(grow, canvas::kPtUnbounded), canvas::kPtUnbounded);
    EXPECT_EQ(grow_height(grow, mpt(999'999'999'500)), mpt(1'000'000'029'500));
}

TEST(ExpandedWidthFlowable, AsksTheContentAtTheWidenedScale) {
    const auto log = std::make_shared<CallLog>();
    const Script script{.size = {pts(230), pts(40)}, .natural_width = pts(130), .last_baseline = pts(8),
                        .max_content_width = pts(77)};
    const ExpandedWidthFlowable wrapper(ScriptedKind::make("inner", script, log), settings(2, pts(50), pts(30)));

    EXPECT_EQ(wrapper.wrap(pts(100), pts(200)), (WrapSize{pts(230), pts(40)}));
    wrapper.wrap(pts(100), canvas::kPtUnbounded);
    wrapper.wrap_stretched_with_basis(pts(100), pts(60), pts(200));
    EXPECT_EQ(wrapper.natural_width(), pts(40));
    EXPECT_EQ(wrapper.inline_baseline(pts(100)), pts(8));
    wrapper.positioned_size(pts(100), pts(50));
    EXPECT_EQ(*log, (CallLog{"wrap(250000, 230000)", "wrap(250000, 1000000000000)",
                             "wrap_stretched_with_basis(250000, 170000, 230000)", "natural_width()",
                             "last_baseline(250000)", "positioned_size(250000, 80000)"}));

    Canvas canvas = page_canvas();
    wrapper.draw(canvas, pts(1), pts(2), pts(100), pts(200));
    wrapper.draw_stretched_with_basis(canvas, pts(1), pts(2), pts(100), pts(60), pts(200), false);
    EXPECT_EQ(recorded(canvas), (std::vector<std::string>{"inner=draw 1000,2000,250000,230000",
                                                          "inner=draw_stretched_with_basis base=170000 "
                                                          "1000,2000,250000,230000"}));
}

TEST(ExpandedWidthFlowable, TransparentWithNeutralSettings) {
    const Script script{.size = {pts(30), pts(40)}, .natural_width = pts(33), .last_baseline = pts(8)};
    const ExpandedWidthFlowable wrapper(ScriptedKind::make("inner", script), ExpandedWidthSettings{});
    const ScriptedKind& inner = dynamic_cast<const ScriptedKind&>(wrapper.inner());
    EXPECT_EQ(wrapper.wrap(pts(100), pts(50)), inner.wrap(pts(100), pts(50)));
    EXPECT_EQ(wrapper.natural_width(), inner.natural_width());
    EXPECT_EQ(wrapper.min_content_width(pts(100)), inner.min_content_width(pts(100)));
    EXPECT_EQ(wrapper.last_baseline(pts(100)), inner.last_baseline(pts(100)));
    EXPECT_EQ(wrapper.type_name(), "quillmark::flowable::ExpandedWidthFlowable");
}

TEST(ExpandedWidthFlowable, GridSpansAndCuts) {
    const auto log = std::make_shared<CallLog>();
    const Script script{.max_content_width = pts(90), .cuts_from = pts(1)};
    const ExpandedWidthFlowable single(ScriptedKind::make("inner", script, log), settings(3, pts(10), pts(7), 1, 1));
    EXPECT_FALSE(single.span_max_content_width(pts(100)).has_value());
    EXPECT_FALSE(single.split_spanning_item(pts(100), pts(50), false).has_value());
    EXPECT_TRUE(log->empty());

    const ExpandedWidthFlowable spanning(ScriptedKind::make("inner", script, log), settings(3, pts(10), pts(7), 2, 3));
    EXPECT_EQ(spanning.grid_column_span(), 2u);
    EXPECT_EQ(spanning.grid_row_span(), 3u);
    // The whole max-content width at the width received, not widened nor narrowed.
    EXPECT_EQ(spanning.span_max_content_width(pts(100)), pts(90));

    const SplitResult rows = spanning.split_spanning_item(pts(100), pts(50), false);
    ASSERT_TRUE(rows.has_value());
    for (const FlowableBox* part : {&rows->first, &rows->rest}) {
        const auto& wrapped = dynamic_cast<const ExpandedWidthFlowable&>(**part);
        EXPECT_EQ(wrapped.settings(), settings(3, pts(10), Pt{}, 2, 1));
    }
    const FragmentSplit fragment = spanning.split_grid_row_fragment(pts(100), pts(50));
    ASSERT_EQ(fragment.state, FragmentState::Cut);
    EXPECT_EQ(dynamic_cast<const ExpandedWidthFlowable&>(*fragment.rest).settings(), settings(3, pts(10), Pt{}, 2, 3));
    const SplitResult ordinary = spanning.split(pts(100), pts(50));
    ASSERT_TRUE(ordinary.has_value());
    EXPECT_EQ(dynamic_cast<const ExpandedWidthFlowable&>(*ordinary->first).settings(), spanning.settings());
    const FlowableBox extended = spanning.with_extent(pts(-5));
    EXPECT_EQ(scripted_label(&dynamic_cast<const ExpandedWidthFlowable&>(*extended).inner()), "inner extent=0");
    EXPECT_EQ(dynamic_cast<const ExpandedWidthFlowable&>(*extended).settings(), spanning.settings());

    EXPECT_EQ(*log, (CallLog{"max_content_width(100000)", "split(310000, 50000)",
                             "split_grid_row_fragment(310000, 57000)", "split(310000, 57000)"}));
}

TEST(ExpandedWidthFlowable, RefusedCutsCreateNothing) {
    const Script script{.size = {pts(30), pts(20)}};
    const ExpandedWidthFlowable wrapper(ScriptedKind::make("inner", script), settings(2, Pt{}, Pt{}, 2, 2));
    EXPECT_FALSE(wrapper.split(pts(100), pts(50)).has_value());
    EXPECT_FALSE(wrapper.split_spanning_item(pts(100), pts(50), false).has_value());
    EXPECT_FALSE(wrapper.split_spanning_item(pts(100), pts(50), true).has_value());
    const FragmentSplit fragment = wrapper.split_grid_row_fragment(pts(100), pts(50));
    EXPECT_EQ(fragment.state, FragmentState::NoCut);
    EXPECT_EQ(fragment.first, nullptr);
}

// An item that its content's cut refuses: an empty one stands in both rows' parts wherever it
// is; one with content asks for its grid-row fragment only at the top of a frame.
TEST(ExpandedWidthFlowable, SpanningItemsTheContentDoesNotCut) {
    const auto log = std::make_shared<CallLog>();
    const ExpandedWidthFlowable empty(ScriptedKind::make("empty", Script{}, log), settings(1, Pt{}, pts(5), 1, 2));
    const SplitResult parts = empty.split_spanning_item(pts(100), pts(50), false);
    ASSERT_TRUE(parts.has_value());
    for (const FlowableBox* part : {&parts->first, &parts->rest}) {
        const auto& wrapped = dynamic_cast<const ExpandedWidthFlowable&>(**part);
        EXPECT_EQ(scripted_label(&wrapped.inner()), "empty copy");
        EXPECT_EQ(wrapped.settings(), settings(1, Pt{}, Pt{}, 1, 1));
    }

    const Script filled{.size = {pts(30), pts(20)}, .cuts_from = pts(60)};
    const ExpandedWidthFlowable item(ScriptedKind::make("item", filled, log), settings(1, Pt{}, Pt{}, 1, 2));
    const std::string natural = "wrap(100000, " + milli(canvas::kPtUnbounded) + ")";
    log->clear();
    EXPECT_FALSE(item.split_spanning_item(pts(100), pts(50), false).has_value());
    EXPECT_EQ(*log, (CallLog{"split(100000, 50000)", natural}));
    log->clear();
    EXPECT_FALSE(item.split_spanning_item(pts(100), pts(50), true).has_value());
    EXPECT_EQ(*log, (CallLog{"split(100000, 50000)", natural, "split_grid_row_fragment(100000, 50000)"}));
}

TEST(ExpandedWidthFlowable, DebugLineOfStretchedDraws) {
    EXPECT_EQ(expanded_draw_debug_line(settings(-2, pts(1)), pts(1), pts(5)),
              "expanded grid draw input_width=Pt(I32F32(4294967296)) multiplier=-2 extra=Pt(I32F32(4294967296)) "
              "output_width=Pt(I32F32(-4294967296)) height=Pt(I32F32(21474836480))");
}

}  // namespace
}  // namespace qm::layout::test
