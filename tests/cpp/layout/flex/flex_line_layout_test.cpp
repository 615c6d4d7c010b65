#include <gtest/gtest.h>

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

TEST(FlexLineLayout, GridWithoutSpanningItemsKeepsItsOwnSizes) {
    std::vector<FlexItemInput> items;
    for (int i = 0; i < 2; ++i) items.push_back(flex_input({.width = pts(30), .fill = true, .max_content = pts(30)}));
    auto flex = make_container(std::move(items), {.multi_line = true});
    flex->set_grid_columns(2);
    flex->set_column_tracks({auto_track(), auto_track()});
    EXPECT_FALSE(flex_line_context(*flex, pts(300)).grid_widths.has_value());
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
