#pragma once
// Painting one rendered row of a table fragment: the row's and cells' structure tags with their
// table semantics, owner markers, and per cell its background, inset shadow, borders (separate,
// or collapsed centred on the grid lines, or collapsed lying right of and below them with the
// fixed layout), the seam with its left neighbour, and its block content or text lines.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "canvas/canvas.h"
#include "layout/table/collapsed_borders.h"
#include "layout/table/table_flowable.h"

namespace qm::layout {

// Paints the row at rendered index row_index whose top is y; x is the row's left end, the
// first column starting one horizontal spacing to its right. row_heights are those of every
// rendered row (empty with the prepared layout, which holds no cell spanning rows); borders
// answers for the fragment's collapsed borders at column_widths. Without prepared_cell_lines each
// text cell's lines are laid out in its content box. Returns row_height.
Pt draw_table(Canvas& canvas, const TableFlowable& table, CollapsedBorderMemo& borders, Pt x, Pt y,
              ColumnWidthSpan column_widths, Pt horizontal_spacing, std::span<const TableCell> cells,
              Pt row_height, std::uint32_t row_index, const std::vector<CellLines>* prepared_cell_lines,
              std::span<const Pt> row_heights, Pt vertical_spacing);

// The baseline of that row (CSS 2.1 §17.5.3): the lowest baseline of its cells aligned by their
// baseline, each at its first line (else the bottom of its content box); without such cells the
// bottom of the lowest cell's content box; none for a row without a cell drawn.
[[nodiscard]] std::optional<Pt> table_row_baseline(const TableFlowable& table, CollapsedBorderMemo& borders, Pt x,
                                                   Pt y, ColumnWidthSpan column_widths, Pt horizontal_spacing,
                                                   std::span<const TableCell> cells, Pt row_height,
                                                   std::uint32_t row_index,
                                                   const std::vector<CellLines>* prepared_cell_lines,
                                                   std::span<const Pt> row_heights, Pt vertical_spacing);

// The cell holds block content that may show past its box: what it clips stays in it.
[[nodiscard]] bool cell_may_overflow(const TableCell& cell);

// How far down the content of that row's cells reaches that overflows a box of its own height
// inside them, from the same origin as y; none when no cell's content overflows.
[[nodiscard]] std::optional<Pt> table_row_overflow_end(const TableFlowable& table, CollapsedBorderMemo& borders,
                                                       Pt x, Pt y, ColumnWidthSpan column_widths,
                                                       Pt horizontal_spacing, std::span<const TableCell> cells,
                                                       Pt row_height, std::uint32_t row_index,
                                                       const std::vector<CellLines>* prepared_cell_lines,
                                                       std::span<const Pt> row_heights, Pt vertical_spacing);

// The four borders of a box in one pass (uniform colours, opacities and solid styles, or
// single_pass), else side by side (top, bottom, left, right) each with its own opacity.
// styles_packed holds one style code per byte, top in byte 0.
void draw_table_box_borders(Canvas& canvas, Pt x, Pt y, Pt width, Pt height, const EdgeInsets& widths,
                            const SideColors& colours, const std::array<float, 4>& opacities,
                            std::uint32_t styles_packed, bool single_pass);
[[nodiscard]] std::uint32_t pack_border_styles(const SideBytes& styles);

// The record of a row's (keep_row_key) or row group's tag derived from one of its cells': the
// cell key, header cells, span end and issues cleared, the row key cleared unless kept.
[[nodiscard]] TableSemanticsRef parent_table_semantics(const TableSemanticsRef& cell_record, bool keep_row_key);

// The record of a cell's own tag: shared as it is, or for a cell spanning rows a copy naming
// the row key of the last row it covers (in the table's rows, not the fragment's).
[[nodiscard]] TableSemanticsRef cell_tag_semantics(const TableFlowable& table, const TableCell& cell,
                                                   std::uint32_t row_index);

// Rendered rows from row_index that a cell spanning rows covers within its section, counting
// only rows drawn (height above 0) and not collapsed; at least 1.
[[nodiscard]] std::uint32_t draw_logical_row_span(const TableFlowable& table, const TableCell& cell,
                                                  std::uint32_t row_index, std::span<const Pt> row_heights);

}  // namespace qm::layout
