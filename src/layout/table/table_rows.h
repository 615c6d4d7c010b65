#pragma once
// The rows a fragment renders and the walk of a row's cells over the columns: the rendered
// row index maps to a header row, a body row or a footer row of the TableData (or to none,
// past the fragment's end); each cell covers its column span clipped to the columns left and
// at least one column; a column at or beyond the column count is 0 wide.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "canvas/pt.h"
#include "layout/table/table_flowable.h"

namespace qm::layout {

enum class RowSection : std::uint8_t { Header = 0, Body = 1, Footer = 2 };

struct RenderedRow {
    const TableRow* row = nullptr;
    RowSection section = RowSection::Body;
    std::uint32_t index = 0;  // in header_rows, or in body_rows for body and footer rows
    std::size_t shape_row = 0;  // header rows first, then body rows, as TableShape counts them
};

// Header rows counted in the rendered rows (0 when not included).
[[nodiscard]] std::uint32_t rendered_header_count(const TableFlowable& table);
// Header rows + body range length + footer range length (when included), ranges unclamped.
[[nodiscard]] std::uint32_t rendered_row_count(const TableFlowable& table);
// The row at rendered index r; none past the fragment's end or beyond the row lists.
[[nodiscard]] std::optional<RenderedRow> rendered_row(const TableFlowable& table, std::uint32_t r);
// Body row i as a rendered row; none beyond the body rows.
[[nodiscard]] std::optional<RenderedRow> body_row_as_rendered(const TableData& data, std::uint64_t i);
// The range clamped to the body row list.
[[nodiscard]] RowRange clamped_range(const TableData& data, RowRange range);

// A row whose first cell has collapsed_row set.
[[nodiscard]] bool is_collapsed_row(const TableRow& row);
// A row with no cells, or one that is not collapsed.
[[nodiscard]] bool is_content_row(const TableRow& row);
// Content rows among body_rows[range] (clamped).
[[nodiscard]] std::uint32_t count_content_rows(const TableData& data, RowRange range);
// Boundaries between two rows of body_rows[range] (clamped) with a forced page break: a
// break before the lower row or after the upper one.
[[nodiscard]] std::uint32_t count_forced_breaks(const TableData& data, RowRange range);

// The largest row width in columns (sum of spans, an empty row counting 1) over every header
// and body row, the lengths of the four column lists, and 1.
[[nodiscard]] std::uint32_t table_column_count(const TableData& data);
// Any cell of the whole table spans rows or is a placeholder.
[[nodiscard]] bool table_has_row_spans(const TableData& data);
// The row holds a slot covered by a cell spanning rows from above: no page break falls above it.
[[nodiscard]] bool continues_rows_above(const TableRow& row);
// Columns below count that are not collapsed.
[[nodiscard]] std::uint32_t visible_column_count(const TableData& data, std::uint32_t count);

// Width of column k; 0 at or beyond count or the list's end.
[[nodiscard]] Pt column_width_at(std::span<const Pt> widths, std::uint32_t count, std::uint64_t k);
// Sum of the widths of columns [start, end), saturating.
[[nodiscard]] Pt column_span_width(std::span<const Pt> widths, std::uint32_t count, std::uint32_t start,
                                   std::uint32_t end);

struct CellColumns {
    std::uint32_t start = 0;
    std::uint32_t span = 1;
    std::uint32_t end = 1;
    Pt width;
    // The widths the collapsed columns among them would show before and after the first one
    // shown: the cell's content reaches over them, clipped.
    Pt hidden_before;
    Pt hidden_after;
    [[nodiscard]] Pt hidden_width() const { return canvas::pt_add(hidden_before, hidden_after); }
};
// The columns of a cell starting at column c: its span clipped to the columns left (at least
// one), their width and what collapsed columns among them hide.
[[nodiscard]] CellColumns place_cell_columns(std::uint32_t c, const TableCell& cell, ColumnWidthSpan widths,
                                             std::uint32_t count);

struct CoveringCell {
    const TableCell* cell = nullptr;
    CellColumns columns;
};
// The first cell of a rendered row whose columns contain column k: a search of the row's cell
// ends in its table's shape, not a walk over its cells.
[[nodiscard]] std::optional<CoveringCell> cell_covering_column(const TableShape& shape, const RenderedRow& row,
                                                               std::uint64_t k, std::span<const Pt> widths,
                                                               std::uint32_t count);

// Half a border width: through single precision, back to whole milli-points.
[[nodiscard]] inline Pt half_width(Pt width) { return canvas::pt_mul_f32(width, 0.5f); }
// The room a cell's box gives its border on a side at the table's edge when borders collapse:
// half of its own, or of the widest outer border there when that is wider (CSS 2.1 §17.6.2).
[[nodiscard]] inline Pt edge_half(Pt own, Pt outer) { return half_width(canvas::pt_max(own, outer)); }
// The width a cell's `width` asks of its columns, never negative; nothing without one.
// Percentages resolve against `percentage_base`.
[[nodiscard]] std::optional<Pt> cell_specified_column_width(const TableCell& cell, Pt percentage_base,
                                                            bool full_borders);
// m / n rounded half away from zero.
[[nodiscard]] std::int64_t divide_half_away(std::int64_t m, std::uint32_t n);
// n equal column widths sharing width (whole milli-points, halves away from zero).
[[nodiscard]] std::vector<Pt> equal_column_widths(Pt width, std::uint32_t n);
// A length times a count on the milli-point grid.
[[nodiscard]] Pt pt_times(Pt length, std::uint64_t count);

}  // namespace qm::layout
