#include <gtest/gtest.h>

#include <algorithm>

#include "layout/flex/flex_layout.h"

#include "layout/flex/flex_draw.h"
#include "flex_test_kinds.h"

namespace qm::layout::test {
namespace {

std::unique_ptr<FlexFlowable> rows_of(const std::vector<std::int64_t>& heights, std::uint32_t columns = 1) {
    std::vector<FlexItemInput> items;
    for (std::int64_t h : heights) items.push_back(flex_input({.height = mpt(h), .fill = true}));
    auto flex = make_container(std::move(items), {.multi_line = true});
    flex->set_grid_columns(columns);
    return flex;
}

std::vector<Pt> line_heights(const FlexLayout& layout) {
    std::vector<Pt> heights;
    const WrappedRows& rows = std::get<WrappedRows>(layout.shape);
    for (std::size_t k = 0; k < rows.size(); ++k) heights.push_back(rows.line(k).line_height);
    return heights;
}

TEST(FlexContainerLayout, FrRowsTakeTheFreeHeightOfADefiniteGrid) {
    auto flex = rows_of({0, 0, 0});
    flex->set_row_tracks({fr_track(1), fr_track(1), fr_track(1)});
    const FlexLayout layout = flex_layout_uncached(*flex, pts(100), pts(100), true);
    EXPECT_EQ(line_heights(layout), (std::vector<Pt>{mpt(33'333), mpt(33'333), mpt(33'334)}));
    EXPECT_EQ(layout.content_height(), pts(100));

    flex->set_row_tracks({fr_track(1), fr_track(3)});
    auto two = rows_of({0, 0});
    two->set_row_tracks({fr_track(1), fr_track(3)});
    EXPECT_EQ(line_heights(flex_layout_uncached(*two, pts(100), pts(100), true)), (std::vector<Pt>{pts(25), pts(75)}));
}

TEST(FlexContainerLayout, AlignContentStretchGrowsAutoRowsAndStartKeepsThem) {
    auto flex = rows_of({0, 0, 0});
    flex->align_content = kDistributeSafeCenterOrStretch;
    EXPECT_EQ(line_heights(flex_layout_uncached(*flex, pts(100), pts(100), true)),
              (std::vector<Pt>{mpt(33'333), mpt(33'333), mpt(33'334)}));
    auto kept = rows_of({10'000, 10'000, 10'000});
    const FlexLayout layout = flex_layout_uncached(*kept, pts(100), pts(100), true);
    EXPECT_EQ(line_heights(layout), (std::vector<Pt>{pts(10), pts(10), pts(10)}));
    EXPECT_EQ(layout.content_height(), pts(100));
}

// CSS Grid §11.5: a row-spanning item sizes the rows it spans, not its first row alone, and is
// drawn over them; a row fixed by its track keeps its height.
TEST(FlexContainerLayout, RowSpanningItemSharesItsHeightAmongItsRows) {
    const struct Case {
        std::vector<GridTrackRecord> tracks;
        std::vector<Pt> rows;
        Pt side_height;
    } cases[] = {
        {{}, {pts(72), pts(72)}, pts(150)},
        {{auto_track(), fixed_track(100)}, {pts(44), pts(100)}, pts(44)},
        {{fixed_track(20), fixed_track(30)}, {pts(20), pts(30)}, pts(20)},
    };
    for (const Case& c : cases) {
        std::vector<FlexItemInput> items;
        items.push_back(flex_input({.label = "a", .height = pts(10), .fill = true}));
        items.push_back(flex_input({.label = "side", .height = pts(150), .fill = true, .row_span = 2}));
        items.push_back(flex_input({.label = "b", .height = pts(10), .fill = true}));
        items.push_back(flex_input({.label = "spacer", .fill = true, .spacer = true}));
        auto flex = make_container(std::move(items), {.multi_line = true});
        flex->set_grid_columns(2);
        flex->set_vertical_gap(CssLength::absolute(pts(6)));
        flex->set_row_tracks(c.tracks);
        const FlexLayout layout = flex_layout_uncached(*flex, pts(300), canvas::kPtUnbounded, false);
        EXPECT_EQ(line_heights(layout), c.rows);
        // Over rows the tracks fix, the item keeps its first row's height: its grid wrapper adds
        // the fixed rows below.
        const std::vector<FlexDrawRecord> records =
            flex_draw_records(*flex, layout, Pt{}, Pt{}, pts(300), canvas::kPtUnbounded);
        const auto side = std::find_if(records.begin(), records.end(), [](const FlexDrawRecord& r) { return r.item_index == 1; });
        ASSERT_NE(side, records.end());
        EXPECT_EQ(side->height, c.side_height);
    }
}

TEST(FlexContainerLayout, AutoHeightGridSnapsItsHeightToTheCssPixel) {
    EXPECT_EQ(flex_layout_uncached(*rows_of({100'400}), pts(100), pts(500), false).content_height(), mpt(100'500));
    EXPECT_EQ(flex_layout_uncached(*rows_of({100'100}), pts(100), pts(500), false).content_height(), mpt(99'750));
}

TEST(FlexContainerLayout, RowTracksCountFromTheOffset) {
    auto flex = rows_of({5'000, 5'000});
    flex->set_row_tracks({fixed_track(1), fixed_track(2), fixed_track(30), fixed_track(40)});
    flex->row_track_offset = 2;
    EXPECT_EQ(line_heights(flex_layout_uncached(*flex, pts(100), canvas::kPtUnbounded, false)),
              (std::vector<Pt>{pts(30), pts(40)}));
}

TEST(FlexContainerLayout, PercentageRowTracksFixRowsOnlyAgainstADefiniteHeight) {
    auto flex = rows_of({5'000});
    flex->set_row_tracks({GridTrackRecord{TrackBreadth{}, TrackBreadth{TrackBreadth::Kind::Length,
                                                                       CssLength::percent(0.5f), 0.0f}}});
    EXPECT_EQ(line_heights(flex_layout_uncached(*flex, pts(100), pts(400), false)), (std::vector<Pt>{pts(5)}));
    EXPECT_EQ(line_heights(flex_layout_uncached(*flex, pts(100), pts(400), true)), (std::vector<Pt>{pts(200)}));
}

TEST(FlexContainerLayout, PercentageRowGapCountsNothingAgainstAnUnboundedOrZeroHeight) {
    // Two full-width items wrap onto two lines of 10.
    for (const Pt h : {canvas::kPtUnbounded, Pt{}}) {
        std::vector<FlexItemInput> items;
        for (int i = 0; i < 2; ++i) items.push_back(flex_input({.height = pts(10), .fill = true}));
        auto flex = make_container(std::move(items), {.multi_line = true, .gap = CssLength::percent(0.1f)});
        EXPECT_EQ(flex_layout_uncached(*flex, pts(100), h, true).content_height(), pts(20)) << canvas::debug_text(h);
    }
}

TEST(FlexContainerLayout, SingleRowFillsABoundedHeightOnlyWhenDefinite) {
    std::vector<FlexItemInput> items;
    items.push_back(flex_input({.width = pts(10), .height = pts(2000)}));
    auto flex = make_container(std::move(items));
    EXPECT_EQ(flex_layout_uncached(*flex, pts(500), pts(200), false).content_height(), pts(2000));
    EXPECT_EQ(flex_layout_uncached(*flex, pts(500), pts(200), true).content_height(), pts(200));
    EXPECT_EQ(flex->wrap(pts(500), pts(200)).height, pts(2000));
}

TEST(FlexContainerLayout, SingleRowShrinksAndGrowsInItsLine) {
    struct Case {
        const char* name;
        std::vector<std::int64_t> bases;
        std::vector<float> grows;
        float shrink;
        std::int64_t width;
        std::vector<Pt> expected;
    };
    const std::vector<Case> cases = {
        {"grow 1 and 3", {100, 300}, {1, 3}, 0, 600, {pts(150), pts(450)}},
        {"grow 0.5 hands out half", {100}, {0.5f}, 0, 300, {pts(200)}},
        {"shrink by size", {200, 400}, {0, 0}, 1, 300, {pts(100), pts(200)}},
    };
    for (const Case& c : cases) {
        std::vector<FlexItemInput> items;
        for (std::size_t i = 0; i < c.bases.size(); ++i) {
            items.push_back(flex_input({.fill = true}, c.grows[i], c.shrink, CssLength::absolute(pts(c.bases[i]))));
        }
        auto flex = make_container(std::move(items));
        const FlexLayout layout = flex_layout_uncached(*flex, pts(c.width), canvas::kPtUnbounded, false);
        EXPECT_EQ(std::get<SingleRow>(layout.shape).line.main_sizes, c.expected) << c.name;
    }
}

TEST(FlexContainerLayout, SingleColumnHeights) {
    std::vector<FlexItemInput> items;
    items.push_back(flex_input({.height = pts(30)}));
    items.push_back(flex_input({.height = pts(20)}));
    auto flex = make_container(std::move(items), {.vertical = true, .multi_line = true,
                                                  .gap = CssLength::absolute(pts(5))});
    // Wrapping but indefinite: one column of the content height.
    const FlexLayout layout = flex_layout_uncached(*flex, pts(100), Pt{}, true);
    EXPECT_TRUE(std::holds_alternative<SingleColumn>(layout.shape));
    EXPECT_EQ(layout.content_height(), pts(55));
    EXPECT_FALSE(layout.line_count.has_value());
}

TEST(FlexContainerLayout, WrappedColumnsBreakWhenTheNextItemDoesNotFit) {
    std::vector<FlexItemInput> items;
    for (std::int64_t h : {60, 40, 120, 10}) items.push_back(flex_input({.width = pts(5), .height = pts(h)}));
    auto flex = make_container(std::move(items), {.vertical = true, .multi_line = true});
    const FlexLayout layout = flex_layout_uncached(*flex, pts(300), pts(100), true);
    const auto& columns = std::get<WrappedColumns>(layout.shape).columns;
    ASSERT_EQ(columns.size(), 3u);
    EXPECT_EQ(columns[0].item_indices, (std::vector<std::uint32_t>{0, 1}));
    EXPECT_EQ(columns[1].item_indices, (std::vector<std::uint32_t>{2}));
    EXPECT_EQ(columns[2].item_indices, (std::vector<std::uint32_t>{3}));
    EXPECT_EQ(layout.line_count, 3u);
    EXPECT_EQ(layout.content_height(), pts(100));
}

TEST(FlexContainerLayout, CacheKeysRoundToTheMilliPoint) {
    EXPECT_EQ(flex_cache_key_milli(pts(500)), 500'000);
    EXPECT_EQ(flex_cache_key_milli(Pt::from_raw(4'294'967 / 2 + 1)), 1);
    EXPECT_EQ(flex_cache_key_milli(canvas::kPtUnbounded), 1'000'000'000'000LL);
}

}  // namespace
}  // namespace qm::layout::test
