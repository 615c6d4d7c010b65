#pragma once
// Row layout of a table fragment: each cell laid out in the width of its columns less its
// paddings and border space, each rendered row as high as its cells, cells spanning rows
// sharing their excess over the rows they span, and the table's height as a minimum over the
// content rows.

#include <cstdint>
#include <span>
#include <vector>

#include "canvas/pt.h"
#include "layout/table/collapsed_borders.h"
#include "layout/table/prepared_layout.h"
#include "layout/table/table_flowable.h"
#include "layout/table/table_rows.h"

namespace qm::layout {

struct CellLayout {
    EdgeInsets padding;
    EdgeInsets edges;  // border space inside the cell's box
    Pt content_width;
    Pt content_height;
    Pt cell_height;
    CellLines lines;  // null for a cell with block content
    // The cell's baseline below its top, and its box below that, at its content's height.
    Pt above_baseline;
    Pt below_baseline;
};

// Cells that line up on their row's baseline: `baseline`, and the values that do not apply to
// cells and align them there instead (CSS 2.1 §17.5.3). A cell spanning rows lines up on the
// first row it spans.
[[nodiscard]] bool aligns_on_row_baseline(const TableCell& cell);

// How far below the top of a content box box_height tall a cell's content content_height tall
// starts: top, middle and bottom cells within the box, baseline-aligned ones baseline_shift
// down to their row's baseline. Content taller than the pages a cut row runs over starts at
// the top, so that centring does not push its start into the pages after.
[[nodiscard]] Pt cell_content_offset(const TableFlowable& table, const TableCell& cell, Pt box_height,
                                     Pt content_height, Pt baseline_shift);

// How far a cell's baseline lies below its content top: its first line's baseline, else the
// bottom of its content (CSS 2.1 §17.5.3). lines: a text cell's lines at content_width.
[[nodiscard]] Pt cell_baseline_offset(const TableCell& cell, Pt content_width, const text::ParagraphLines* lines,
                                      bool centered_collapsed);

// What the baseline-aligned cells of a row ask of its height: the most any reaches above the
// row's baseline plus the most any reaches below it.
struct RowBaselineExtent {
    Pt above;
    Pt below;
    void add(Pt cell_above, Pt cell_below) {
        above = canvas::pt_max(above, cell_above);
        below = canvas::pt_max(below, cell_below);
    }
    [[nodiscard]] Pt height() const { return canvas::pt_add(above, below); }
};

// The functions below take an optional memo of the fragment's collapsed borders for these
// column widths: one measuring task (a draw) then works each cell's borders out once.

// One cell at rendered row r over the placed columns (whose width must be above 0).
[[nodiscard]] CellLayout layout_table_cell(const TableFlowable& table, const TableCell& cell, std::uint32_t r,
                                           const CellColumns& columns, ColumnWidthSpan column_widths,
                                           std::uint32_t column_count, CollapsedBorderMemo* borders = nullptr);

// The height of a collapsed row: the largest top + bottom border (plus the larger of the two
// with separate borders) among its cells.
[[nodiscard]] Pt table_row_box_height(std::span<const TableCell> cells, ColumnWidthSpan column_widths,
                                      std::uint32_t column_count, bool separate_borders);

// The height rendered row r takes from its own cells (cells spanning rows left out, a
// collapsed row its border boxes, a missing row 0).
[[nodiscard]] Pt table_row_own_height(const TableFlowable& table, std::uint32_t r, ColumnWidthSpan column_widths,
                                      std::uint32_t column_count, CollapsedBorderMemo* borders = nullptr);

// One height per rendered row (ranges not clamped: missing rows are 0 high).
[[nodiscard]] std::vector<Pt> layout_table_rows(const TableFlowable& table, ColumnWidthSpan column_widths,
                                                std::uint32_t column_count, Pt row_gap,
                                                CollapsedBorderMemo* borders = nullptr);

// Raises the content rows, in whole milli-points, until they with their gaps and the collapsed
// outer border allowance reach the table's height.
void stretch_rows_to_min_height(std::vector<Pt>& heights, const TableFlowable& table,
                                ColumnWidthSpan column_widths, std::uint32_t column_count, Pt row_gap);

// One row laid out for drawing: its height without cells spanning rows, and every cell's lines.
[[nodiscard]] RowLayout layout_rows_for_draw(const TableFlowable& table, std::uint32_t r,
                                             std::span<const TableCell> cells, ColumnWidthSpan column_widths,
                                             std::uint32_t column_count, CollapsedBorderMemo* borders = nullptr);

}  // namespace qm::layout
