#pragma once
// Column widths of a table for an available width. Automatic layout measures every header and
// body cell (minimum, maximum and preferred widths, a spanning cell spread over its columns; a
// cell whose width, or its column's, is a length is no wider at most than that width or its
// minimum), raises the columns to the declared column widths and shares the width out: everything fits
// (the maximum widths, a percentage column its share of the table instead, the rest to the
// columns of no declared width first), nothing fits (the minimums), or in between (the
// percentage columns first, each column in proportion to what it has to spare). Fixed layout reads only the declared
// column widths and the widths of the first row's cells. Collapsed columns come out 0 wide. All
// widths are whole milli-points in signed 64-bit integers.
//
// Long tables are measured cell by cell on worker threads, but the per-column statistics are
// always folded on the calling thread in row order, so the widths do not depend on the number
// of workers.

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "canvas/pt.h"
#include "layout/table/table_model.h"

namespace qm::layout {

struct ColumnWidthStats {
    std::vector<std::int64_t> min;
    std::vector<std::int64_t> max;
    // Fixed widths asked of the columns; above 0 marks a column of a fixed width.
    std::vector<std::int64_t> pref;
    // Set for a column whose width, or a cell's over it, is a percentage.
    std::vector<std::uint8_t> percent;
    // What those percentages make of the table's width.
    std::vector<std::int64_t> percent_width;
    static ColumnWidthStats make(std::uint32_t columns);
};

struct RowMeasureContext {
    std::uint32_t columns = 1;
    // Times a cell's span: the percentage base of its paddings and borders.
    Pt approx_column_width;
    // The percentage base of cell widths.
    Pt available_width;
    // Left and right borders count whole (set) or half of the resolved ones (clear).
    bool full_borders = false;
    // With half borders: the table's outer borders, half of which the cells at its left and
    // right edges hold in their box (CSS 2.1 §17.6.2) where their own borders are narrower.
    OuterSideWidths outer;
    // With half borders: the columns sharing the available width equally, the percentage base
    // of the borders resolved between cells.
    std::vector<Pt> equal_columns;
    // Per column, set where its width is declared as a length (length_width_columns).
    std::vector<std::uint8_t> length_width_columns;
    bool debug = false;
    // The table measured: its column borders, and its identity in debug lines.
    const TableData* table = nullptr;
};

// Per column, set where a column element or a cell spanning that column alone declares a length
// (not a percentage) for its width. Such a column's widest is that width or its min-content
// width: its longer lines wrap there.
[[nodiscard]] std::vector<std::uint8_t> length_width_columns(const TableData& data, std::uint32_t columns);

// Whether the cell at column with span is measured at its min-content width, not its widest
// line: its own width is a length, or it lies alone in a column of a length width.
[[nodiscard]] bool cell_wraps_at_declared_width(const TableCell& cell, std::uint32_t column, std::uint32_t span,
                                               std::span<const std::uint8_t> length_columns);

// A cell's content widths, paddings and borders left out: block content's own, measured
// against span_width, else its text's.
[[nodiscard]] CellTextExtents cell_content_extents(const TableCell& cell, Pt span_width);

// Header plus body rows from which measuring runs on worker threads.
inline constexpr std::size_t kParallelMeasureThreshold = 64;

// Measures one row's cells and folds them into the statistics; placeholders only advance the
// column, cells past the last column are ignored.
void measure_row_cell_widths(const RowMeasureContext& context, std::string_view row_label, std::uint32_t row_index,
                             std::span<const TableCell> cells, ColumnWidthStats& stats);

// Raises values[c .. c + s) (clipped to the list) so that they hold v: one entry takes the
// maximum; entries summing to 0 or less share the shortfall evenly (the first ones one
// milli-point more); otherwise each entry but the last grows in proportion to itself and the
// last takes the remainder.
void spread_width_over_span(std::span<std::int64_t> values, std::uint32_t c, std::uint32_t s, std::int64_t v);

// One width per column, max(columns, 1) of them, and the widths the collapsed columns would show.
[[nodiscard]] TableColumnWidths compute_table_columns(const TableData& data, Pt available_width, std::uint32_t columns,
                                                      TableLayoutMode mode, bool full_borders,
                                                      OuterSideWidths outer = {});
// The used widths of compute_table_columns.
[[nodiscard]] std::vector<Pt> compute_table_column_widths(const TableData& data, Pt available_width,
                                                          std::uint32_t columns, TableLayoutMode mode,
                                                          bool full_borders, OuterSideWidths outer = {});

}  // namespace qm::layout
