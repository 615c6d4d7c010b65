// Collapsed border geometry, row drawing and the table's structure marks.

#include <algorithm>

#include <gtest/gtest.h>

#include "canvas/canvas.h"
#include "layout/table/collapsed_borders.h"
#include "layout/table/row_layout.h"
#include "layout/table/table_flowable.h"
#include "layout/table/table_row_drawing.h"
#include "layout/table/table_rows.h"
#include "table_test_support.h"

namespace qm::layout {
namespace {

using namespace table_test;
using canvas::CanvasCommand;

std::vector<double> as_points(const std::array<Pt, 4>& values) {
    return {points(values[0]), points(values[1]), points(values[2]), points(values[3])};
}
std::vector<double> as_points(const EdgeInsets& e) {
    return {points(e.top), points(e.right), points(e.bottom), points(e.left)};
}

// A grid of cells with the same border, collapsed.
TableFlowable collapsed_grid(std::size_t rows, std::size_t columns, double width) {
    std::vector<TableRow> out;
    for (std::size_t r = 0; r < rows; ++r) {
        TableRow row;
        for (std::size_t c = 0; c < columns; ++c) row.push_back(bordered_cell(width, width, width, width));
        out.push_back(std::move(row));
    }
    TableFlowable table = TableFlowable::make(std::move(out));
    table.separate_borders = false;
    return table;
}

const std::vector<Pt> kThreeColumns{pt(100), pt(100), pt(100)};

CollapsedCellBorders geometry(const TableFlowable& table, std::uint32_t row, std::uint32_t column) {
    const TableCell& cell = table.data->body_rows[row][column];
    return table_cell_geometry(table, row, column, 1, kThreeColumns, 3, cell);
}

TEST(CollapsedBorders, SharedBordersBelongAboveAndLeft) {
    const TableFlowable table = collapsed_grid(3, 3, 2);
    EXPECT_EQ(as_points(geometry(table, 1, 1).widths), (std::vector<double>{0, 2, 2, 0}));
    EXPECT_EQ(as_points(geometry(table, 0, 0).widths), (std::vector<double>{2, 2, 2, 2}));
    TableFlowable under_collapsed = collapsed_grid(3, 3, 2);
    under_collapsed.data->body_rows[0][0].collapsed_row = true;
    EXPECT_EQ(points(geometry(under_collapsed, 1, 1).widths[0]), 2);
}

TEST(CollapsedBorders, WinnerRules) {
    // Equal solid borders: the left cell's right keeps its colour, or takes the right
    // neighbour's in right-to-left tables.
    TableFlowable table = collapsed_grid(1, 2, 2);
    edit_border_look(table.data->body_rows[0][0], [](CellBorderLook& look) { look.colours[1] = Color{1, 0, 0}; });
    edit_border_look(table.data->body_rows[0][1], [](CellBorderLook& look) { look.colours[3] = Color{0, 0, 1}; });
    EXPECT_EQ(geometry(table, 0, 0).colors[1], (Color{1, 0, 0}));
    table.direction = 1;
    EXPECT_EQ(geometry(table, 0, 0).colors[1], (Color{0, 0, 1}));

    // A column's double border beats the cell's solid one of the same width.
    TableFlowable columns = collapsed_grid(1, 1, 2);
    BoxBorderSpec spec;
    spec.widths = sides(0, 2, 0, 0);
    spec.styles = {0, 3, 0, 0};
    spec.colours[1] = Color{0, 1, 0};
    columns = std::move(columns).with_column_borders({spec});
    const std::vector<Pt> one{pt(100)};
    const CollapsedCellBorders won = table_cell_geometry(columns, 0, 0, 1, one, 1, columns.data->body_rows[0][0]);
    EXPECT_EQ(won.styles[1], 3);
    EXPECT_EQ(won.colors[1], (Color{0, 1, 0}));
}

TEST(CollapsedBorders, HiddenSuppressesAndTablesNeverWinTies) {
    TableFlowable table = collapsed_grid(1, 1, 2);
    table.border_widths = sides(3, 2, 2, 2);
    const std::vector<Pt> one{pt(100)};
    const TableCell& cell = table.data->body_rows[0][0];
    EXPECT_EQ(points(table_cell_geometry(table, 0, 0, 1, one, 1, cell).widths[0]), 3);
    table.side_border_colours = {Color{1, 1, 1}, Color{1, 1, 1}, Color{1, 1, 1}, Color{1, 1, 1}};
    // At equal width and style the cell's border stays.
    EXPECT_EQ(table_cell_geometry(table, 0, 0, 1, one, 1, cell).colors[1], (Color{}));
    TableCell hidden_row = cell.clone();
    SideBorders hidden_top;
    hidden_top.hidden[0] = 1;
    hidden_row.row_borders = std::make_shared<const SideBorders>(hidden_top);
    EXPECT_EQ(points(table_cell_geometry(table, 0, 0, 1, one, 1, hidden_row).widths[0]), 0);
}

// Two parts of a table drawn one against the other on a page: the edge they join at has the
// border the rows on either side resolve to in the whole table, not the table's own (wider) one.
TEST(CollapsedBorders, PartsJoinedOnAPageShareTheBorderTheirRowsResolveTo) {
    TableFlowable table = collapsed_grid(3, 3, 1);
    table.border_widths = sides(6, 6, 6, 6);
    const Color red{1, 0, 0}, blue{0, 0, 1};
    const std::array<double, 3> upper_bottoms{1, 3, 2}, lower_tops{2, 1, 2};
    for (std::size_t c = 0; c < 3; ++c) {
        TableCell& upper = table.data->body_rows[0][c];
        set_border_width(upper, 2, len(upper_bottoms[c]));
        edit_border_look(upper, [&](CellBorderLook& look) { look.colours[2] = red; });
        TableCell& lower = table.data->body_rows[1][c];
        set_border_width(lower, 0, len(lower_tops[c]));
        edit_border_look(lower, [&](CellBorderLook& look) { look.colours[0] = blue; });
    }
    TableFlowable above = table;
    above.body_range = RowRange{0, 1};
    above.footer_included = false;
    above.joined_row_below = 1;
    TableFlowable below = table;
    below.body_range = RowRange{1, 3};
    below.joined_row_above = 0;
    // Per column: the lower row's wider border, the upper's, and at a tie the upper's.
    const std::vector<double> widths{2, 3, 2};
    const std::vector<Color> colours{blue, red, red};
    for (std::uint32_t c = 0; c < 3; ++c) {
        const CollapsedCellBorders whole = geometry(table, 0, c);
        EXPECT_EQ(points(whole.widths[kBottom]), widths[c]) << c;
        EXPECT_EQ(whole.colors[kBottom], colours[c]) << c;
        const CollapsedCellBorders upper = geometry(above, 0, c);
        EXPECT_EQ(points(upper.widths[kBottom]), widths[c]) << c;
        EXPECT_EQ(upper.colors[kBottom], colours[c]) << c;
        const CollapsedCellBorders lower = table_cell_geometry(below, 0, c, 1, kThreeColumns, 3,
                                                               table.data->body_rows[1][c]);
        EXPECT_EQ(points(lower.widths[kTop]), widths[c]) << c;
        EXPECT_EQ(lower.colors[kTop], colours[c]) << c;
    }
    // Not joined, the table's border wins at the part's edges.
    below.joined_row_above.reset();
    EXPECT_EQ(points(table_cell_geometry(below, 0, 1, 1, kThreeColumns, 3, table.data->body_rows[1][1]).widths[kTop]),
              6);
    // A header drawn over the part stands between it and the row it was joined to.
    below.joined_row_above = 0;
    TableRow header;
    for (int c = 0; c < 3; ++c) header.push_back(bordered_cell(1, 1, 1, 1));
    std::vector<TableRow> header_rows;
    header_rows.push_back(std::move(header));
    const TableFlowable headed = std::move(below).with_header_rows(std::move(header_rows));
    const TableCell& header_cell = headed.data->header_rows[0][1];
    EXPECT_EQ(points(table_cell_geometry(headed, 0, 1, 1, kThreeColumns, 3, header_cell).widths[kTop]), 6);
}

TEST(CollapsedBorders, InsetAndOutsetAreReportedAsRidgeAndGroove) {
    TableFlowable table = collapsed_grid(1, 1, 2);
    const std::vector<Pt> one{pt(100)};
    TableCell& cell = table.data->body_rows[0][0];
    edit_border_look(cell, [](CellBorderLook& look) { look.styles = {6, 7, 6, 7}; });
    EXPECT_EQ(table_cell_geometry(table, 0, 0, 1, one, 1, cell).styles, (SideBytes{5, 4, 5, 4}));
}

TEST(CellEdgeBorders, HalvesOrWholeBorders) {
    TableFlowable table = collapsed_grid(1, 1, 2);
    const std::vector<Pt> one{pt(100)};
    const std::array<Pt, 4> widths{pt(2), pt(2), pt(2), pt(2)};
    EXPECT_EQ(as_points(resolve_cell_edge_borders(table, 0, 0, 1, one, 1, widths)), (std::vector<double>{1, 1, 1, 1}));
    table.fixed_layout = true;
    EXPECT_EQ(as_points(resolve_cell_edge_borders(table, 0, 0, 1, one, 1, widths)), (std::vector<double>{2, 0, 0, 2}));
}

TEST(CellEdgeBorders, HalvingThroughSinglePrecision) {
    const std::vector<std::pair<double, double>> cases = {
        {1, 0.5}, {0.003, 0.002}, {0.005, 0.002}, {0.001, 0}, {1000.001, 500}, {3.333, 1.666}};
    for (const auto& [width, half] : cases) EXPECT_EQ(points(half_width(pt(width))), half) << width;
}

TEST(CellEdgeBorders, AboveTakesTheWidestBottom) {
    std::vector<TableRow> rows;
    TableRow top;
    top.push_back(bordered_cell(0, 0, 1, 0));
    top.push_back(bordered_cell(0, 0, 3, 0));
    rows.push_back(std::move(top));
    TableRow bottom;
    TableCell wide = bordered_cell(0, 0, 0, 0);
    wide.colspan = 2;
    bottom.push_back(std::move(wide));
    rows.push_back(std::move(bottom));
    TableFlowable table = TableFlowable::make(std::move(rows));
    table.separate_borders = false;
    const std::vector<Pt> two{pt(100), pt(100)};
    EXPECT_EQ(points(table_cell_geometry_at(table, 1, 0, 2, two, 2).above_bottom), 3);
    const std::array<Pt, 4> none{};
    EXPECT_EQ(points(resolve_cell_edge_borders(table, 1, 0, 2, two, 2, none).top), 1.5);
}

TEST(TableBorderExtents, OuterWidthsAndGridExtent) {
    TableFlowable table = collapsed_grid(2, 3, 1);
    table.data->body_rows[1][2].border_widths = sides(1, 4, 1, 1);
    EXPECT_EQ(as_points(table_outer_border_widths(table, kThreeColumns, 3)), (std::vector<double>{1, 4, 1, 1}));
    EXPECT_EQ(points(table_grid_extent(table, pt(300), 3)), 4);
    EXPECT_EQ(points(last_row_bottom_border_width(table, kThreeColumns, 3)), 1);
    table.separate_borders = true;
    EXPECT_EQ(as_points(table_outer_border_widths(table, kThreeColumns, 3)), (std::vector<double>{0, 0, 0, 0}));
    EXPECT_EQ(points(table_grid_extent(table, pt(300), 3)), 0);
    const TableFlowable empty = TableFlowable::make({});
    EXPECT_EQ(points(last_row_bottom_border_width(empty, kThreeColumns, 3)), 0);
}

// The memo must answer exactly as the free functions, for every cell of a fragment with spans,
// a collapsed row and mixed widths, asked twice, and for a cell outside the fragment's rows.
TEST(CollapsedBorderMemo, AnswersAsTheFreeFunctions) {
    std::vector<TableRow> rows;
    for (int r = 0; r < 5; ++r) {
        TableRow row;
        for (int c = 0; c < 3; ++c) row.push_back(bordered_cell(r + 1, c + 2, (r * c) % 3, 1, c == 1 ? 3 : 0));
        rows.push_back(std::move(row));
    }
    rows[1].pop_back();
    rows[1][0].colspan = 2;
    rows[2][2].rowspan = 2;
    for (TableCell& cell : rows[3]) cell.collapsed_row = true;
    TableFlowable table = TableFlowable::make(std::move(rows));
    table.separate_borders = false;
    table.border_widths = sides(2, 5, 2, 1);
    table.body_range = RowRange{1, 5};
    // Filled beforehand (read only) or filling as asked.
    for (const bool filled : {false, true}) {
        SCOPED_TRACE(filled ? "filled" : "lazy");
        CollapsedBorderMemo memo(table, kThreeColumns, 3);
        if (filled) memo.fill_every_row();
        for (int pass = 0; pass < 2; ++pass) {
            for (std::uint32_t r = 0; r < rendered_row_count(table); ++r) {
                const TableRow& row = *rendered_row(table, r)->row;
                std::uint32_t c = 0;
                for (const TableCell& cell : row) {
                    const CellColumns placed = place_cell_columns(c, cell, kThreeColumns, 3);
                    c = placed.end;
                    const CollapsedCellBorders own =
                        table_cell_geometry(table, r, placed.start, placed.span, kThreeColumns, 3, cell);
                    EXPECT_EQ(memo.cell(r, placed.start, placed.span, cell), own) << r << "," << placed.start;
                    EXPECT_EQ(memo.neighbours(r, placed.start, placed.span),
                              table_cell_geometry_at(table, r, placed.start, placed.span, kThreeColumns, 3));
                    EXPECT_EQ(as_points(memo.edges(r, placed.start, placed.span, own.widths)),
                              as_points(resolve_cell_edge_borders(table, r, placed.start, placed.span, kThreeColumns, 3,
                                                                  own.widths)));
                }
            }
            EXPECT_EQ(as_points(memo.outer()), as_points(table_outer_border_widths(table, kThreeColumns, 3)));
        }
        const TableCell outside = bordered_cell(7, 7, 7, 7);
        EXPECT_EQ(memo.cell(0, 0, 1, outside), table_cell_geometry(table, 0, 0, 1, kThreeColumns, 3, outside));
        // The same cell asked at other columns is answered for those columns.
        const TableCell& first = table.data->body_rows[1][0];
        EXPECT_EQ(memo.cell(0, 2, 1, first), table_cell_geometry(table, 0, 2, 1, kThreeColumns, 3, first));
        EXPECT_EQ(memo.cell(0, 0, 2, first), table_cell_geometry(table, 0, 0, 2, kThreeColumns, 3, first));
    }
}

template <typename T>
std::vector<const T*> command_ptrs_of(const canvas::Canvas& canvas) {
    std::vector<const T*> out;
    for (const CanvasCommand& command : canvas.commands())
        if (const T* c = command.get_if<T>()) out.push_back(c);
    return out;
}

// A row of text cells, each with its top padding.
using PaddedCells = std::vector<std::pair<std::string, double>>;
TableRow padded_row(const PaddedCells& cells) {
    TableRow row;
    for (const auto& [text, top] : cells) {
        TableCell cell = text_cell(text);
        cell.padding = sides(top, 0, 0, 0);
        row.push_back(std::move(cell));
    }
    return row;
}

// A table of these two rows of padded text cells.
TableFlowable padded_table(const PaddedCells& first, const PaddedCells& second) {
    std::vector<TableRow> rows;
    rows.push_back(padded_row(first));
    rows.push_back(padded_row(second));
    return TableFlowable::make(std::move(rows));
}

double first_baseline_of(const TableFlowable& table) {
    const std::optional<Pt> baseline = table.first_baseline(pt(300));
    return baseline ? points(*baseline) : -1.0;
}

TEST(TableBaseline, TheFirstRowsLowestCellBaseline) {
    const double plain = first_baseline_of(padded_table({{"A", 0}}, {{"B", 30}}));
    ASSERT_GT(plain, 0.0);
    EXPECT_LT(plain, 12.0);

    // Only the first row counts; its cells' baselines are measured from their top padding.
    const PaddedCells first{{"A", 0}, {"C", 9}, {"D", 4}};
    EXPECT_DOUBLE_EQ(first_baseline_of(padded_table(first, {{"B", 30}})), plain + 9);

    // The header row is drawn first.
    std::vector<TableRow> header;
    header.push_back(padded_row({{"H", 2}}));
    const TableFlowable headed = padded_table(first, {{"B", 30}}).with_header_rows(std::move(header));
    EXPECT_DOUBLE_EQ(first_baseline_of(headed), plain + 2);

    // Border spacing stands above the first row.
    TableFlowable spaced = padded_table(first, {{"B", 30}});
    spaced.border_spacing = {len(3), len(5)};
    EXPECT_DOUBLE_EQ(first_baseline_of(spaced), plain + 9 + 5);
}

TEST(TableBaseline, WithoutBaselineCellsTheBottomOfTheLowestContentBox) {
    std::vector<TableRow> rows;
    TableRow row;
    TableCell top = sized_cell(30);
    top.vertical_align.kind = InlineAlignKind::Top;
    top.padding = sides(2, 0, 3, 0);
    row.push_back(std::move(top));
    rows.push_back(std::move(row));
    rows.push_back(padded_row({{"B", 0}}));
    // The row is 30 high with the paddings: the content box ends 3 above its bottom.
    EXPECT_DOUBLE_EQ(first_baseline_of(TableFlowable::make(std::move(rows))), 27.0);
    // A table without content rows has none.
    EXPECT_FALSE(TableFlowable::make({}).first_baseline(pt(300)).has_value());
}

TEST(TableBaseline, WhereTheFirstRowsTextIsDrawn) {
    const TableFlowable table = padded_table({{"A", 0}, {"C", 9}}, {{"B", 30}});
    canvas::Canvas canvas = canvas::canvas_new(pt(600), pt(800));
    table.draw(canvas, Pt{}, Pt{}, pt(300), pt(800));
    const auto strings = command_ptrs_of<canvas::DrawString>(canvas);
    const auto drawn = std::find_if(strings.begin(), strings.end(),
                                    [](const canvas::DrawString* s) { return s->text.find('C') != std::string::npos; });
    ASSERT_NE(drawn, strings.end());
    // Text is drawn a font size above its baseline.
    EXPECT_DOUBLE_EQ(first_baseline_of(table), points((*drawn)->y) + 10.0);
}

TEST(DrawTable, CellPositionsWithSpacing) {
    std::vector<TableRow> rows;
    TableRow row;
    for (int i = 0; i < 3; ++i) {
        TableCell cell = text_cell("");
        cell.background = Color{0.5f, 0.5f, 0.5f};
        row.push_back(std::move(cell));
    }
    rows.push_back(std::move(row));
    TableFlowable table = TableFlowable::make(std::move(rows));
    const std::vector<Pt> widths{pt(50), pt(60), pt(70)};
    for (const bool rtl : {false, true}) {
        table.direction = rtl ? 1 : 0;
        canvas::Canvas canvas = canvas::canvas_new(pt(600), pt(800));
        CollapsedBorderMemo borders(table, widths, static_cast<std::uint32_t>(widths.size()));
        draw_table(canvas, table, borders, pt(100), pt(0), widths, pt(5), table.data->body_rows[0], pt(20), 0, nullptr,
                   {}, Pt{});
        std::vector<double> xs;
        for (const CanvasCommand& command : canvas.commands()) {
            if (const auto* rect = command.get_if<canvas::DrawRect>()) xs.push_back(points(rect->x));
            if (const auto* path = command.get_if<canvas::MoveTo>()) xs.push_back(points(path->x));
        }
        ASSERT_EQ(xs.size(), 3u) << rtl;
        EXPECT_EQ(xs, rtl ? (std::vector<double>{245, 180, 105}) : (std::vector<double>{105, 160, 225}));
    }
}

TEST(DrawTable, CollapsedCellsWithoutGivenLinesDrawTheRowLayoutsLines) {
    // Each row drawn with no lines given lays its cells' lines out itself; it must draw what it
    // draws with the lines of the row's layout, a column of no width holding none.
    struct Case {
        const char* name;
        std::vector<Pt> widths;
        bool fixed;
        std::uint32_t first_colspan;
    };
    const std::vector<Case> cases = {
        {"a column of no width", {pt(40), Pt{}, pt(60)}, false, 1},
        {"narrow columns that wrap", {pt(25), pt(31), pt(18)}, false, 1},
        {"fixed layout", {pt(25), pt(31), pt(18)}, true, 1},
        {"a cell over two columns", {pt(25), Pt{}, pt(30)}, false, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<TableRow> rows;
        for (int r = 0; r < 3; ++r) {
            TableRow row;
            for (std::uint32_t k = 0; k < (c.first_colspan == 2 ? 2u : 3u); ++k) {
                TableCell cell = text_cell("lorem ipsum dolor " + std::to_string(r) + std::to_string(k));
                cell.padding = sides(1, 2 + k, 1, 3);
                cell.border_widths = sides(1 + r, 2, 1, 1 + k);
                if (k == 0) cell.colspan = c.first_colspan;
                row.push_back(std::move(cell));
            }
            rows.push_back(std::move(row));
        }
        TableFlowable table = TableFlowable::make(std::move(rows));
        table.separate_borders = false;
        table.fixed_layout = c.fixed;
        for (std::uint32_t r = 0; r < 3; ++r) {
            const TableRow& row = table.data->body_rows[r];
            CollapsedBorderMemo borders(table, c.widths, 3);
            const RowLayout laid_out = layout_rows_for_draw(table, r, row, c.widths, 3, &borders);
            canvas::Canvas given = canvas::canvas_new(pt(600), pt(800));
            draw_table(given, table, borders, Pt{}, Pt{}, c.widths, Pt{}, row, laid_out.height, r,
                       &laid_out.cell_lines, {}, Pt{});
            canvas::Canvas own = canvas::canvas_new(pt(600), pt(800));
            draw_table(own, table, borders, Pt{}, Pt{}, c.widths, Pt{}, row, laid_out.height, r, nullptr, {}, Pt{});
            ASSERT_FALSE(command_ptrs_of<canvas::DrawString>(given).empty());
            EXPECT_TRUE(given.commands() == own.commands()) << "row " << r;
        }
    }
}

// The table's first body row drawn in one 100 pt column.
canvas::Canvas draw_first_row(const TableFlowable& table) {
    canvas::Canvas canvas = canvas::canvas_new(pt(600), pt(800));
    const std::vector<Pt> widths{pt(100)};
    CollapsedBorderMemo borders(table, widths, static_cast<std::uint32_t>(widths.size()));
    draw_table(canvas, table, borders, Pt{}, Pt{}, widths, Pt{}, table.data->body_rows[0], pt(20), 0, nullptr, {},
               Pt{});
    return canvas;
}

TEST(DrawTable, TagsOfRowsAndCells) {
    std::vector<TableRow> rows;
    TableRow row;
    TableCell head = text_cell("H");
    head.role = std::make_shared<const std::string>("TH");
    head.tag_extras = CellTagExtras{std::make_shared<const std::string>("Column"), {}, {}};
    auto record = std::make_shared<canvas::TableSemanticNode>();
    record->table_key = 1;
    record->row_key = 7;
    record->cell_key = 8;
    head.owner = record;
    row.push_back(std::move(head));
    rows.push_back(std::move(row));
    TableFlowable table = TableFlowable::make(std::move(rows));
    table = std::move(table).with_table_role(true);
    const canvas::Canvas canvas = draw_first_row(table);
    const auto tags = command_ptrs_of<canvas::BeginTag>(canvas);
    ASSERT_EQ(tags.size(), 2u);
    EXPECT_EQ(tags[0]->role, "TR");
    EXPECT_TRUE(tags[0]->group_only);
    ASSERT_NE(tags[0]->table_semantics, nullptr);
    EXPECT_EQ(tags[0]->table_semantics->row_key, 7u);
    EXPECT_FALSE(tags[0]->table_semantics->cell_key.has_value());
    EXPECT_EQ(tags[1]->role, "TH");
    EXPECT_EQ(tags[1]->scope, "Column");
    EXPECT_EQ(tags[1]->col_index, 0);
    EXPECT_EQ(tags[1]->column_span, 1u);
    EXPECT_EQ(tags[1]->row_span, 1u);
    EXPECT_EQ(tags[1]->table_semantics, record);
    EXPECT_EQ(command_ptrs_of<canvas::EndTag>(canvas).size(), 2u);
}

// A table that only lays out its content: no row element, the cell's tag is what it holds.
TEST(DrawTable, LayoutTableRowRecordsOnlyItsCellsTags) {
    std::vector<TableRow> rows;
    TableRow row;
    TableCell cell = text_cell("x");
    cell.role = std::make_shared<const std::string>("P");
    row.push_back(std::move(cell));
    rows.push_back(std::move(row));
    TableFlowable table = TableFlowable::make(std::move(rows));
    table = std::move(table).with_table_role(false);
    EXPECT_EQ(*table.role, "Div");
    EXPECT_FALSE(table.has_table_semantics());
    const canvas::Canvas canvas = draw_first_row(table);
    const auto tags = command_ptrs_of<canvas::BeginTag>(canvas);
    ASSERT_EQ(tags.size(), 1u);
    EXPECT_EQ(tags[0]->role, "P");
    EXPECT_EQ(tags[0]->table_semantics, nullptr);
}

TEST(DrawTable, CollapsedRowRecordsNoTags) {
    std::vector<TableRow> rows;
    TableRow row;
    TableCell cell = text_cell("x");
    cell.collapsed_row = true;
    row.push_back(std::move(cell));
    rows.push_back(std::move(row));
    TableFlowable table = TableFlowable::make(std::move(rows));
    table = std::move(table).with_table_role(true);
    const canvas::Canvas canvas = draw_first_row(table);
    EXPECT_TRUE(command_ptrs_of<canvas::BeginTag>(canvas).empty());
}

TEST(TableSemantics, ParentRecordKeepsGroupAndTable) {
    auto cell = std::make_shared<canvas::TableSemanticNode>();
    cell->table_key = 1;
    cell->group_key = 2;
    cell->row_key = 3;
    cell->cell_key = 4;
    cell->row_span_end = 5;
    cell->headers = std::make_shared<const canvas::TableHeaderReferences>(
        canvas::TableHeaderReferences{{9}, {"unemitted_header_target"}});
    const TableSemanticsRef group = parent_table_semantics(cell, false);
    EXPECT_EQ(group->table_key, 1u);
    EXPECT_EQ(group->group_key, 2u);
    EXPECT_FALSE(group->row_key || group->cell_key || group->row_span_end || group->headers);
    EXPECT_TRUE(group->header_issues().empty());
    EXPECT_EQ(parent_table_semantics(cell, true)->row_key, 3u);
    EXPECT_EQ(parent_table_semantics(nullptr, true), nullptr);
}

TEST(TableSemantics, SpanEndUsesTheTablesRows) {
    std::vector<TableRow> rows;
    for (std::uint64_t key = 10; key < 13; ++key) {
        TableRow row;
        TableCell cell = sized_cell(10);
        auto record = std::make_shared<canvas::TableSemanticNode>();
        record->row_key = key;
        cell.owner = record;
        row.push_back(std::move(cell));
        rows.push_back(std::move(row));
    }
    TableFlowable table = TableFlowable::make(std::move(rows));
    TableCell& spanning = table.data->body_rows[0][0];
    spanning.rowspan = 3;
    table.body_range = {0, 1};  // the span continues into the next fragment
    EXPECT_EQ(cell_tag_semantics(table, spanning, 0)->row_span_end, 12u);
    spanning.rowspan = 5;
    EXPECT_FALSE(cell_tag_semantics(table, spanning, 0)->row_span_end.has_value());
    spanning.rowspan = 1;
    EXPECT_EQ(cell_tag_semantics(table, spanning, 0), spanning.owner);
}

TEST(TableSemantics, DrawTimeLogicalRowSpan) {
    TableFlowable table = table_of_heights({10, 0, 10});
    TableCell& spanning = table.data->body_rows[0][0];
    spanning.rowspan = 3;
    const std::vector<Pt> heights{pt(10), Pt{}, pt(10)};
    EXPECT_EQ(draw_logical_row_span(table, spanning, 0, heights), 2u);
    table.data->body_rows[2][0].collapsed_row = true;
    EXPECT_EQ(draw_logical_row_span(table, spanning, 0, heights), 1u);
}

TEST(BoxBorders, OnePassOrSideBySide) {
    auto count_saves = [](const canvas::Canvas& canvas) { return command_ptrs_of<canvas::SaveState>(canvas).size(); };
    const EdgeInsets widths{pt(1), pt(2), pt(3), pt(4)};
    const SideColors same{Color{}, Color{}, Color{}, Color{}};
    canvas::Canvas uniform = canvas::canvas_new(pt(600), pt(800));
    draw_table_box_borders(uniform, pt(10), pt(20), pt(100), pt(50), widths, same, {0.5f, 0.5000005f, 0.5f, 0.5f}, 0,
                           false);
    canvas::Canvas dotted = canvas::canvas_new(pt(600), pt(800));
    draw_table_box_borders(dotted, pt(10), pt(20), pt(100), pt(50), widths, same, {1, 1, 1, 1}, 1u << 8, false);
    // Side by side: each painted side inside its own saved state.
    EXPECT_GE(count_saves(dotted), 4u);
    canvas::Canvas skipped = canvas::canvas_new(pt(600), pt(800));
    const SideColors unset{Color{-1, -1, -1}, Color{}, Color{}, Color{}};
    draw_table_box_borders(skipped, pt(10), pt(20), pt(100), pt(50), EdgeInsets{pt(1), Pt{}, pt(-1), Pt{}}, unset,
                           {1, 0.0f, 1, 1}, 1u, false);
    EXPECT_TRUE(skipped.commands().empty());
    canvas::Canvas translucent = canvas::canvas_new(pt(600), pt(800));
    draw_table_box_borders(translucent, pt(10), pt(20), pt(100), pt(50), EdgeInsets{pt(1), Pt{}, Pt{}, Pt{}},
                           same, {0.25f, 1, 1, 1}, 1u, false);
    const auto opacities = command_ptrs_of<canvas::SetOpacity>(translucent);
    ASSERT_EQ(opacities.size(), 1u);
    EXPECT_EQ(opacities[0]->fill, 0.25f);
}

TEST(TableStructure, TaggedTableWithRepeatedHeaderAndTwoGroups) {
    std::vector<TableRow> rows;
    for (int i = 0; i < 4; ++i) {
        TableRow row = sized_row(10);
        row[0].first_row_of_group = i == 0 || i == 2;
        rows.push_back(std::move(row));
    }
    TableFlowable table = TableFlowable::make(std::move(rows));
    std::vector<TableRow> header;
    header.push_back(sized_row(5));
    table = std::move(table).with_header_rows(std::move(header)).with_table_role(true);
    table.owner = std::make_shared<const canvas::TableSemanticNode>();
    table.header_first = false;  // a continuation fragment
    canvas::Canvas canvas = canvas::canvas_new(pt(600), pt(800));
    table.draw(canvas, Pt{}, Pt{}, pt(300), pt(100));
    std::vector<std::string> marks;
    for (const CanvasCommand& command : canvas.commands()) {
        if (const auto* tag = command.get_if<canvas::BeginTag>()) {
            if (tag->role != "TR" && tag->role != "TD") marks.push_back(tag->role);
        } else if (command.is<canvas::BeginArtifact>()) {
            marks.push_back("artifact");
        } else if (command.is<canvas::EndMarkedContent>()) {
            marks.push_back("/artifact");
        }
    }
    EXPECT_EQ(marks, (std::vector<std::string>{"Table", "artifact", "THead", "/artifact", "TBody", "TBody"}));
    EXPECT_EQ(command_ptrs_of<canvas::BeginTag>(canvas).size(), command_ptrs_of<canvas::EndTag>(canvas).size());
}

TEST(TableDraw, RowsStartBelowTheSpacingAndShadeAlternately) {
    TableFlowable table = table_of_heights({10, 10, 10});
    table.border_spacing = {len(0), len(3)};
    table.fragment_flag = true;
    canvas::Canvas canvas = canvas::canvas_new(pt(600), pt(800));
    table.draw(canvas, pt(36), pt(72), pt(100), pt(100));
    std::vector<double> band_tops;
    for (const CanvasCommand& command : canvas.commands())
        if (const auto* rect = command.get_if<canvas::DrawRect>()) band_tops.push_back(points(rect->y));
    // Positions 0 and 2 are shaded; rows start at 72 + 3 and move by 10 + 3.
    EXPECT_EQ(band_tops, (std::vector<double>{75, 101}));
}

TEST(TableDraw, RowAttributesBecomeMarkers) {
    TableFlowable table = table_of_heights({10, 10});
    table = std::move(table).with_row_attributes({{{"k", "v"}}, {}});
    canvas::Canvas canvas = canvas::canvas_new(pt(600), pt(800));
    table.draw(canvas, Pt{}, Pt{}, pt(100), pt(100));
    const auto metas = command_ptrs_of<canvas::Meta>(canvas);
    ASSERT_EQ(metas.size(), 1u);
    EXPECT_EQ(metas[0]->key, "k");
    EXPECT_EQ(metas[0]->value, "v");
}

}  // namespace
}  // namespace qm::layout

namespace qm::layout {
namespace {

using namespace table_test;

// Draws a one-cell row and answers the kinds of the commands recorded.
std::vector<canvas::CommandKind> one_cell_commands(TableCell cell, bool separate = true) {
    std::vector<TableRow> rows;
    TableRow row;
    row.push_back(std::move(cell));
    rows.push_back(std::move(row));
    TableFlowable table = TableFlowable::make(std::move(rows));
    table.separate_borders = separate;
    canvas::Canvas canvas = canvas::canvas_new(pt(600), pt(800));
    const std::vector<Pt> widths{pt(100)};
    CollapsedBorderMemo borders(table, widths, static_cast<std::uint32_t>(widths.size()));
    draw_table(canvas, table, borders, Pt{}, Pt{}, widths, Pt{}, table.data->body_rows[0], pt(50), 0, nullptr, {},
               Pt{});
    std::vector<canvas::CommandKind> kinds;
    for (const canvas::CanvasCommand& command : canvas.commands()) kinds.push_back(command.kind());
    return kinds;
}

bool has_kind(const std::vector<canvas::CommandKind>& kinds, canvas::CommandKind kind) {
    return std::find(kinds.begin(), kinds.end(), kind) != kinds.end();
}

TEST(DrawTableCell, OnlyInsetShadowsArePainted) {
    auto shadowed = [](bool inset, float alpha) {
        TableCell cell = text_cell("");
        CellShadow shadow;
        shadow.inset = inset;
        shadow.alpha = alpha;
        shadow.blur = len(2);
        cell.shadow = std::make_shared<const CellShadow>(shadow);
        return cell;
    };
    EXPECT_FALSE(has_kind(one_cell_commands(shadowed(false, 1.0f)), canvas::CommandKind::ClipRect));
    TableCell inset = shadowed(true, 1.0f);
    const std::vector<canvas::CommandKind> kinds = one_cell_commands(std::move(inset));
    EXPECT_TRUE(has_kind(kinds, canvas::CommandKind::ClipRect));
    EXPECT_EQ(std::count(kinds.begin(), kinds.end(), canvas::CommandKind::SaveState),
              std::count(kinds.begin(), kinds.end(), canvas::CommandKind::RestoreState));
    EXPECT_FALSE(has_kind(one_cell_commands(shadowed(true, 0.0f)), canvas::CommandKind::ClipRect));
}

TEST(DrawTableCell, EmptyCellsHiddenOnlyWithSeparateBorders) {
    auto hidden_empty = [] {
        TableCell cell = text_cell("");
        cell.empty_cells = 1;
        cell.background = Color{1, 0, 0};
        return cell;
    };
    EXPECT_FALSE(has_kind(one_cell_commands(hidden_empty(), true), canvas::CommandKind::SetFillColor));
    EXPECT_TRUE(has_kind(one_cell_commands(hidden_empty(), false), canvas::CommandKind::SetFillColor));
}

TEST(DrawTableCell, InvisibleCellPaintsNothingButItsContentBox) {
    TableCell cell = text_cell("text");
    cell.visible = false;
    cell.background = Color{1, 0, 0};
    cell.border_widths = sides(1, 1, 1, 1);
    const std::vector<canvas::CommandKind> kinds = one_cell_commands(std::move(cell));
    EXPECT_FALSE(has_kind(kinds, canvas::CommandKind::SetFillColor));
    EXPECT_FALSE(has_kind(kinds, canvas::CommandKind::DrawString));
}

}  // namespace
}  // namespace qm::layout
