#pragma once
// The prepared layout of a table: column widths, row heights and the cells' line layouts of
// every header and body row, computed once per TableData for one (width, columns, mode) and
// shared by every fragment; and the layout of one row from the cells' own borders.

#include <cstdint>
#include <span>
#include <vector>

#include "canvas/pt.h"
#include "layout/table/table_model.h"

namespace qm::layout {

struct PreparedTableLayout {
    std::vector<Pt> column_widths;  // one per column, at least one
    std::vector<Pt> shown_column_widths;  // as ColumnWidthSpan::shown
    std::vector<Pt> header_row_heights;
    std::vector<Pt> body_row_heights;  // one per row of TableData::body_rows
    std::vector<std::vector<CellLines>> header_row_lines;
    std::vector<std::vector<CellLines>> body_row_lines;
    // One more entry than body rows: 0, then the running sums of body_row_heights.
    std::vector<Pt> body_row_offsets;
    std::int64_t width_key = 0;  // the width in whole milli-points
    Pt header_height;
    TableLayoutMode mode = TableLayoutMode::Auto;
};

// One row's height and its cells' lines (one entry per cell; none for a collapsed row).
struct RowLayout {
    Pt height;
    std::vector<CellLines> cell_lines;
};

// Lists of this many rows or more are laid out in chunks on worker threads.
inline constexpr std::size_t kParallelRowLayoutThreshold = 32;

// Every cell with its own border widths; a cell spanning rows adds its whole height. A
// collapsed row takes the height of its cells' border boxes and has no lines.
[[nodiscard]] RowLayout layout_row_cells(std::span<const TableCell> cells, ColumnWidthSpan column_widths);

}  // namespace qm::layout
