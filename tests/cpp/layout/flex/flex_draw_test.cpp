#include <gtest/gtest.h>

#include <algorithm>

#include "layout/flex/flex_draw.h"
#include "flex_test_kinds.h"

namespace qm::layout::test {
namespace {

std::vector<Pt> xs(const std::vector<FlexDrawRecord>& records) {
    std::vector<Pt> out;
    for (const FlexDrawRecord& r : records) out.push_back(r.x);
    return out;
}
std::vector<Pt> ys(const std::vector<FlexDrawRecord>& records) {
    std::vector<Pt> out;
    for (const FlexDrawRecord& r : records) out.push_back(r.y);
    return out;
}

TEST(FlexDraw, DistributionOfASingleRow) {
    // W 300, gap 3, main sizes 50, 60, 70: free 114.
    struct Case {
        std::uint8_t justify;
        std::vector<std::int64_t> x;
    };
    const std::vector<Case> cases = {
        {kDistributeStart, {0, 53'000, 116'000}},         {kDistributeEnd, {114'000, 167'000, 230'000}},
        {kDistributeCenter, {57'000, 110'000, 173'000}},  {kDistributeSafeCenterOrStretch, {57'000, 110'000, 173'000}},
        {kDistributeSpaceBetween, {0, 110'000, 230'000}}, {kDistributeSpaceAround, {19'000, 110'000, 211'000}},
        {kDistributeSpaceEvenly, {28'500, 110'000, 201'500}},
    };
    for (const Case& c : cases) {
        std::vector<FlexItemInput> items;
        for (int i = 0; i < 3; ++i) items.push_back(flex_input({.height = pts(5)}));
        auto flex = make_container(std::move(items), {.justify_content = c.justify, .gap = CssLength::absolute(pts(3))});
        FlexLayout layout;
        SingleRow row;
        row.line.main_sizes = {pts(50), pts(60), pts(70)};
        row.line.outer_sizes = row.line.main_sizes;
        row.line.item_sizes = {{pts(50), pts(5)}, {pts(60), pts(5)}, {pts(70), pts(5)}};
        row.line.line_height = pts(5);
        row.ratio_sizes.resize(3);
        layout.shape = row;
        EXPECT_EQ(xs(flex_draw_records(*flex, layout, Pt{}, Pt{}, pts(300), canvas::kPtUnbounded)), milli(c.x))
            << int(c.justify);
    }
}

TEST(FlexDraw, DistributionRoundsShares) {
    EXPECT_EQ(flex_distribute(kDistributeSpaceAround, mpt(1'001), 3, Pt{}, true).lead, mpt(167));
    EXPECT_EQ(flex_distribute(kDistributeSpaceAround, mpt(1'001), 3, Pt{}, true).spacing, mpt(334));
    EXPECT_EQ(flex_distribute(kDistributeSpaceAround, mpt(1), 3, Pt{}, true).lead, Pt{});
    EXPECT_EQ(flex_distribute(kDistributeSpaceBetween, pts(100), 3, Pt{}, false).spacing, Pt{});
}

// Single-line row at x 7, y 100, W 500, line 50, sizes (100, 5), (200, 6), (300, 7), main sizes
// 10, 20, 30.
struct RowFixture {
    std::unique_ptr<FlexFlowable> flex;
    FlexLayout layout;

    explicit RowFixture(std::vector<TestBox::Settings> boxes, std::uint8_t align = kAlignStart) {
        std::vector<FlexItemInput> items;
        for (TestBox::Settings& box : boxes) items.push_back(flex_input(std::move(box)));
        flex = make_container(std::move(items), {.align_items = align});
        SingleRow row;
        row.line.main_sizes = {pts(10), pts(20), pts(30)};
        row.line.outer_sizes = row.line.main_sizes;
        row.line.item_sizes = {{pts(100), pts(5)}, {pts(200), pts(6)}, {pts(300), pts(7)}};
        row.line.line_height = pts(50);
        row.ratio_sizes.resize(3);
        layout.shape = row;
    }
    std::vector<FlexDrawRecord> records() const {
        return flex_draw_records(*flex, layout, pts(7), pts(100), pts(500), canvas::kPtUnbounded);
    }
};

std::vector<TestBox::Settings> three(std::optional<MarginSet> second_margins = std::nullopt, bool auto_height = false) {
    std::vector<TestBox::Settings> boxes(3);
    for (TestBox::Settings& box : boxes) box.auto_height = auto_height;
    boxes[1].margins = second_margins;
    return boxes;
}

TEST(FlexDraw, HorizontalPlacementCrossOffsets) {
    struct Case {
        const char* name;
        std::uint8_t align;
        bool cross_reversed;
        bool auto_height;
        std::vector<std::int64_t> y;
    };
    const std::vector<Case> cases = {
        {"start", kAlignStart, false, false, {100'000, 100'000, 100'000}},
        {"end", kAlignEnd, false, false, {145'000, 144'000, 143'000}},
        {"center", kAlignCenter, false, false, {122'500, 122'000, 121'500}},
        {"stretch", kAlignStretch, false, false, {100'000, 100'000, 100'000}},
        {"reversed start", kAlignStart, true, false, {145'000, 144'000, 143'000}},
        {"reversed end", kAlignEnd, true, false, {100'000, 100'000, 100'000}},
        {"reversed stretch, fixed heights", kAlignStretch, true, false, {145'000, 144'000, 143'000}},
        {"reversed stretch, auto heights", kAlignStretch, true, true, {100'000, 100'000, 100'000}},
    };
    for (const Case& c : cases) {
        RowFixture fixture(three(std::nullopt, c.auto_height), c.align);
        fixture.flex->set_cross_reversed(c.cross_reversed);
        const std::vector<FlexDrawRecord> records = fixture.records();
        EXPECT_EQ(ys(records), milli(c.y)) << c.name;
        EXPECT_EQ(xs(records), milli({7'000, 17'000, 37'000})) << c.name;
        EXPECT_EQ(records[0].stretched, c.align == kAlignStretch) << c.name;
        EXPECT_EQ(records[2].height, pts(50)) << c.name;
    }
}

TEST(FlexDraw, HorizontalPlacementBaselinesAndAutoMargins) {
    std::vector<TestBox::Settings> boxes = three();
    boxes[0].first_baseline = pts(4);
    boxes[1].first_baseline = pts(9);
    boxes[2].first_baseline = pts(2);
    EXPECT_EQ(ys(RowFixture(boxes, kAlignBaseline).records()), milli({105'000, 100'000, 107'000}));

    const MarginSet top_auto{std::nullopt, Pt{}, Pt{}, Pt{}};
    const MarginSet bottom_auto{Pt{}, Pt{}, std::nullopt, Pt{}};
    const MarginSet both_auto{std::nullopt, Pt{}, std::nullopt, Pt{}};
    EXPECT_EQ(ys(RowFixture(three(top_auto)).records())[1], pts(144));
    EXPECT_EQ(ys(RowFixture(three(bottom_auto)).records())[1], pts(100));
    EXPECT_EQ(ys(RowFixture(three(both_auto)).records())[1], pts(122));
    RowFixture reversed(three(top_auto));
    reversed.flex->set_cross_reversed(true);
    EXPECT_EQ(ys(reversed.records())[1], pts(100));

    const MarginSet left_auto{Pt{}, Pt{}, Pt{}, std::nullopt};
    EXPECT_EQ(xs(RowFixture(three(left_auto)).records()), milli({7'000, 457'000, 477'000}));
}

TEST(FlexDraw, HorizontalPlacementMainReversedWithGap) {
    RowFixture fixture(three());
    fixture.flex->set_main_reversed(true);
    fixture.flex->set_horizontal_gap(CssLength::absolute(pts(5)));
    EXPECT_EQ(xs(fixture.records()), milli({497'000, 472'000, 437'000}));
}

TEST(FlexDraw, OutOfFlowItemIsPlacedAsTheLinesOnlyItem) {
    const std::vector<std::int64_t> expected = {0, 267'000, 133'500, 133'500, 0, 133'500, 133'500};
    for (std::uint8_t justify = 0; justify <= 6; ++justify) {
        std::vector<FlexItemInput> items;
        items.push_back(flex_input({.out_of_flow = true, .positioned_size = WrapSize{pts(33), pts(22)}}));
        auto flex = make_container(std::move(items), {.justify_content = justify, .align_items = kAlignEnd});
        FlexLayout layout;
        SingleRow row;
        row.line.main_sizes = {Pt{}};
        row.line.outer_sizes = {Pt{}};
        row.line.item_sizes = {WrapSize{}};
        row.line.line_height = pts(40);
        row.ratio_sizes.resize(1);
        layout.shape = row;
        const std::vector<FlexDrawRecord> records = flex_draw_records(*flex, layout, Pt{}, Pt{}, pts(300), pts(40));
        EXPECT_EQ(records[0].x, mpt(expected[justify])) << int(justify);
        EXPECT_EQ(records[0].y, pts(18)) << int(justify);
    }
}

TEST(FlexDraw, WrappedRowsAlignContentAndWrapReverse) {
    // Content 100, lines 40 and 18, gap 7, y 20: free 35.
    struct Case {
        std::uint8_t align_content;
        std::int64_t first_top;
        std::int64_t second_top;
    };
    const std::vector<Case> cases = {
        {kDistributeStart, 20'000, 67'000},        {kDistributeSafeCenterOrStretch, 20'000, 67'000},
        {kDistributeEnd, 55'000, 102'000},         {kDistributeCenter, 37'500, 84'500},
        {kDistributeSpaceBetween, 20'000, 102'000}, {kDistributeSpaceAround, 28'750, 93'250},
        {kDistributeSpaceEvenly, 31'667, 90'334},
    };
    const auto layout_of = [](const FlexFlowable& flex) {
        FlexLayout layout;
        FlexLineLayout first{{0, 1}, {{pts(10), pts(10)}, {pts(10), pts(10)}, {{pts(10), pts(23)}, {pts(10), pts(34)}}, pts(40)}};
        FlexLineLayout second{{2}, {{pts(10)}, {pts(10)}, {{pts(10), pts(15)}}, pts(18)}};
        layout.shape = flex_wrapped_rows(flex, {first, second}, pts(100));
        return layout;
    };
    for (const Case& c : cases) {
        std::vector<FlexItemInput> items;
        for (int i = 0; i < 3; ++i) items.push_back(flex_input({}));
        auto flex = make_container(std::move(items), {.multi_line = true, .align_content = c.align_content,
                                                      .gap = CssLength::absolute(pts(7))});
        const std::vector<FlexDrawRecord> records = flex_draw_records(*flex, layout_of(*flex), Pt{}, pts(20), pts(500), pts(500));
        EXPECT_EQ(records[0].y, mpt(c.first_top)) << int(c.align_content);
        EXPECT_EQ(records[2].y, mpt(c.second_top)) << int(c.align_content);
    }
    std::vector<FlexItemInput> items;
    for (int i = 0; i < 3; ++i) items.push_back(flex_input({}));
    auto flex = make_container(std::move(items), {.multi_line = true, .gap = CssLength::absolute(pts(7))});
    flex->set_wrap_reverse(true);
    EXPECT_EQ(ys(flex_draw_records(*flex, layout_of(*flex), Pt{}, pts(20), pts(500), pts(500))), milli({97'000, 86'000, 58'000}));
    flex->set_cross_reversed(true);
    EXPECT_EQ(ys(flex_draw_records(*flex, layout_of(*flex), Pt{}, pts(20), pts(500), pts(500))), milli({20'000, 20'000, 67'000}));
}

TEST(FlexDraw, GridRowsSnapTheirCrossSizeAndJustifyInTheirSlots) {
    std::vector<FlexItemInput> items;
    items.push_back(flex_input({}));
    auto flex = make_container(std::move(items), {.multi_line = true});
    flex->set_grid_columns(1);
    flex->set_justify_items(kAlignEnd);
    FlexLayout layout;
    layout.shape =
        flex_wrapped_rows(*flex, {FlexLineLayout{{0}, {{pts(51)}, {pts(51)}, {{pts(60), pts(5)}}, mpt(30'370)}}}, mpt(30'370));
    const std::vector<FlexDrawRecord> records = flex_draw_records(*flex, layout, Pt{}, mpt(23'300), pts(500), pts(500));
    EXPECT_EQ(records[0].height, mpt(30'750));
    EXPECT_EQ(records[0].y, mpt(23'300));
    EXPECT_EQ(records[0].x, pts(-9));
}

TEST(FlexDraw, VerticalPlacement) {
    // x 100, y 200, W 300, items 50x20, 60x30, 70x40, gap 7, content 115.
    const auto column = [](std::uint8_t justify, std::uint8_t align, bool reversed, Pt content) {
        std::vector<FlexItemInput> items;
        for (int i = 0; i < 3; ++i) items.push_back(flex_input({}));
        auto flex = make_container(std::move(items), {.vertical = true, .justify_content = justify, .align_items = align,
                                                      .gap = CssLength::absolute(pts(7))});
        flex->set_main_reversed(reversed);
        FlexLayout layout;
        layout.shape = SingleColumn{{{pts(50), pts(20)}, {pts(60), pts(30)}, {pts(70), pts(40)}}, content};
        return flex_draw_records(*flex, layout, pts(100), pts(200), pts(300), canvas::kPtUnbounded);
    };
    EXPECT_EQ(ys(column(kDistributeEnd, kAlignStart, false, pts(115))), milli({211'000, 238'000, 275'000}));
    EXPECT_EQ(xs(column(kDistributeStart, kAlignEnd, false, pts(115))), milli({350'000, 340'000, 330'000}));
    EXPECT_EQ(xs(column(kDistributeStart, kAlignCenter, false, pts(115))), milli({225'000, 220'000, 215'000}));
    const std::vector<FlexDrawRecord> stretched = column(kDistributeStart, kAlignStretch, false, pts(115));
    EXPECT_EQ(xs(stretched), milli({100'000, 100'000, 100'000}));
    EXPECT_EQ(stretched[1].width, pts(300));
    EXPECT_EQ(ys(column(kDistributeStart, kAlignStart, true, pts(500))), milli({680'000, 643'000, 596'000}));
}

TEST(FlexDraw, WrappedColumnsStretchTheirLines) {
    std::vector<FlexItemInput> items;
    for (int i = 0; i < 2; ++i) items.push_back(flex_input({}));
    auto flex = make_container(std::move(items), {.vertical = true, .multi_line = true,
                                                  .align_items = kAlignStretch,
                                                  .align_content = kDistributeSafeCenterOrStretch});
    FlexLayout layout;
    WrappedColumns columns;
    columns.height = pts(100);
    columns.columns = {FlexColumnLayout{{0}, {{{pts(40), pts(10)}}, pts(40)}},
                       FlexColumnLayout{{1}, {{{pts(50), pts(10)}}, pts(50)}}};
    layout.shape = columns;
    const std::vector<FlexDrawRecord> records = flex_draw_records(*flex, layout, Pt{}, Pt{}, pts(500), pts(100));
    EXPECT_EQ(xs(records), milli({0, 245'000}));
    EXPECT_EQ(records[0].width, pts(245));
    EXPECT_EQ(records[1].width, pts(255));
}

TEST(FlexDraw, ItemOffsetHelper) {
    struct Case {
        std::int64_t avail, item;
        bool start, end;
        std::uint8_t align;
        std::int64_t offset;
        bool stretch;
    };
    const std::vector<Case> cases = {
        {100, 40, true, true, kAlignEnd, 60, false},      {100, 40, true, true, kAlignCenter, 30, false},
        {100, 40, true, true, kAlignStretch, 0, true},    {100, 40, true, true, kAlignBaseline, 0, false},
        {40, 100, true, true, kAlignEnd, -60, false},     {40, 100, true, true, kAlignCenter, -30, false},
        {40, 100, false, true, kAlignEnd, 0, false},      {100, 40, false, false, kAlignStretch, 30, false},
        {100, 40, false, true, kAlignStart, 60, false},   {100, 40, true, false, kAlignStretch, 0, false},
    };
    for (const Case& c : cases) {
        const FlexPlacement placement = flex_item_offset(pts(c.avail), pts(c.item), c.start, c.end, c.align);
        EXPECT_EQ(placement.offset, pts(c.offset)) << c.avail << " " << c.item << " " << int(c.align);
        EXPECT_EQ(placement.stretch, c.stretch);
    }
}

TEST(FlexDraw, SynthesisedBaselineIsTheBottomMarginEdge) {
    struct Case {
        std::optional<MarginSet> margins;
        std::optional<Pt> baseline;
        Pt expected;
    };
    const std::vector<Case> cases = {
        {MarginSet{Pt{}, Pt{}, pts(5), Pt{}}, std::nullopt, pts(35)},
        {MarginSet{Pt{}, Pt{}, pts(45), Pt{}}, std::nullopt, Pt{}},
        {MarginSet{Pt{}, Pt{}, std::nullopt, Pt{}}, std::nullopt, pts(40)},
        {std::nullopt, pts(-3), pts(-3)},
    };
    for (const Case& c : cases) {
        std::vector<FlexItemInput> items;
        items.push_back(flex_input({.margins = c.margins, .first_baseline = c.baseline}));
        auto flex = make_container(std::move(items));
        EXPECT_EQ(flex_place_item_for_draw(*flex, 0, {pts(10), pts(40)}, pts(10), pts(10), pts(100), false), c.expected);
    }
}

TEST(FlexDraw, PaintOrderFollowsOrderThenPositioning) {
    std::vector<FlexItemInput> items;
    items.push_back(flex_input({.label = "a", .width = pts(10), .height = pts(10)}));
    items.push_back(flex_input({.label = "b", .width = pts(10), .height = pts(10), .positioned = true}));
    items.push_back(flex_input({.label = "c", .width = pts(10), .height = pts(10)}));
    auto flex = make_container(std::move(items));
    flex->set_item_order(0, 2);
    canvas::Canvas canvas(pts(600), pts(800));
    flex->draw(canvas, Pt{}, Pt{}, pts(100), canvas::kPtUnbounded);
    const std::vector<std::string> lines = drawn(canvas);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].substr(0, 1), "c");
    EXPECT_EQ(lines[1].substr(0, 1), "b");
    EXPECT_EQ(lines[2].substr(0, 1), "a");
    // Positions follow the stored order.
    EXPECT_NE(lines[2].find(canvas::debug_text(Rect{Pt{}, Pt{}, pts(10), pts(10)})), std::string::npos);
}

TEST(FlexDraw, DrawOperationFollowsTheRecord) {
    std::vector<FlexItemInput> items;
    items.push_back(flex_input({.label = "a", .width = pts(10), .height = pts(10)}));
    auto column = make_container(std::move(items), {.vertical = true});
    canvas::Canvas canvas(pts(600), pts(800));
    column->draw(canvas, Pt{}, Pt{}, pts(100), canvas::kPtUnbounded);
    EXPECT_EQ(drawn(canvas)[0].substr(0, 8), "a: fixed");

    std::vector<FlexItemInput> grown;
    grown.push_back(flex_input({.label = "g", .height = pts(10), .fill = true}, 1.0f));
    auto row = make_container(std::move(grown), {.align_items = kAlignStretch});
    canvas::Canvas second(pts(600), pts(800));
    row->draw(second, Pt{}, Pt{}, pts(100), canvas::kPtUnbounded);
    EXPECT_EQ(drawn(second)[0], "g: basis " + canvas::debug_text(pts(100)) + " " +
                                    canvas::debug_text(Rect{Pt{}, Pt{}, pts(100), pts(10)}));
}

// An inflexible item without basis, margins 10 + 20 and a natural width of 100 is drawn 100
// wide: the width it was measured at.
TEST(FlexDraw, ItemWithMarginsIsDrawnAtItsMeasuredWidth) {
    std::vector<FlexItemInput> items;
    items.push_back(flex_input({.label = "m", .height = pts(10), .fill = true, .natural = pts(100),
                                .margins = MarginSet{Pt{}, pts(10), Pt{}, pts(20)}}));
    auto flex = make_container(std::move(items));
    const auto layout = flex_layout_cached(*flex, pts(500), canvas::kPtUnbounded);
    EXPECT_EQ(flex_draw_records(*flex, *layout, Pt{}, Pt{}, pts(500), canvas::kPtUnbounded)[0].width, pts(100));
}

TEST(FlexDraw, EmptyContainerDrawsNothing) {
    canvas::Canvas canvas(pts(600), pts(800));
    make_container({})->draw(canvas, Pt{}, Pt{}, pts(100), pts(100));
    EXPECT_TRUE(drawn(canvas).empty());
}

}  // namespace
}  // namespace qm::layout::test

namespace qm::layout::test {
namespace {

// An auto-height container laid out against an unbounded height keeps a percentage row gap at
// 0 when it is drawn in a bounded height, as its wrap counted it.
TEST(FlexDrawGaps, PercentageRowGapOfAnAutoHeightContainerMatchesItsLayout) {
    std::vector<FlexItemInput> items;
    items.push_back(flex_input({.label = "a", .height = pts(10), .fill = true}));
    items.push_back(flex_input({.label = "b", .height = pts(10), .fill = true}));
    auto flex = make_container(std::move(items), {.multi_line = true, .gap = CssLength::percent(0.5f)});
    EXPECT_EQ(flex->wrap(pts(100), pts(700)).height, pts(20));
    canvas::Canvas canvas(pts(600), pts(800));
    flex->draw(canvas, Pt{}, Pt{}, pts(100), pts(700));
    EXPECT_EQ(drawn(canvas)[1], "b: draw " + canvas::debug_text(Rect{Pt{}, pts(10), pts(100), pts(10)}));
}

}  // namespace
}  // namespace qm::layout::test
