#include "layout/grid/grid_placement.h"

#include <gtest/gtest.h>

#include "css/value_grid.h"

namespace qm::layout {
namespace {

using style::GridLine;
using LineKind = GridLine::Kind;

GridLine line(std::int32_t n) { return {LineKind::Line, n, ""}; }
GridLine span(std::int32_t n) { return {LineKind::Span, n, ""}; }
GridLine named(std::string name, std::int32_t n = 0) { return {n == 0 ? LineKind::Named : LineKind::NamedLine, n, std::move(name)}; }
GridLine named_span(std::string name, std::int32_t n) { return {LineKind::NamedSpan, n, std::move(name)}; }
GridLine automatic() { return {}; }

css::GridTrackSize track(std::string_view text) { return *css::parse_grid_track_size(text); }

TEST(GridPlacement, ResolvesBothSides) {
    const NamedGridLines names{{"a", {1, 3, 5}}};
    struct Case {
        GridLine start, end;
        std::optional<GridPlacement> expected;
    } cases[] = {
        {line(3), line(1), GridPlacement{0, 2}},
        {line(2), line(2), GridPlacement{1, 1}},
        {line(-1), automatic(), GridPlacement{3, 1}},
        {line(-9), automatic(), GridPlacement{0, 1}},
        {line(0), automatic(), std::nullopt},
        {span(2), line(5), GridPlacement{2, 2}},
        {span(9), line(2), GridPlacement{0, 9}},
        {line(1), named_span("a", 2), GridPlacement{0, 3}},
        {line(1), named_span("a", 7), GridPlacement{0, 7}},
        {named_span("a", 1), line(5), GridPlacement{3, 1}},
        {named("a", -1), automatic(), GridPlacement{5, 1}},
        {named("a", 4), automatic(), std::nullopt},
        {named("missing"), span(2), std::nullopt},
        {automatic(), automatic(), std::nullopt},
        // Author line numbers and spans never size the grid beyond the line limit.
        {line(2000000000), automatic(), GridPlacement{kMaxGridLines, 1}},
        {line(1), span(2000000000), GridPlacement{0, kMaxGridLines}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.start.kind) << ":" << c.start.number << " " << int(c.end.kind) << ":"
                                        << c.end.number);
        EXPECT_EQ(resolve_grid_placement(c.start, c.end, 3, names), c.expected);
    }
}

TEST(GridPlacement, AreaNamesGiveImplicitLines) {
    const css::GridAreaRows areas{{"hd", "hd", "hd"}, {"nav", std::nullopt, "main"}};
    const NamedGridLines columns = build_named_grid_lines({{"x"}, {}, {"x", "x"}}, areas, GridAxis::Columns);
    EXPECT_EQ(columns.at("hd-start"), (std::vector<std::uint32_t>{0}));
    EXPECT_EQ(columns.at("hd-end"), (std::vector<std::uint32_t>{3}));
    EXPECT_EQ(columns.at("main-start"), (std::vector<std::uint32_t>{2}));
    EXPECT_EQ(columns.at("x"), (std::vector<std::uint32_t>{0, 2}));
    const NamedGridLines rows = build_named_grid_lines({}, areas, GridAxis::Rows);
    EXPECT_EQ(rows.at("nav-start"), (std::vector<std::uint32_t>{1}));
    EXPECT_EQ(rows.at("nav-end"), (std::vector<std::uint32_t>{2}));
}

style::ComputedStyle item_at(GridLine column_start, GridLine column_end, GridLine row_start, GridLine row_end) {
    style::ComputedStyle s;
    s.grid_column_start_line = std::move(column_start);
    s.grid_column_end_line = std::move(column_end);
    s.grid_row_start_line = std::move(row_start);
    s.grid_row_end_line = std::move(row_end);
    return s;
}

TEST(GridPlacement, AutoPlacementSkipsTakenCells) {
    style::ComputedStyle container;
    GridPlacer placer(container, 3, 3);
    const style::ComputedStyle one = item_at(line(2), automatic(), line(1), automatic());
    EXPECT_EQ(placer.place(&one), (GridSlot{1, 1, 1}));
    // A 2 x 2 item finds no room in row 0 and lands at row 1, column 0.
    const style::ComputedStyle big = item_at(span(2), automatic(), span(2), automatic());
    EXPECT_EQ(placer.place(&big), (GridSlot{3, 2, 2}));
    EXPECT_EQ(placer.place(nullptr), (GridSlot{5, 1, 1}));
    // Two items given the same cell both take it.
    const style::ComputedStyle fixed = item_at(line(1), automatic(), line(1), automatic());
    EXPECT_EQ(placer.place(&fixed), (GridSlot{0, 1, 1}));
    EXPECT_EQ(placer.place(&fixed), (GridSlot{0, 1, 1}));
}

TEST(GridPlacement, DensePackingFillsHoles) {
    const style::ComputedStyle wide = item_at(span(2), automatic(), automatic(), automatic());
    for (const bool dense : {false, true}) {
        style::ComputedStyle container;
        container.grid_auto_flow = dense ? 2 : 0;
        GridPlacer placer(container, 3, 2);
        EXPECT_EQ(placer.place(&wide), (GridSlot{0, 2, 1}));
        EXPECT_EQ(placer.place(&wide), (GridSlot{3, 2, 1}));
        // The hole that the second wide item skipped is filled only when packing densely.
        EXPECT_EQ(placer.place(nullptr).slot, dense ? 2u : 5u);
    }
}

TEST(GridPlacement, ColumnFlowWalksDownColumns) {
    style::ComputedStyle container;
    container.grid_auto_flow = 1;
    GridPlacer placer(container, 2, 2);
    EXPECT_EQ(placer.place(nullptr).slot, 0u);
    EXPECT_EQ(placer.place(nullptr).slot, 2u);
    EXPECT_EQ(placer.place(nullptr).slot, 1u);
}

TEST(GridPlacement, HostileSpansAndFullRowsStayBounded) {
    style::ComputedStyle container;
    GridPlacer placer(container, 2, 1);
    // An automatic span wider than the grid is clamped to it.
    const style::ComputedStyle wide = item_at(span(50), automatic(), automatic(), automatic());
    EXPECT_EQ(placer.place(&wide), (GridSlot{0, 2, 1}));
    // A definite row with no free position falls back to the row's first column.
    const style::ComputedStyle in_row0 = item_at(automatic(), automatic(), line(1), automatic());
    EXPECT_EQ(placer.place(&in_row0), (GridSlot{0, 1, 1}));
    // Rows past the cell limit are clamped into the last allowed row.
    GridPlacer widest(container, kMaxGridLines, 1);
    const style::ComputedStyle far = item_at(line(1), automatic(), line(2000000000), span(2000000000));
    EXPECT_EQ(widest.place(&far), (GridSlot{kMaxGridCells - kMaxGridLines, 1, 1}));
}

// A grid held to fewer slots drops the columns, then the rows, past them: an item placed beyond
// lands in the last cell, its spans cut to fit, and the items after it still find free cells.
TEST(GridPlacement, CellLimitClampsColumnsThenRows) {
    style::ComputedStyle container;
    GridPlacer narrow(container, kMaxGridLines, 100, 12);
    EXPECT_EQ(narrow.columns, 12u);
    EXPECT_EQ(narrow.rows, 1u);
    const style::ComputedStyle far = item_at(line(10000), span(5), line(100), span(3));
    EXPECT_EQ(narrow.place(&far), (GridSlot{11, 1, 1}));
    EXPECT_EQ(narrow.place(nullptr), (GridSlot{0, 1, 1}));

    GridPlacer short_grid(container, 4, 100, 10);
    EXPECT_EQ(short_grid.rows, 2u);
    EXPECT_EQ(short_grid.place(&far), (GridSlot{7, 1, 1}));
}

TEST(GridPlacement, SpanExtent) {
    style::ComputedStyle container;
    const std::vector<css::GridTrackSize> tracks{track("100px"), track("100px"), track("50px")};
    const css::CssLength gap = css::CssLength::absolute(canvas::pt_from_milli(7500));
    EXPECT_EQ(grid_span_extent(container, tracks, {}, gap, 1, 2), canvas::pt_from_milli(45000));
    EXPECT_EQ(grid_span_extent(container, tracks, {}, gap, 0, 1), canvas::Pt{});
    const std::vector<css::GridTrackSize> flexible{track("100px"), track("1fr")};
    EXPECT_EQ(grid_span_extent(container, flexible, {}, gap, 0, 2), std::nullopt);
    EXPECT_EQ(grid_span_extent(container, tracks, {}, css::CssLength::percent(0.1f), 1, 2), std::nullopt);
    // Past the list the auto pattern continues; without one there is no extent.
    EXPECT_EQ(grid_span_extent(container, tracks, {track("20px")}, gap, 2, 3),
              canvas::pt_from_milli(2 * 7500 + 2 * 15000));
    EXPECT_EQ(grid_span_extent(container, tracks, {}, gap, 2, 2), std::nullopt);
}

TEST(GridPlacement, ColumnFlexSizing) {
    const css::CssLength own = css::CssLength::absolute(canvas::pt_from_milli(30000));
    const css::CssLength fallback = css::CssLength::percent(0.5f);
    const std::vector<css::GridTrackSize> tracks{track("1fr"), track("minmax(80px, 2fr)"), track("auto"),
                                                 track("40px"), track("max-content"), track("minmax(auto, 10%)")};
    struct Case {
        std::uint32_t column;
        std::optional<css::CssLength> own;
        float grow;
        std::optional<css::CssLength> basis;
    } cases[] = {
        {0, std::nullopt, 1.0f, std::nullopt},
        {1, std::nullopt, 2.0f, css::CssLength::absolute(canvas::pt_from_milli(60000))},
        {1, own, 2.0f, own},
        {2, std::nullopt, 0.0f, std::nullopt},  // auto beside flexible tracks keeps its content width
        {3, own, 0.0f, css::CssLength::absolute(canvas::pt_from_milli(30000))},
        {4, std::nullopt, 0.0f, css::CssLength::keyword(css::CssLength::Kind::MaxContent)},
        {5, own, 0.0f, css::CssLength::percent(0.1f)},
        {9, own, 0.0f, fallback},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.column);
        const ColumnFlexSizing sizing =
            grid_track_flex_basis(tracks, c.column, c.own, fallback, grid_tracks_flexible(tracks));
        EXPECT_EQ(sizing.grow, c.grow);
        EXPECT_EQ(sizing.basis, c.basis);
    }
    // With no flexible track an auto track takes a share of the free space.
    const std::vector<css::GridTrackSize> fixed{track("auto"), track("40px")};
    EXPECT_EQ(grid_track_flex_basis(fixed, 0, std::nullopt, fallback, grid_tracks_flexible(fixed)).grow, 1.0f);
}

}  // namespace
}  // namespace qm::layout
