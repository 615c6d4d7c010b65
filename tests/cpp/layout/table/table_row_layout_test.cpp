// Cell and row layout, cells spanning rows, the minimum-height stretch, the width for the
// columns and the table's natural width.

#include <gtest/gtest.h>

#include <optional>

#include "layout/table/collapsed_borders.h"
#include "layout/table/row_layout.h"
#include "layout/table/table_flowable.h"
#include "table_test_support.h"

namespace qm::layout {
namespace {

using namespace table_test;

std::vector<double> as_points(const std::vector<Pt>& values) {
    std::vector<double> out;
    for (const Pt v : values) out.push_back(points(v));
    return out;
}

// A single-cell table whose text lays out in `lines` lines of 12 pt.
TableFlowable boxed_cell_table(int lines) {
    std::string text;
    for (int i = 0; i < lines; ++i) text += i == 0 ? "a" : "\na";
    TableCell cell = text_cell(text);
    cell.padding = sides(1, 2, 3, 4);
    cell.border_widths = sides(0.25, 0.5, 0.75, 1);
    std::vector<TableRow> rows;
    TableRow row;
    row.push_back(std::move(cell));
    rows.push_back(std::move(row));
    return TableFlowable::make(std::move(rows));
}

TEST(TableCellLayout, SeparateBordersWorkedValues) {
    const TableFlowable table = boxed_cell_table(2);
    const std::vector<Pt> widths{pt(100)};
    const TableCell& cell = table.data->body_rows[0][0];
    const CellLayout layout = layout_table_cell(table, cell, 0, place_cell_columns(0, cell, widths, 1), widths, 1);
    EXPECT_EQ(points(layout.content_width), 92.5);
    EXPECT_EQ(points(layout.cell_height), 29);
    EXPECT_EQ(layout.lines->size(), 2u);
}

TEST(TableCellLayout, MinimumHeightAndOffGridLineHeight) {
    TableFlowable table = boxed_cell_table(2);
    TableCell& cell = table.data->body_rows[0][0];
    cell.min_height = pt(50);
    const std::vector<Pt> widths{pt(100)};
    EXPECT_EQ(points(layout_table_cell(table, cell, 0, place_cell_columns(0, cell, widths, 1), widths, 1).cell_height),
              50);
    cell.min_height = Pt{};
    cell.padding = kZeroSideLengths;
    cell.border_widths = kZeroSideLengths;
    cell.text = "a\na\na";
    cell.line_height = Pt::from_raw(canvas::pt_from_milli(10000).raw() + 2200000);  // just over 10.0005 pt
    EXPECT_EQ(points(layout_table_cell(table, cell, 0, place_cell_columns(0, cell, widths, 1), widths, 1).cell_height),
              30.003);
}

TEST(TableCellLayout, ColumnPlacement) {
    const std::vector<Pt> widths{pt(300), pt(400)};
    struct Case {
        std::uint32_t start, colspan;
        std::uint32_t span, end;
        double width;
    };
    const std::vector<Case> cases = {{0, 3, 2, 2, 700}, {0, 0, 1, 1, 300}, {2, 1, 1, 3, 0}, {1, 5, 1, 2, 400}};
    for (const Case& c : cases) {
        TableCell cell = text_cell("");
        cell.colspan = c.colspan;
        const CellColumns placed = place_cell_columns(c.start, cell, widths, 2);
        EXPECT_EQ(placed.span, c.span);
        EXPECT_EQ(placed.end, c.end);
        EXPECT_EQ(points(placed.width), c.width);
    }
    const std::vector<Pt> huge{Pt::from_raw(INT64_MAX / 2 + 1), Pt::from_raw(INT64_MAX / 2 + 1)};
    TableCell cell = text_cell("");
    cell.colspan = 2;
    EXPECT_EQ(place_cell_columns(0, cell, huge, 2).width.raw(), INT64_MAX);
}

// The collapsed columns a cell spans (0 wide, shown 30 and 40 pt) hide their shown widths before
// and after the first of its columns shown; a cell spanning one is laid out over them.
TEST(TableCellLayout, ColumnsHiddenByCollapsedOnes) {
    const std::vector<Pt> used{pt(10), Pt{}, pt(20), Pt{}, pt(5)};
    const std::vector<Pt> shown{pt(10), pt(30), pt(20), pt(40), pt(5)};
    struct Case {
        std::uint32_t start, colspan;
        double before, after;
    };
    const std::vector<Case> cases = {{0, 2, 0, 30}, {1, 2, 30, 0}, {1, 4, 30, 40}, {0, 1, 0, 0}, {2, 3, 0, 40}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.start << "+" << c.colspan);
        TableCell cell = text_cell("");
        cell.colspan = c.colspan;
        const CellColumns placed = place_cell_columns(c.start, cell, ColumnWidthSpan(used, shown), 5);
        EXPECT_EQ(points(placed.hidden_before), c.before);
        EXPECT_EQ(points(placed.hidden_after), c.after);
        EXPECT_EQ(points(place_cell_columns(c.start, cell, used, 5).hidden_width()), 0);
    }
    TableFlowable table = boxed_cell_table(2);
    TableCell& cell = table.data->body_rows[0][0];
    cell.colspan = 2;
    auto content_width = [&](ColumnWidthSpan widths) {
        const CellColumns placed = place_cell_columns(0, cell, widths, 5);
        return points(layout_table_cell(table, cell, 0, placed, widths, 5).content_width);
    };
    EXPECT_EQ(content_width(ColumnWidthSpan(used, shown)), content_width(shown));
}

TEST(TableRowBoxHeight, BorderBoxesOnly) {
    struct Case {
        std::vector<std::pair<double, double>> cells;  // top, bottom
        double collapsed, separate;
    };
    const std::vector<Case> cases = {
        {{{1, 2}}, 3, 5},
        {{{3, 1}, {1, 2}}, 4, 7},
        {{{-1, 3}}, 2, 5},
        {{{-3, -1}}, 0, 0},
    };
    const std::vector<Pt> widths{pt(100), pt(100)};
    for (const Case& c : cases) {
        TableRow row;
        for (const auto& [top, bottom] : c.cells) {
            TableCell cell = text_cell("long text that does not count");
            cell.border_widths = sides(top, 9, bottom, 9);
            cell.padding = sides(5, 5, 5, 5);
            row.push_back(std::move(cell));
        }
        EXPECT_EQ(points(table_row_box_height(row, widths, 2, false)), c.collapsed);
        EXPECT_EQ(points(table_row_box_height(row, widths, 2, true)), c.separate);
    }
}

// Rows of given heights in one column, then a cell spanning `span` rows from row `at`.
std::vector<double> spanned_heights(std::vector<double> heights, std::uint32_t at, std::uint32_t span, double cell,
                                    double gap = 0) {
    std::vector<TableRow> rows;
    for (std::size_t i = 0; i < heights.size(); ++i) {
        TableRow row = sized_row(heights[i]);
        if (i == at) {
            TableCell spanning = sized_cell(cell);
            spanning.rowspan = span;
            row.push_back(std::move(spanning));
        } else if (i > at && i < at + span) {
            row.push_back(TableCell::placeholder_from(sized_cell(cell)));
        }
        rows.push_back(std::move(row));
    }
    TableFlowable table = TableFlowable::make(std::move(rows));
    const std::vector<Pt> widths{pt(50), pt(50)};
    return as_points(layout_table_rows(table, widths, 2, pt(gap)));
}

// Content in a box 300 pt tall; in a row cut across pages 100 pt tall, content taller than a
// page starts at the top rather than being pushed down by its alignment.
TEST(TableCellContentOffset, ByAlignmentAndCutPages) {
    struct Case {
        const char* name;
        InlineAlignKind kind;
        double content_height;
        std::optional<double> cut_page_height;
        double offset;
    };
    const std::vector<Case> cases = {
        {"top", InlineAlignKind::Top, 80, std::nullopt, 0},
        {"middle", InlineAlignKind::Middle, 80, std::nullopt, 110},
        {"middle, rounded away", InlineAlignKind::Middle, 80.001, std::nullopt, 110},
        {"bottom", InlineAlignKind::Bottom, 80, std::nullopt, 220},
        {"baseline", InlineAlignKind::Baseline, 80, std::nullopt, 7},
        {"middle, taller than the box", InlineAlignKind::Middle, 320, std::nullopt, -10},
        {"middle, fits a cut page", InlineAlignKind::Middle, 80, 100, 110},
        {"middle, as tall as a cut page", InlineAlignKind::Middle, 100, 100, 100},
        {"middle, taller than a cut page", InlineAlignKind::Middle, 150, 100, 0},
        {"bottom, taller than a cut page", InlineAlignKind::Bottom, 150, 100, 0},
        {"baseline, taller than a cut page", InlineAlignKind::Baseline, 150, 100, 7},
    };
    for (const Case& c : cases) {
        TableFlowable table = TableFlowable::make({});
        if (c.cut_page_height) table.cut_page_height = pt(*c.cut_page_height);
        TableCell cell = text_cell("a");
        cell.vertical_align = CellVerticalAlign{c.kind, Pt{}};
        EXPECT_EQ(points(cell_content_offset(table, cell, pt(300), pt(c.content_height), pt(7))), c.offset) << c.name;
    }
}

TEST(TableRowLayout, CellsSpanningRowsShareTheirExcess) {
    EXPECT_EQ(spanned_heights({10, 20, 10}, 0, 3, 100.001), (std::vector<double>{30.001, 40, 30}));
    EXPECT_EQ(spanned_heights({10, 10}, 0, 2, 50), (std::vector<double>{25, 25}));
    EXPECT_EQ(spanned_heights({10, 10}, 0, 2, 50, 2), (std::vector<double>{24, 24}));
    EXPECT_EQ(spanned_heights({10, 10}, 0, 2, 15), (std::vector<double>{10, 10}));
    EXPECT_EQ(spanned_heights({10, 10, 10}, 0, 3, 31), (std::vector<double>{10.334, 10.333, 10.333}));
    EXPECT_EQ(spanned_heights({10, 20}, 0, 3, 100), (std::vector<double>{45, 55}));
    EXPECT_EQ(spanned_heights({10, 0, 10}, 0, 3, 90), (std::vector<double>{33.334, 23.333, 33.333}));
}

TEST(TableRowLayout, SpanningCellInTheLastRenderedRowCountsAsOrdinary) {
    // Its rendered span is one row: it raises its own row instead of nothing.
    EXPECT_EQ(spanned_heights({10, 10}, 1, 2, 40), (std::vector<double>{10, 40}));
}

TEST(TableRowLayout, OverlappingSpans) {
    std::vector<TableRow> rows;
    for (int i = 0; i < 3; ++i) rows.push_back(sized_row(10));
    TableCell first = sized_cell(60);
    first.rowspan = 2;
    rows[0].push_back(std::move(first));
    TableCell second = sized_cell(80);
    second.rowspan = 2;
    rows[1].push_back(std::move(second));
    const TableFlowable table = TableFlowable::make(std::move(rows));
    const std::vector<Pt> widths{pt(50), pt(50)};
    EXPECT_EQ(as_points(layout_table_rows(table, widths, 2, Pt{})), (std::vector<double>{30, 50, 30}));
}

TEST(TableRowLayout, RenderedOrderAndMissingRows) {
    TableFlowable table = table_of_heights({1, 2, 3, 4, 5});
    std::vector<TableRow> header;
    header.push_back(sized_row(7));
    header.push_back(sized_row(8));
    table = std::move(table).with_header_rows(std::move(header));
    table.body_range = {1, 3};
    table.footer_range = {4, 5};
    const std::vector<Pt> widths{pt(50)};
    EXPECT_EQ(as_points(layout_table_rows(table, widths, 1, Pt{})), (std::vector<double>{7, 8, 2, 3, 5}));
    table.header_included = false;
    table.body_range = {3, 7};  // past the end: rows of height 0
    table.footer_included = false;
    EXPECT_EQ(as_points(layout_table_rows(table, widths, 1, Pt{})), (std::vector<double>{4, 5, 0, 0}));
}

TEST(TableRowLayout, MinimumHeightStretch) {
    struct Case {
        const char* name;
        std::vector<double> rows;
        double gap;
        double min_height;
        std::vector<double> expected;
    };
    const std::vector<Case> cases = {
        {"shares with remainder first", {10, 20, 30}, 0, 100, {23.334, 33.333, 43.333}},
        {"gaps count", {10, 10}, 2, 50, {22, 22}},
        {"one row, two outer gaps", {10}, 2, 20, {16}},
        {"already tall enough", {60, 50}, 0, 100, {60, 50}},
        {"no minimum", {10, 20}, 0, 0, {10, 20}},
    };
    for (const Case& c : cases) {
        TableFlowable table = table_of_heights(c.rows);
        table.height = pt(c.min_height);
        const std::vector<Pt> widths{pt(50)};
        EXPECT_EQ(as_points(layout_table_rows(table, widths, 1, pt(c.gap))), c.expected) << c.name;
    }
}

TEST(TableRowLayout, StretchSkipsCollapsedAndMissingRows) {
    TableFlowable table = table_of_heights({10, 4, 10});
    table.data->body_rows[1][0].collapsed_row = true;
    table.height = pt(100);
    const std::vector<Pt> widths{pt(50)};
    // The collapsed row is its (empty) border box and gets no share.
    EXPECT_EQ(as_points(layout_table_rows(table, widths, 1, Pt{})), (std::vector<double>{50, 0, 50}));
    TableFlowable short_table = table_of_heights({10});
    short_table.body_range = {0, 3};
    short_table.height = pt(100);
    EXPECT_EQ(as_points(layout_table_rows(short_table, widths, 1, Pt{})), (std::vector<double>{100, 0, 0}));
}

TEST(TableDrawLayout, ShortcutMatchesTheGeneralWalk) {
    TableFlowable table = boxed_cell_table(3);
    TableRow& row = table.data->body_rows[0];
    row.push_back(text_cell("b"));
    const std::vector<Pt> widths{pt(300), pt(400)};
    const RowLayout shortcut = layout_rows_for_draw(table, 0, row, widths, 2);
    const RowLayout general = layout_row_cells(row, widths);
    EXPECT_EQ(shortcut.height, general.height);
    ASSERT_EQ(shortcut.cell_lines.size(), 2u);
    EXPECT_EQ(points(shortcut.height), 3 * 12 + 4 + 1);
    // A collapsed row has no line entries at all.
    row[0].collapsed_row = true;
    EXPECT_TRUE(layout_rows_for_draw(table, 0, row, widths, 2).cell_lines.empty());
}

TEST(TableWidthForColumns, Cases) {
    TableFlowable table = boxed_cell_table(1);
    EXPECT_EQ(points(table_width_for_columns(table, pt(500), 1)), 500);
    table.separate_borders = false;
    table.border_widths = sides(2, 3, 4, 5);
    TableCell& cell = table.data->body_rows[0][0];
    cell.border_widths = kZeroSideLengths;
    // Outer widths: top 2, right 3, bottom 4, left 5 (the table's win over empty cells).
    EXPECT_EQ(points(table_width_for_columns(table, pt(500), 1)), 496);
    table.fixed_layout = true;
    table.border_widths = sides(0, 7, 0, 0);
    EXPECT_EQ(points(table_width_for_columns(table, pt(500), 1)), 493);
    table.border_widths = sides(0, 700, 0, 0);
    EXPECT_EQ(points(table_width_for_columns(table, pt(500), 1)), 0);
}

// A table of automatic width widens until each percentage column's share holds its widest line
// and what the percentages leave holds the other columns'; shares past 100% are cut from the last.
TEST(TableNaturalWidth, WidensForPercentageColumns) {
    // "aaaa" is 24 pt wide, "bb bb" 30 pt, "a" and "b" 6 pt.
    struct Case {
        const char* name;
        std::vector<std::pair<const char*, std::optional<float>>> cells;
        double expected;
    };
    const std::vector<Case> cases = {
        {"no percentage", {{"aaaa", std::nullopt}, {"bb bb", std::nullopt}}, 54},
        {"its share holds its line", {{"aaaa", 0.25f}, {"bb bb", std::nullopt}}, 96},
        {"the rest holds the others", {{"aaaa", 0.5f}, {"bb bb", std::nullopt}}, 60},
        {"100% leaves the others nothing", {{"aaaa", 1.0f}, {"bb bb", std::nullopt}}, 54},
        {"past 100% cut from the last", {{"a", 0.7f}, {"b", 0.5f}}, 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TableRow row;
        for (const auto& [text, percent] : c.cells) {
            row.push_back(text_cell(text));
            if (percent) declare_width(row.back(), CssLength::percent(*percent));
        }
        std::vector<TableRow> rows;
        rows.push_back(std::move(row));
        const TableFlowable table = TableFlowable::make(std::move(rows));
        EXPECT_EQ(points(*table.natural_width()), c.expected);
    }
}

TEST(TableNaturalWidth, OneCell) {
    TableFlowable table = boxed_cell_table(1);
    TableCell& cell = table.data->body_rows[0][0];
    cell.text = "abcdefghijklmnopqrst";  // 120 pt; paddings 2 + 4, borders 0.5 + 1
    EXPECT_EQ(points(*table.natural_width()), 127.5);
    table.fixed_layout = true;
    EXPECT_EQ(points(*table.natural_width()), 127.5);
    // Collapsed and automatic: the cell's borders count half, and half the outer borders
    // (the cell's own here) widen the table.
    table.separate_borders = false;
    table.fixed_layout = false;
    EXPECT_EQ(points(*table.natural_width()), 126.75 + 0.75);
    // Wider outer borders win over the cell's: the cell holds half of each, the table the
    // other half, so the whole of both widens the table.
    table.border_widths = sides(8, 16, 32, 64);
    EXPECT_EQ(points(*table.natural_width()), 126 + 16 + 64);
    table.fixed_layout = true;
    EXPECT_EQ(points(*table.natural_width()), 127.5);
    // Several lines: the widest; a trailing line feed measures an empty last line too.
    table.separate_borders = true;
    cell.text = "ab\nabcde\nabc\n";
    EXPECT_EQ(points(*table.natural_width()), 30 + 7.5);
}

TEST(TableMinContentWidth, TheColumnsAtTheirNarrowest) {
    TableFlowable table = boxed_cell_table(1);
    table.data->body_rows[0][0].text = "abcde fghij klmno";  // words of 30 pt; paddings 2 + 4, borders 0.5 + 1
    EXPECT_EQ(points(*table.min_content_width(pt(500))), 30 + 7.5);
    EXPECT_EQ(points(*table.max_content_width(pt(500))), 102 + 7.5);
    // A fixed layout reads no content: its columns are as wide as they are declared.
    table.fixed_layout = true;
    EXPECT_EQ(table.min_content_width(pt(500)), table.natural_width());
}

TEST(TableMinContentWidth, EveryColumnAddsItsNarrowest) {
    TableRow row;
    row.push_back(text_cell("abcde fghij"));
    row.push_back(text_cell("abc abcdefgh"));
    std::vector<TableRow> rows;
    rows.push_back(std::move(row));
    TableFlowable table = TableFlowable::make(std::move(rows));
    table.separate_borders = false;
    EXPECT_EQ(points(*table.min_content_width(pt(500))), 30 + 48);
    EXPECT_EQ(points(*table.natural_width()), 66 + 72);
}

TEST(TableNaturalWidth, SpansAndColumns) {
    auto row_of_widths = [](std::vector<std::pair<double, std::uint32_t>> cells) {
        TableRow row;
        for (const auto& [width, span] : cells) {
            TableCell cell = text_cell("");
            declare_width(cell, len(width));
            cell.colspan = span;
            row.push_back(std::move(cell));
        }
        return row;
    };
    struct Case {
        const char* name;
        std::vector<std::vector<std::pair<double, std::uint32_t>>> rows;
        double expected;
    };
    const std::vector<Case> cases = {
        {"two rows", {{{20, 1}, {10, 1}}, {{5, 1}, {30, 1}}}, 50},
        {"excess to the widest", {{{20, 1}, {10, 1}}, {{45, 2}}}, 45},
        {"even over empty", {{{50, 2}}}, 50},
        {"header first", {{{40, 2}}, {{10, 1}, {30, 1}}}, 50},
    };
    for (const Case& c : cases) {
        std::vector<TableRow> rows;
        for (const auto& r : c.rows) rows.push_back(row_of_widths(r));
        const TableFlowable table = TableFlowable::make(std::move(rows));
        EXPECT_EQ(points(*table.natural_width()), c.expected) << c.name;
    }
    std::vector<TableRow> rows;
    rows.push_back(row_of_widths({{20, 1}, {10, 1}}));
    TableFlowable spaced = TableFlowable::make(std::move(rows));
    spaced.border_spacing = {len(2), len(0)};
    EXPECT_EQ(points(*spaced.natural_width()), 36);
    spaced.border_spacing = {CssLength::percent(0.1f), len(0)};
    EXPECT_EQ(points(*spaced.natural_width()), 39);
    spaced = std::move(spaced).with_column_widths({ColumnWidthSpec{len(60), pt(12), pt(12)}});
    EXPECT_EQ(points(*spaced.natural_width()), 70 + 21);
    spaced = std::move(spaced).with_collapsed_columns({1, 1});
    EXPECT_EQ(points(*spaced.natural_width()), 0);
}

TEST(TableNaturalWidth, EmptyTable) {
    TableFlowable table = TableFlowable::make({});
    EXPECT_EQ(points(*table.natural_width()), 0);
    table.border_spacing = {len(2), len(0)};
    EXPECT_EQ(points(*table.natural_width()), 4);
}

}  // namespace
}  // namespace qm::layout
