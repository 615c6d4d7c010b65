#pragma once
// Tables built in C++ for the table tests: cells in Courier without a font registry, measured
// as viewers draw it at 0.6 em per character (a 10 pt text is 6 pt per character), and rows
// whose height is a cell's minimum height.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "canvas/pt.h"
#include "layout/table/table_flowable.h"
#include "../test_points.h"

namespace qm::layout::table_test {

// The one pt() of the layout tests, so that files using both helper namespaces share a batch.
using test::pt;
inline double points(Pt value) { return static_cast<double>(canvas::pt_to_milli(value)) / 1000.0; }
inline CssLength len(double points_value) { return CssLength::absolute(pt(points_value)); }
inline SideLengths sides(double t, double r, double b, double l) { return {len(t), len(r), len(b), len(l)}; }

inline text::ParagraphStyle style_of_size(double size) {
    text::ParagraphStyle style;
    style.font_name = text::SharedString(std::string("Courier"));
    style.font_size = pt(size);
    style.root_font_size = pt(size);
    style.line_height = pt(size * 1.2);
    style.line_height_normal = false;
    return style;
}

// A TD cell at 10 pt with a line height of 12 pt, no paddings and no borders.
inline TableCell text_cell(std::string text, double font_size = 10.0) {
    text::ParagraphStyle style = style_of_size(font_size);
    TableCell cell = TableCell::make(std::move(text), std::make_shared<const text::ParagraphStyle>(style), 0,
                                     CellVerticalAlign{}, kZeroSideLengths, kZeroSideLengths, Color{}, std::nullopt,
                                     nullptr, "TD", std::nullopt, 1, style.font_size, nullptr, false, false);
    cell.line_height = pt(font_size * 1.2);
    return cell;
}

// Changes the look of a cell's borders, a record the cell may share.
template <typename Edit>
void edit_border_look(TableCell& cell, Edit edit) {
    CellBorderLook look = cell.border_look;
    edit(look);
    cell.border_look = look;
}

// An empty cell with these border widths, every side in one style.
inline TableCell bordered_cell(double t, double r, double b, double l, std::uint8_t style = 0) {
    TableCell cell = text_cell("");
    cell.border_widths = sides(t, r, b, l);
    edit_border_look(cell, [&](CellBorderLook& look) { look.styles = {style, style, style, style}; });
    return cell;
}

// A cell's sides are one shared record, so one side is changed through a copy.
inline void set_border_width(TableCell& cell, std::size_t side, CssLength width) {
    SideLengths widths = cell.border_widths;
    widths[side] = width;
    cell.border_widths = widths;
}

// The cell with its text style changed by `change`; cells share their styles, so a test changes
// a copy.
template <typename Change>
void restyle(TableCell& cell, Change change) {
    text::ParagraphStyle style = *cell.text_style;
    change(style);
    cell.text_style = std::make_shared<const text::ParagraphStyle>(std::move(style));
}

// The cell declares this width (none for auto), its lengths in the cell's own font sizes.
inline void declare_width(TableCell& cell, std::optional<CssLength> width) {
    cell.declared_width = ColumnWidthSpec{std::move(width), cell.font_size(), cell.root_font_size};
}

// An empty cell whose height is exactly `height`.
inline TableCell sized_cell(double height) {
    TableCell cell = text_cell("");
    cell.min_height = pt(height);
    return cell;
}

inline TableRow row_of(std::vector<TableCell> cells) { return TableRow(std::make_move_iterator(cells.begin()), std::make_move_iterator(cells.end())); }

inline TableRow sized_row(double height) {
    TableRow row;
    row.push_back(sized_cell(height));
    return row;
}

// The three-column table with collapsed borders, a border of its own and a header row of
// bordered cells in one style, wider at the table's sides.
inline TableFlowable collapsed_with_header_row(TableFlowable table, std::uint8_t header_style = 0) {
    TableRow header;
    for (int c = 0; c < 3; ++c) header.push_back(bordered_cell(2, c == 2 ? 3 : 1, 2, c == 0 ? 3 : 1, header_style));
    std::vector<TableRow> headers;
    headers.push_back(std::move(header));
    table = std::move(table).with_header_rows(std::move(headers));
    table.separate_borders = false;
    table.border_widths = sides(1, 2, 1, 2);
    return table;
}

// One column, one row per height.
inline TableFlowable table_of_heights(const std::vector<double>& heights) {
    std::vector<TableRow> rows;
    for (const double h : heights) rows.push_back(sized_row(h));
    return TableFlowable::make(std::move(rows));
}

}  // namespace qm::layout::table_test
