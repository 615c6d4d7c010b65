#include "layout/table/row_layout.h"

#include <algorithm>

#include "base/numeric.h"
#include "css/value_length.h"
#include "layout/flowable.h"
#include "layout/table/cell_text_drawing.h"

namespace qm::layout {

namespace {

using css::resolve_length_to_pt;

EdgeInsets resolve_sides(const SideLengths& sides, Pt base, const TableCell& cell) {
    auto r = [&](std::size_t s) { return resolve_length_to_pt(sides[s], base, cell.font_size(), cell.root_font_size); };
    return EdgeInsets{r(0), r(1), r(2), r(3)};
}

// Rendered rows a cell spans from row r, cut at the last rendered row.
std::uint64_t clipped_row_span(std::uint32_t total, std::uint32_t r, const TableCell& cell) {
    return std::min<std::uint64_t>(total - r, std::max<std::uint32_t>(cell.rowspan, 1));
}

CellLines empty_lines() { return std::make_shared<const text::ParagraphLines>(); }

Pt lines_height(const TableCell& cell, std::size_t count) {
    return pt_times(cell.line_height, count);
}

}  // namespace

bool aligns_on_row_baseline(const TableCell& cell) {
    switch (cell.vertical_align.kind) {
        case InlineAlignKind::Top:
        case InlineAlignKind::Middle:
        case InlineAlignKind::Bottom: return false;
        default: return true;
    }
}

Pt cell_content_offset(const TableFlowable& table, const TableCell& cell, Pt box_height, Pt content_height,
                       Pt baseline_shift) {
    const bool runs_over_pages = table.cut_page_height && content_height > *table.cut_page_height;
    const Pt free_space = canvas::pt_sub(box_height, content_height);
    switch (cell.vertical_align.kind) {
        case InlineAlignKind::Top: return Pt{};
        case InlineAlignKind::Bottom: return runs_over_pages ? Pt{} : free_space;
        case InlineAlignKind::Middle:
            return runs_over_pages ? Pt{} : canvas::pt_from_milli(divide_half_away(canvas::pt_to_milli(free_space), 2));
        default: return baseline_shift;
    }
}

Pt cell_baseline_offset(const TableCell& cell, Pt content_width, const text::ParagraphLines* lines,
                        bool centered_collapsed) {
    if (cell.content) {
        if (const std::optional<Pt> first = cell.content->first_baseline(content_width)) return *first;
        return cell.content->wrap(content_width, canvas::kPtUnbounded).height;
    }
    if (lines == nullptr || lines->empty()) return Pt{};
    return place_cell_text_line(cell, content_width, Pt{}, Pt{}, lines->front(), centered_collapsed).baseline;
}

CellLayout layout_table_cell(const TableFlowable& table, const TableCell& cell, std::uint32_t r,
                             const CellColumns& columns, ColumnWidthSpan column_widths, std::uint32_t column_count,
                             CollapsedBorderMemo* borders) {
    CellLayout out;
    const Pt w = columns.width;
    out.padding = resolve_sides(cell.padding, w, cell);
    if (table.separate_borders) {
        out.edges = resolve_sides(cell.border_widths, w, cell);
    } else if (borders != nullptr) {
        const CollapsedCellBorders own = borders->cell(r, columns.start, columns.span, cell);
        out.edges = borders->edges(r, columns.start, columns.span, own.widths);
    } else {
        const CollapsedCellBorders own =
            table_cell_geometry(table, r, columns.start, columns.span, column_widths, column_count, cell);
        out.edges = resolve_cell_edge_borders(table, r, columns.start, columns.span, column_widths, column_count,
                                              own.widths);
    }
    Pt content_width = canvas::pt_sub(w, out.padding.left);
    content_width = canvas::pt_sub(content_width, out.padding.right);
    content_width = canvas::pt_sub(content_width, out.edges.left);
    content_width = canvas::pt_sub(content_width, out.edges.right);
    out.content_width = canvas::pt_add(pt_nonneg(content_width), columns.hidden_width());
    if (cell.content) {
        out.content_height = cell.content->wrap(out.content_width, canvas::kPtUnbounded).height;
    } else {
        out.lines = cell.lines(out.content_width);
        out.content_height = lines_height(cell, out.lines->size());
    }
    Pt height = canvas::pt_add(out.content_height, out.padding.top);
    height = canvas::pt_add(height, out.padding.bottom);
    height = canvas::pt_add(height, out.edges.top);
    height = canvas::pt_add(height, out.edges.bottom);
    out.cell_height = canvas::pt_max(height, cell.min_height);
    if (aligns_on_row_baseline(cell)) {
        const bool centered_collapsed = !table.separate_borders && !table.fixed_layout;
        const Pt offset = cell_baseline_offset(cell, out.content_width, out.lines.get(), centered_collapsed);
        out.above_baseline = canvas::pt_add(canvas::pt_add(out.edges.top, out.padding.top), offset);
        out.below_baseline = canvas::pt_sub(height, out.above_baseline);
    }
    return out;
}

Pt table_row_box_height(std::span<const TableCell> cells, ColumnWidthSpan column_widths,
                        std::uint32_t column_count, bool separate_borders) {
    Pt height{};
    std::uint32_t c = 0;
    for (const TableCell& cell : cells) {
        const CellColumns placed = place_cell_columns(c, cell, column_widths, column_count);
        c = placed.end;
        auto resolve = [&](std::size_t s) {
            return resolve_length_to_pt(cell.border_widths[s], placed.width, cell.font_size(), cell.root_font_size);
        };
        const Pt top = resolve(0);
        const Pt bottom = resolve(2);
        Pt box = canvas::pt_add(top, bottom);
        if (separate_borders) box = canvas::pt_add(box, canvas::pt_max(top, bottom));
        height = canvas::pt_max(height, box);
    }
    return height;
}

namespace {

// A row's own height and how far its baseline lies below its top.
struct RowOwnMetrics {
    Pt height;
    Pt baseline;
};

// A collapsed row holds only its cells' borders, unless measured `as_shown`.
RowOwnMetrics row_own_metrics(const TableFlowable& table, std::uint32_t r, ColumnWidthSpan column_widths,
                              std::uint32_t column_count, CollapsedBorderMemo* borders, bool as_shown = false) {
    const std::optional<RenderedRow> found = rendered_row(table, r);
    if (!found) return {};
    const TableRow& row = *found->row;
    if (is_collapsed_row(row) && !as_shown)
        return {table_row_box_height(row, column_widths, column_count, table.separate_borders), Pt{}};
    const std::uint32_t total = rendered_row_count(table);
    Pt height{};
    RowBaselineExtent baseline;
    std::uint32_t c = 0;
    for (const TableCell& cell : row) {
        const CellColumns placed = place_cell_columns(c, cell, column_widths, column_count);
        c = placed.end;
        if (cell.placeholder || placed.width <= Pt{}) continue;
        // A cell that spans rows adds its height in the second pass, unless it is cut to one
        // row by the end of the rendered rows: then it counts here like any cell. Its baseline
        // is this row's all the same.
        const bool spans = clipped_row_span(total, r, cell) >= 2;
        if (spans && !aligns_on_row_baseline(cell)) continue;
        const CellLayout layout = layout_table_cell(table, cell, r, placed, column_widths, column_count, borders);
        if (aligns_on_row_baseline(cell)) baseline.add(layout.above_baseline, spans ? Pt{} : layout.below_baseline);
        if (!spans) height = canvas::pt_max(height, layout.cell_height);
    }
    return {pt_nonneg(canvas::pt_max(height, baseline.height())), baseline.above};
}

}  // namespace

Pt table_row_own_height(const TableFlowable& table, std::uint32_t r, ColumnWidthSpan column_widths,
                        std::uint32_t column_count, CollapsedBorderMemo* borders) {
    return row_own_metrics(table, r, column_widths, column_count, borders).height;
}

std::vector<Pt> layout_table_rows(const TableFlowable& table, ColumnWidthSpan column_widths,
                                  std::uint32_t column_count, Pt row_gap, CollapsedBorderMemo* borders) {
    const std::uint32_t total = rendered_row_count(table);
    std::vector<Pt> heights;
    std::vector<Pt> baselines;
    heights.reserve(total);
    baselines.reserve(total);
    const bool spans = table_has_row_spans(*table.data);

    // The cells spanning rows are given room over every row they span, collapsed rows measured
    // as if shown: the rows left keep their heights, and a cell spanning a collapsed row is cut
    // short rather than laid out again over them.
    std::vector<std::uint32_t> collapsed;
    for (std::uint32_t r = 0; r < total; ++r) {
        const RowOwnMetrics own = row_own_metrics(table, r, column_widths, column_count, borders, spans);
        heights.push_back(own.height);
        baselines.push_back(own.baseline);
        const std::optional<RenderedRow> found = rendered_row(table, r);
        if (spans && found && is_collapsed_row(*found->row)) collapsed.push_back(r);
    }

    if (spans) {
        const std::int64_t gap_milli = canvas::pt_to_milli(row_gap);
        for (std::uint32_t r = 0; r < total; ++r) {
            const std::optional<RenderedRow> found = rendered_row(table, r);
            if (!found) continue;
            std::uint32_t c = 0;
            for (const TableCell& cell : *found->row) {
                const CellColumns placed = place_cell_columns(c, cell, column_widths, column_count);
                c = placed.end;
                const std::uint64_t s = clipped_row_span(total, r, cell);
                if (s < 2 || cell.placeholder || placed.width <= Pt{}) continue;
                const CellLayout layout =
                    layout_table_cell(table, cell, r, placed, column_widths, column_count, borders);
                // A baseline-aligned cell moves down to its first row's baseline, and needs that
                // much more room.
                Pt needed = layout.cell_height;
                if (aligns_on_row_baseline(cell))
                    needed = canvas::pt_add(needed, pt_nonneg(canvas::pt_sub(baselines[r], layout.above_baseline)));
                i128 room = i128{gap_milli} * static_cast<i128>(s - 1);
                for (std::uint64_t k = r; k < r + s; ++k) room += canvas::pt_to_milli(heights[k]);
                const i128 excess = i128{canvas::pt_to_milli(needed)} - room;
                if (excess <= 0) continue;
                const i128 q = excess / static_cast<i128>(s);
                const i128 m = excess % static_cast<i128>(s);
                for (std::uint64_t k = 0; k < s; ++k) {
                    const i128 share = q + (static_cast<i128>(k) < m ? 1 : 0);
                    heights[r + k] = canvas::pt_from_milli(i128{canvas::pt_to_milli(heights[r + k])} + share);
                }
            }
        }
    }
    for (const std::uint32_t r : collapsed)
        heights[r] = row_own_metrics(table, r, column_widths, column_count, borders).height;

    stretch_rows_to_min_height(heights, table, column_widths, column_count, row_gap);
    return heights;
}

void stretch_rows_to_min_height(std::vector<Pt>& heights, const TableFlowable& table,
                                ColumnWidthSpan column_widths, std::uint32_t column_count, Pt row_gap) {
    if (table.height <= Pt{}) return;
    std::vector<std::uint32_t> content;
    for (std::uint32_t r = 0; r < heights.size(); ++r) {
        const std::optional<RenderedRow> found = rendered_row(table, r);
        if (found && is_content_row(*found->row)) content.push_back(r);
    }
    if (content.empty()) return;
    Pt grid{};
    for (const std::uint32_t r : content) grid = canvas::pt_add(grid, heights[r]);
    grid = canvas::pt_add(grid, pt_times(row_gap, content.size() - 1));
    grid = canvas::pt_add(grid, pt_times(row_gap, 2));
    grid = canvas::pt_add(grid, collapsed_edge_allowance(table, column_widths, column_count));
    const i128 deficit = i128{canvas::pt_to_milli(table.height)} - canvas::pt_to_milli(grid);
    if (deficit <= 0) return;
    const auto n = static_cast<i128>(content.size());
    const i128 q = deficit / n;
    i128 rest = deficit - q * n;
    for (const std::uint32_t r : content) {
        i128 share = q;
        if (rest > 0) {
            ++share;
            --rest;
        }
        heights[r] = canvas::pt_add(heights[r], canvas::pt_from_milli(share));
    }
}

RowLayout layout_rows_for_draw(const TableFlowable& table, std::uint32_t r, std::span<const TableCell> cells,
                               ColumnWidthSpan column_widths, std::uint32_t column_count,
                               CollapsedBorderMemo* borders) {
    if (!cells.empty() && cells.front().collapsed_row)
        return RowLayout{table_row_box_height(cells, column_widths, column_count, table.separate_borders), {}};
    if (table.separate_borders && !table_has_row_spans(*table.data)) return layout_row_cells(cells, column_widths);
    RowLayout out;
    out.cell_lines.reserve(cells.size());
    RowBaselineExtent baseline;
    std::uint32_t c = 0;
    for (const TableCell& cell : cells) {
        const CellColumns placed = place_cell_columns(c, cell, column_widths, column_count);
        c = placed.end;
        if (cell.placeholder || placed.width <= Pt{}) {
            out.cell_lines.push_back(empty_lines());
            continue;
        }
        CellLayout layout = layout_table_cell(table, cell, r, placed, column_widths, column_count, borders);
        if (aligns_on_row_baseline(cell))
            baseline.add(layout.above_baseline, cell.rowspan < 2 ? layout.below_baseline : Pt{});
        out.cell_lines.push_back(layout.lines ? std::move(layout.lines) : empty_lines());
        if (cell.rowspan < 2) out.height = canvas::pt_max(out.height, layout.cell_height);
    }
    out.height = canvas::pt_max(out.height, baseline.height());
    return out;
}

}  // namespace qm::layout
