#include "layout/css_line_box_flowables.h"

#include <algorithm>

#include <gtest/gtest.h>

#include "layout/container_flowable.h"
#include "layout/small_flowables.h"
#include "wrapper_test_kinds.h"

namespace qm::layout::test {
namespace {

TEST(CssLineBox, BaselineSnapping) {
    struct Case {
        Pt target;
        bool round;
        Pt expected;
    };
    const Case cases[] = {
        {mpt(115'400), false, mpt(114'750)}, {mpt(1), false, Pt{}},          {Pt{}, false, Pt{}},
        {pts(-5), false, pts(-5)},           {mpt(-375), false, mpt(-375)},  {mpt(115'125), true, mpt(115'500)},
        {mpt(-375), true, mpt(-750)},        {mpt(-374), true, Pt{}},        {mpt(375), true, mpt(750)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(milli(c.target));
        EXPECT_EQ(snap_line_baseline(c.target, c.round), c.expected);
    }
}

TEST(CssLineBox, DrawsTheContentWithItsBaselineOnTheGrid) {
    struct Case {
        const char* name;
        Script script;
        LineBoxFlags flags;
        Pt expected_y;
    };
    const Case cases[] = {
        {"round down", Script{.last_baseline = pts(15), .inline_baseline = pts(12)}, {}, mpt(99'750)},
        {"round to nearest", Script{.last_baseline = mpt(15'400), .inline_baseline = pts(12)}, {true, false},
         mpt(100'100)},
        {"glyphs above the box", Script{.last_baseline = pts(15), .inline_baseline = pts(16)}, {}, mpt(100'500)},
        {"no alignment baseline", Script{.last_baseline = pts(15)}, {}, mpt(99'750)},
        {"no baseline", Script{}, {}, pts(100)},
        {"several lines", Script{.last_baseline = pts(15), .multiple_lines = true}, {}, pts(100)},
        {"passthrough", Script{.last_baseline = pts(15)}, {false, true}, pts(100)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CssLineBoxFlowable line(ScriptedKind::make("inner", c.script), c.flags);
        Canvas canvas = page_canvas();
        line.draw(canvas, pts(5), pts(100), pts(200), pts(20));
        // Every other draw draws as draw, but for the one with a percentage base, which hands the
        // base on to the content, and a leader, which draws its pattern; both moved as draw moves it.
        line.draw_fixed_height(canvas, pts(5), pts(100), pts(200), pts(20));
        line.draw_leader(canvas, pts(5), pts(100), pts(200), pts(20), pts(1));
        line.draw_stretched_with_basis(canvas, pts(5), pts(100), pts(200), pts(10), pts(20), true);
        const std::string box = "5000," + milli(c.expected_y) + ",200000,20000";
        EXPECT_EQ(recorded(canvas), (std::vector<std::string>{"inner=draw " + box, "inner=draw " + box,
                                                              "inner=draw_leader origin=1000 " + box,
                                                              "inner=draw_stretched_with_basis base=10000 " + box}));
    }
}

TEST(CssLineBox, ForwardsMeasuresAndRewrapsParts) {
    const auto log = std::make_shared<CallLog>();
    const CssLineBoxFlowable line(
        ScriptedKind::make("inner", Script{.size = {pts(30), pts(14)}, .cuts_from = pts(5), .footnote_count = 1}, log),
        LineBoxFlags{false, true});
    EXPECT_EQ(line.wrap_stretched(pts(100), pts(50)), (WrapSize{pts(30), pts(14)}));
    EXPECT_EQ(log->back(), "wrap(100000, 50000)");
    EXPECT_EQ(line.footnotes().size(), 1u);
    EXPECT_FALSE(line.has_auto_height());
    const SplitResult cut = line.split(pts(100), pts(10));
    ASSERT_TRUE(cut.has_value());
    EXPECT_EQ(dynamic_cast<const CssLineBoxFlowable&>(*cut->rest).flags().passthrough, true);
    // The marked copy a rounds, whatever the line box it came from.
    const FlowableBox rounded_box = line.variant_copy_a();
    const auto& rounded = dynamic_cast<const CssLineBoxFlowable&>(*rounded_box);
    EXPECT_TRUE(rounded.flags().round);
    EXPECT_TRUE(rounded.flags().passthrough);
    EXPECT_EQ(scripted_label(&rounded.inner()), "inner variant_a");
    EXPECT_EQ(scripted_label(&dynamic_cast<const CssLineBoxFlowable&>(*line.variant_copy_c()).inner()),
              "inner variant_c");
    EXPECT_EQ(scripted_label(&dynamic_cast<const CssLineBoxFlowable&>(*line.pixel_snapped_copy_a()).inner()),
              "inner copy");
}

TEST(CssPixelHeight, SnapsMeasuredHeights) {
    struct Case {
        Pt inner;
        Pt expected;
    };
    const Case cases[] = {
        {pts(10), mpt(9'750)},     {mpt(10'124), mpt(9'750)},   {mpt(10'125), mpt(10'500)},
        {mpt(374), Pt{}},          {mpt(375), mpt(750)},        {mpt(-374), Pt{}},
        {mpt(-375), mpt(-750)},    {pts(-10), mpt(-9'750)},     {pts(1'000'000), mpt(999'999'750)},
        // The unbounded size stays recognisable.
        {canvas::kPtUnbounded, canvas::kPtUnbounded},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(milli(c.inner));
        const CssPixelHeightFlowable wrapper(ScriptedKind::make("inner", Script{.size = {mpt(10'001), c.inner}}));
        EXPECT_EQ(wrapper.wrap(pts(100), pts(100)), (WrapSize{mpt(10'001), c.expected}));
        EXPECT_EQ(wrapper.wrap_stretched(pts(100), pts(100)).height, c.expected);
        EXPECT_EQ(wrapper.wrap_stretched_with_basis(pts(100), pts(1), pts(100)).height, c.expected);
    }
}

TEST(CssPixelHeight, DrawsNeverReceiveANegativeHeight) {
    const CssPixelHeightFlowable wrapper(
        ScriptedKind::make("inner", Script{.size = {pts(1), pts(10)}, .cuts_from = pts(1), .footnote_count = 1}));
    Canvas canvas = page_canvas();
    wrapper.draw(canvas, pts(1), pts(2), pts(3), pts(-5));
    wrapper.draw_stretched(canvas, pts(1), pts(2), pts(3), pts(4), false);
    wrapper.draw_leader(canvas, pts(1), pts(2), pts(3), pts(-5), pts(9));
    EXPECT_EQ(recorded(canvas), (std::vector<std::string>{"inner=draw 1000,2000,3000,0",
                                                          "inner=draw_stretched 1000,2000,3000,4000",
                                                          "inner=draw 1000,2000,3000,0"}));
    const SplitResult cut = wrapper.split(pts(100), pts(5));
    ASSERT_TRUE(cut.has_value());
    EXPECT_EQ(cut->first->wrap(pts(1), pts(1)).height, mpt(9'750));
    // Footnotes called inside reach pagination.
    EXPECT_EQ(wrapper.footnotes().size(), 1u);
    const FlowableBox copy = wrapper.variant_copy_d(pts(2));
    EXPECT_EQ(scripted_label(&dynamic_cast<const CssPixelHeightFlowable&>(*copy).inner()), "inner copy");
    EXPECT_EQ(wrapper.type_name(), "quillmark::flowable::CssPixelHeightFlowable");
}

// A long list is a pixel-snapped box of many rows: a first part that fits the room left but snaps
// up past it would be refused by pagination, and the whole list forced into one frame.
TEST(CssPixelHeight, FirstPartOfACutFitsAfterSnapping) {
    struct Case {
        Pt avail;
        std::size_t rows;
    } cases[] = {
        // Ten rows, 103.4 pt, snap up to 103.5: nine rows are cut instead.
        {mpt(103'450), 9},
        // With room for the snapped height, ten rows stay.
        {mpt(103'600), 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(milli(c.avail));
        std::vector<FlowableBox> rows;
        for (int i = 0; i < 30; ++i) rows.push_back(std::make_unique<Spacer>(BreakHints{}, mpt(10'340)));
        const CssPixelHeightFlowable list(std::make_unique<ContainerFlowable>(std::move(rows), pts(12), pts(12)));
        const SplitResult cut = list.split(pts(300), c.avail);
        ASSERT_TRUE(cut.has_value());
        const Pt first = cut->first->wrap(pts(300), c.avail).height;
        EXPECT_LE(first, c.avail);
        const auto& inner = dynamic_cast<const ContainerFlowable&>(
            dynamic_cast<const CssPixelHeightFlowable&>(*cut->first).inner());
        EXPECT_EQ(inner.children.size(), c.rows);
    }
}

// Nested pixel-snapped boxes, each a line above the next, around content whose first part snaps
// up past the room: the content is cut once, not once at the room and again below it by each level,
// which cut the innermost content again at every level.
TEST(CssPixelHeight, NestedBoxesCutTheirContentOnce) {
    const auto log = std::make_shared<CallLog>();
    FlowableBox box = ScriptedKind::make("inner", Script{.size = {pts(100), mpt(10'400)}, .cuts_from = Pt{}}, log);
    constexpr int kDepth = 12;
    for (int level = 0; level < kDepth; ++level) {
        std::vector<FlowableBox> children;
        children.push_back(std::make_unique<Spacer>(BreakHints{}, pts(3)));
        children.push_back(std::move(box));
        box = std::make_unique<CssPixelHeightFlowable>(
            std::make_unique<ContainerFlowable>(std::move(children), pts(12), pts(12)));
    }
    // 46.45 pt: 700 milli-points past a whole pixel at every level.
    (void)box->split(pts(100), mpt(46'450));
    const auto splits = std::count_if(log->begin(), log->end(), [](const std::string& call) {
        return call.starts_with("split(");
    });
    EXPECT_EQ(splits, 1);
}

TEST(CssPixelHeight, CopiesTheWholeChain) {
    const CssPixelHeightFlowable chain(
        std::make_unique<CssLineBoxFlowable>(ScriptedKind::make("text", Script{}), LineBoxFlags{true, false}));
    const FlowableBox copy = chain.clone_box();
    const auto& outer = dynamic_cast<const CssPixelHeightFlowable&>(*copy);
    const auto& line = dynamic_cast<const CssLineBoxFlowable&>(outer.inner());
    EXPECT_NE(&line, &chain.inner());
    EXPECT_TRUE(line.flags().round);
    EXPECT_EQ(scripted_label(&line.inner()), "text copy");
}

}  // namespace
}  // namespace qm::layout::test
