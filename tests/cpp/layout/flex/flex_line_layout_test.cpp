#include <gtest/gtest.h>

#include "layout/expanded_width_flowable.h"
#include "layout/flex/flex_line_layout.h"
#include "flex_test_kinds.h"

namespace qm::layout::test {
namespace {

std::vector<Pt> points(const std::vector<std::int64_t>& values) {
    std::vector<Pt> out;
    for (std::int64_t v : values) out.push_back(pts(v));
    return out;
}

TEST(FlexLineLayout, FlexLineGrowsFromBasesAndMeasuresAtTheFinalWidth) {
    std::vector<FlexItemInput> items;
    items.push_back(flex_input({.height = pts(10), .fill = true}, 1.0f, 0.0f, CssLength::absolute(pts(100))));
    items.push_back(flex_input({.height = pts(30), .fill = true}, 3.0f, 0.0f, CssLength::absolute(pts(300))));
    auto flex = make_container(std::move(items), {.multi_line = true});
    const HorizontalLineLayout line = flex_layout_lines(*flex, positions(2), pts(600), canvas::kPtUnbounded);
    EXPECT_EQ(line.main_sizes, points({150, 450}));
    EXPECT_EQ(line.outer_sizes, points({150, 450}));
    EXPECT_EQ(line.item_sizes, (std::vector<WrapSize>{{pts(150), pts(10)}, {pts(450), pts(30)}}));
    EXPECT_EQ(line.line_height, pts(30));
}

TEST(FlexLineLayout, InflexibleItemWithoutBasisIsLimitedToTheLineAndKeepsItsMeasurement) {
    auto calls = std::make_shared<BoxCalls>();
    std::vector<FlexItemInput> items;
    items.push_back(FlexItemInput{std::nullopt,
                                  std::make_unique<TestBox>(TestBox::Settings{.width = pts(80), .height = pts(5),
                                                                              .natural = pts(700)},
                                                            calls),
                                  0.0f, 0.0f, kAlignAuto});
    auto flex = make_container(std::move(items), {.multi_line = true});
    const HorizontalLineLayout line = flex_layout_lines(*flex, positions(1), pts(500), canvas::kPtUnbounded);
    EXPECT_EQ(line.main_sizes, points({500}));
    EXPECT_EQ(line.item_sizes, (std::vector<WrapSize>{{pts(80), pts(5)}}));
    EXPECT_EQ(calls->wraps, 1);
}

TEST(FlexLineLayout, OuterSizesAddTheSideMargins) {
    std::vector<FlexItemInput> items;
    items.push_back(flex_input({.fill = true, .margins = MarginSet{Pt{}, pts(10), Pt{}, pts(20)}}, 1.0f, 0.0f,
                               CssLength::absolute(pts(100))));
    auto flex = make_container(std::move(items), {.multi_line = true});
    const HorizontalLineLayout line = flex_layout_lines(*flex, positions(1), pts(300), canvas::kPtUnbounded);
    EXPECT_EQ(line.main_sizes, points({300}));
    EXPECT_EQ(line.outer_sizes, points({330}));
}

TEST(FlexLineLayout, EmptyLineHasNoEntries) {
    auto flex = make_container({}, {.multi_line = true});
    const HorizontalLineLayout line = flex_layout_lines(*flex, {}, pts(300), canvas::kPtUnbounded);
    EXPECT_TRUE(line.main_sizes.empty());
    EXPECT_EQ(line.line_height, Pt{});
}

TEST(FlexLineLayout, GridFractionsFreezeEntriesBelowTheirBase) {
    // Leftover 200 shared 1:1, the second's share of 100 falls below its base of 120.
    std::vector<FlexItemInput> items;
    items.push_back(flex_input({.fill = true}, 1.0f, 0.0f, CssLength::absolute(pts(10))));
    items.push_back(flex_input({.fill = true}, 1.0f, 0.0f, CssLength::absolute(pts(120))));
    auto flex = make_container(std::move(items), {.multi_line = true});
    flex->set_grid_columns(2);
    flex->set_column_tracks({fr_track(1), fr_track(1)});
    const HorizontalLineLayout line = flex_layout_lines(*flex, positions(2), pts(200), canvas::kPtUnbounded);
    EXPECT_EQ(line.main_sizes, points({80, 120}));
}

TEST(FlexLineLayout, GridAutoColumnsShareTheRemainderAndSpanningEntriesTakeTheirColumns) {
    std::vector<FlexItemInput> items;
    items.push_back(flex_input({.height = pts(5), .fill = true, .max_content = pts(10), .span_max_content = pts(40),
                                .column_span = 2}));
    items.push_back(flex_input({.height = pts(5), .fill = true, .max_content = pts(10)}));
    items.push_back(flex_input({.height = pts(5), .fill = true, .max_content = pts(10)}));
    auto flex = make_container(std::move(items), {.multi_line = true, .gap = CssLength::absolute(pts(10))});
    flex->set_grid_columns(3);
    flex->set_column_tracks({auto_track(), auto_track(), auto_track()});
    // Content 300 - 20 = 280. The spanning entry raises its last column to 40 and the single
    // entries give 40 and 10: 230 remain for the three auto columns.
    const FlexLineContext context = flex_line_context(*flex, pts(300));
    ASSERT_TRUE(context.grid_widths.has_value());
    EXPECT_EQ(*context.grid_widths, (std::vector<Pt>{mpt(76'667), mpt(116'667), mpt(86'666)}));
    const HorizontalLineLayout line = flex_layout_lines(*flex, context, positions(3), pts(300), canvas::kPtUnbounded);
    // The spanning entry is measured at the mean of its two columns and one gap.
    EXPECT_EQ(line.outer_sizes[0], mpt(101'667));
    EXPECT_EQ(line.item_sizes[0].width, mpt(101'667));
    EXPECT_EQ(line.main_sizes, (std::vector<Pt>{mpt(76'667), mpt(116'667), mpt(86'666)}));
}

// The column widths depend on the whole grid, not on the row: a layout asks for them once,
// however many rows it lays out.
TEST(FlexLineLayout, GridColumnContributionsAreAskedOncePerLayout) {
    auto calls = std::make_shared<BoxCalls>();
    std::vector<FlexItemInput> items;
    items.push_back(FlexItemInput{std::nullopt,
                                  std::make_unique<TestBox>(TestBox::Settings{.height = pts(5), .fill = true,
                                                                              .span_max_content = pts(40),
                                                                              .column_span = 2},
                                                            calls),
                                  0.0f, 0.0f, kAlignAuto});
    for (int i = 1; i < 40; ++i) items.push_back(flex_input({.height = pts(5), .fill = true, .max_content = pts(10)}));
    auto flex = make_container(std::move(items), {.multi_line = true});
    flex->set_grid_columns(2);
    flex->set_column_tracks({auto_track(), auto_track()});
    EXPECT_EQ(flex_layout_cached(*flex, pts(300), canvas::kPtUnbounded)->line_count, 20u);
    EXPECT_EQ(calls->span_widths, 1);
}

// Auto columns start at their items' min-content widths, grow toward their max-content widths
// sharing the room equally, then share what is left equally.
struct AutoColumnsCase {
    const char* name;
    std::vector<std::pair<int, int>> min_max;  // per item, one row
    std::vector<std::int64_t> widths;
};

class GridAutoColumns : public ::testing::TestWithParam<AutoColumnsCase> {};

TEST_P(GridAutoColumns, AreSizedByTheirContents) {
    const AutoColumnsCase& c = GetParam();
    std::vector<FlexItemInput> items;
    for (const auto& [least, most] : c.min_max)
        items.push_back(flex_input({.height = pts(5), .fill = true, .min_content = pts(least), .max_content = pts(most)}));
    auto flex = make_container(std::move(items), {.multi_line = true});
    flex->set_grid_columns(static_cast<std::uint32_t>(c.min_max.size()));
    flex->set_column_tracks(std::vector<GridTrackRecord>(c.min_max.size(), auto_track()));
    const FlexLineContext context = flex_line_context(*flex, pts(300));
    ASSERT_TRUE(context.grid_widths.has_value());
    EXPECT_EQ(*context.grid_widths, points(c.widths));
}

INSTANTIATE_TEST_SUITE_P(
    FlexLineLayout, GridAutoColumns,
    ::testing::Values(AutoColumnsCase{"BothFitAndShareTheRest", {{10, 10}, {20, 70}}, {120, 180}},
                      AutoColumnsCase{"NeitherFitsSoTheyGrowEqually", {{50, 400}, {50, 400}}, {150, 150}},
                      AutoColumnsCase{"TheNarrowOneStopsAtItsContent", {{10, 20}, {10, 500}}, {20, 280}},
                      AutoColumnsCase{"MinContentOverflowsTheRow", {{200, 400}, {200, 400}}, {200, 200}}),
    [](const ::testing::TestParamInfo<AutoColumnsCase>& info) { return std::string(info.param.name); });

// Two columns: an entry spanning both (with the sizing of the first column, as the builder
// gives it) and the empty slot it covers (with the second's).
struct SpanRow {
    GridTrackRecord first_track;
    std::optional<CssLength> first_basis;
    float first_grow;
    GridTrackRecord second_track;
    std::optional<CssLength> second_basis;
    float second_grow;
};

std::unique_ptr<FlexFlowable> span_row(const SpanRow& row, FlowableBox spanning) {
    std::vector<FlexItemInput> items;
    items.push_back(FlexItemInput{row.first_basis, std::move(spanning), row.first_grow, 0.0f, kAlignAuto});
    items.push_back(flex_input({.fill = true, .spacer = true}, row.second_grow, 0.0f, row.second_basis));
    auto flex = make_container(std::move(items), {.multi_line = true, .gap = CssLength::absolute(pts(10))});
    flex->set_grid_columns(2);
    flex->set_column_tracks({row.first_track, row.second_track});
    return flex;
}

// An entry spanning columns is measured at the mean of the widths it covers and the gaps
// between them, whatever sizes the columns: fr columns settle only in the layout.
TEST(FlexLineLayout, SpanningEntryCoversItsColumnsWhateverSizesThem) {
    const std::optional<CssLength> none;
    struct Case {
        const char* name;
        SpanRow row;
        std::vector<std::int64_t> main_milli;
        Pt outer;
    };
    const std::vector<Case> cases = {
        {"length then fr", {fixed_track(100), CssLength::absolute(pts(100)), 0.0f, fr_track(1), none, 1.0f}, {100'000, 190'000}, pts(150)},
        {"fr then length", {fr_track(1), none, 1.0f, fixed_track(100), CssLength::absolute(pts(100)), 0.0f}, {190'000, 100'000}, pts(150)},
        {"two fr", {fr_track(1), none, 1.0f, fr_track(3), none, 3.0f}, {72'500, 217'500}, pts(150)},
        {"two lengths", {fixed_track(100), CssLength::absolute(pts(100)), 0.0f, fixed_track(81), CssLength::absolute(pts(81)), 0.0f}, {100'000, 81'000}, mpt(95'500)},
    };
    for (const Case& c : cases) {
        TestBox::Settings header{.height = pts(5), .fill = true, .column_span = 2};
        auto flex = span_row(c.row, test_box(header));
        const HorizontalLineLayout line = flex_layout_lines(*flex, positions(2), pts(300), canvas::kPtUnbounded);
        EXPECT_EQ(line.main_sizes, milli(c.main_milli)) << c.name;
        EXPECT_EQ(line.outer_sizes[0], c.outer) << c.name;
        EXPECT_EQ(line.item_sizes[0].width, c.outer) << c.name;
    }

    // A span running past the last column keeps its own column's width.
    std::vector<FlexItemInput> items;
    items.push_back(flex_input({.fill = true}, 0.0f, 0.0f, CssLength::absolute(pts(40))));
    items.push_back(flex_input({.fill = true, .column_span = 2}, 0.0f, 0.0f, CssLength::absolute(pts(60))));
    auto flex = make_container(std::move(items), {.multi_line = true, .gap = CssLength::absolute(pts(10))});
    flex->set_grid_columns(2);
    EXPECT_EQ(flex_layout_lines(*flex, positions(2), pts(300), canvas::kPtUnbounded).outer_sizes, points({40, 60}));
}

// A header spanning a length column and an fr column is drawn across the whole content width.
TEST(FlexLineLayout, HeaderSpanningAnFrColumnIsDrawnAcrossBoth) {
    const SpanRow row{fixed_track(100), CssLength::absolute(pts(100)), 0.0f, fr_track(1), std::nullopt, 1.0f};
    ExpandedWidthSettings spanning;
    spanning.multiplier = 2;
    spanning.column_span = 2;
    auto flex = span_row(row, std::make_unique<ExpandedWidthFlowable>(
                                  test_box({.label = "header", .height = pts(6), .fill = true}), spanning));
    canvas::Canvas canvas(pts(600), pts(800));
    flex->draw(canvas, pts(20), pts(30), pts(300), canvas::kPtUnbounded);
    const std::vector<std::string> lines = drawn(canvas);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front(), "header: basis " + canvas::debug_text(pts(300)) + " " +
                                 canvas::debug_text(Rect{pts(20), pts(30), pts(300), pts(6)}));
}

// A spanning item that does not stretch takes its content's width and is aligned within all
// the columns it covers; right to left, start is their right edge.
TEST(FlexLineLayout, SpanningItemIsAlignedWithinTheColumnsItCovers) {
    const SpanRow row{fixed_track(100), CssLength::absolute(pts(100)), 0.0f, fr_track(1), std::nullopt, 1.0f};
    struct Case {
        const char* name;
        std::uint8_t justify;
        bool reversed;
        std::int64_t x;
    };
    const std::vector<Case> cases = {
        {"start", kAlignStart, false, 20},
        {"center", kAlignCenter, false, 145},
        {"end", kAlignEnd, false, 270},
        {"start, right to left", kAlignStart, true, 270},
        {"center, right to left", kAlignCenter, true, 145},
        {"end, right to left", kAlignEnd, true, 20},
    };
    for (const Case& c : cases) {
        ExpandedWidthSettings spanning;
        spanning.multiplier = 2;
        spanning.column_span = 2;
        auto flex = span_row(row, std::make_unique<ExpandedWidthFlowable>(
                                      test_box({.label = "header", .height = pts(6), .fill = true,
                                                .min_content = pts(10), .max_content = pts(50)}),
                                      spanning));
        flex->set_item_justify_self(0, c.justify);
        flex->set_main_reversed(c.reversed);
        canvas::Canvas canvas(pts(600), pts(800));
        flex->draw(canvas, pts(20), pts(30), pts(300), canvas::kPtUnbounded);
        const std::vector<std::string> lines = drawn(canvas);
        ASSERT_FALSE(lines.empty()) << c.name;
        EXPECT_EQ(lines.front(), "header: draw " + canvas::debug_text(Rect{pts(c.x), pts(30), pts(50), pts(6)}))
            << c.name;
    }
}

// A grid item that does not stretch is measured and drawn at its fit-content width (its
// max-content width, at least its min-content width, else at most its column) and placed in
// its column by its alignment; an auto side margin does the same and pushes it. Columns of
// 100 and 200 with a gap of 10 in a grid 310 wide drawn at x 20: the second column runs from
// 130 to 330, right to left from 20 to 220.
TEST(FlexLineLayout, GridItemThatDoesNotStretchShrinksToItsContent) {
    struct Case {
        const char* name;
        std::uint8_t justify_self;
        std::uint8_t justify_items;
        bool reversed;
        std::optional<Pt> left_margin;
        Pt min_content;
        Pt max_content;
        std::int64_t width;
        std::int64_t x;
        const char* op;
    };
    const std::optional<Pt> zero = Pt{};
    const std::vector<Case> cases = {
        {"start", kAlignStart, kAlignStretch, false, zero, pts(10), pts(40), 40, 130, "draw"},
        {"center", kAlignCenter, kAlignStretch, false, zero, pts(10), pts(40), 40, 210, "draw"},
        {"end", kAlignEnd, kAlignStretch, false, zero, pts(10), pts(40), 40, 290, "draw"},
        {"start, right to left", kAlignStart, kAlignStretch, true, zero, pts(10), pts(40), 40, 180, "draw"},
        {"center, right to left", kAlignCenter, kAlignStretch, true, zero, pts(10), pts(40), 40, 100, "draw"},
        {"end, right to left", kAlignEnd, kAlignStretch, true, zero, pts(10), pts(40), 40, 20, "draw"},
        {"justify-items center", kAlignAuto, kAlignCenter, false, zero, pts(10), pts(40), 40, 210, "draw"},
        {"auto left margin", kAlignAuto, kAlignStretch, false, std::nullopt, pts(10), pts(40), 40, 290, "draw"},
        {"content wider than the column", kAlignCenter, kAlignStretch, false, zero, pts(10), pts(500), 200, 130,
         "draw"},
        {"min-content wider than the column", kAlignCenter, kAlignStretch, false, zero, pts(250), pts(500), 250,
         105, "draw"},
        {"stretch", kAlignAuto, kAlignStretch, false, zero, pts(10), pts(40), 200, 130, "basis"},
    };
    for (const Case& c : cases) {
        std::vector<FlexItemInput> items;
        items.push_back(flex_input({.label = "first", .height = pts(6), .fill = true}, 0.0f, 0.0f,
                                   CssLength::absolute(pts(100))));
        const MarginSet margins{Pt{}, Pt{}, Pt{}, c.left_margin};
        items.push_back(flex_input({.label = "item", .height = pts(6), .fill = true, .min_content = c.min_content,
                                    .max_content = c.max_content, .margins = margins},
                                   0.0f, 0.0f, CssLength::absolute(pts(200))));
        auto flex = make_container(std::move(items), {.multi_line = true, .gap = CssLength::absolute(pts(10))});
        flex->set_grid_columns(2);
        flex->set_column_tracks({fixed_track(100), fixed_track(200)});
        flex->set_justify_items(c.justify_items);
        flex->set_item_justify_self(1, c.justify_self);
        flex->set_main_reversed(c.reversed);

        const HorizontalLineLayout line = flex_layout_lines(*flex, positions(2), pts(310), canvas::kPtUnbounded);
        EXPECT_EQ(line.main_sizes, points({100, 200})) << c.name;
        EXPECT_EQ(line.outer_sizes[1], pts(c.width)) << c.name;
        EXPECT_EQ(line.item_sizes[1].width, pts(c.width)) << c.name;

        canvas::Canvas canvas(pts(600), pts(800));
        flex->draw(canvas, pts(20), pts(30), pts(310), canvas::kPtUnbounded);
        const std::vector<std::string> lines = drawn(canvas);
        ASSERT_EQ(lines.size(), 2u) << c.name;
        // A stretched item is drawn at its column's width, which is also its percentage base.
        const std::string op = std::string(c.op) == "basis" ? "basis " + canvas::debug_text(pts(c.width)) : c.op;
        EXPECT_EQ(lines[1], "item: " + op + " " + canvas::debug_text(Rect{pts(c.x), pts(30), pts(c.width), pts(6)}))
            << c.name;
    }
}

TEST(FlexLineLayout, FixedColumnWidthsApplyOnlyWithOnePerColumn) {
    const auto layout_with = [](std::vector<Pt> widths, std::uint32_t columns) {
        std::vector<FlexItemInput> items;
        items.push_back(flex_input({.fill = true}, 0.0f, 0.0f, CssLength::absolute(pts(20))));
        auto flex = make_container(std::move(items), {.multi_line = true});
        flex->set_grid_columns(columns);
        flex->set_column_widths(std::move(widths));
        return flex_layout_lines(*flex, positions(1), pts(300), canvas::kPtUnbounded).main_sizes;
    };
    EXPECT_EQ(layout_with({pts(70), pts(80)}, 2), points({70}));
    EXPECT_EQ(layout_with({pts(70)}, 2), points({20}));
    // A fragment of a zero-column grid with no widths: the fixed widths are skipped.
    EXPECT_EQ(layout_with({}, 0), points({20}));
}

TEST(FlexLineLayout, VerticalLineGrowsOnlyInADefiniteHeight) {
    const auto column = [](Pt h) {
        std::vector<FlexItemInput> items;
        items.push_back(flex_input({.width = pts(5), .height = pts(50)}, 1.0f));
        items.push_back(flex_input({.width = pts(7), .height = pts(30)}, 1.0f));
        auto flex = make_container(std::move(items), {.vertical = true, .gap = CssLength::absolute(pts(20))});
        return flex_layout_vertical_line(*flex, positions(2), pts(300), h);
    };
    const VerticalLineLayout bounded = column(pts(200));
    EXPECT_EQ(bounded.item_sizes, (std::vector<WrapSize>{{pts(5), pts(100)}, {pts(7), pts(80)}}));
    EXPECT_EQ(bounded.line_width, pts(7));
    EXPECT_EQ(column(canvas::kPtUnbounded).item_sizes, (std::vector<WrapSize>{{pts(5), pts(50)}, {pts(7), pts(30)}}));
}

TEST(FlexLineLayout, VerticalPercentageAndContentBasesSizeFromContent) {
    struct Case {
        CssLength basis;
        Pt h;
        Pt expected;
    };
    const std::vector<Case> cases = {
        {CssLength::percent(0.5f), canvas::kPtUnbounded, pts(40)},
        {CssLength::percent(0.5f), Pt{}, pts(40)},
        {CssLength::percent(0.5f), pts(300), pts(150)},
        {CssLength::keyword(CssLength::Kind::MaxContent), pts(300), pts(40)},
        {CssLength::absolute(pts(25)), canvas::kPtUnbounded, pts(25)},
    };
    for (const Case& c : cases) {
        std::vector<FlexItemInput> items;
        items.push_back(flex_input({.width = pts(5), .height = pts(40)}, 0.0f, 0.0f, c.basis));
        auto flex = make_container(std::move(items), {.vertical = true});
        EXPECT_EQ(flex_layout_vertical_line(*flex, positions(1), pts(300), c.h).item_sizes[0].height, c.expected)
            << canvas::debug_text(c.h);
    }
}

}  // namespace
}  // namespace qm::layout::test
