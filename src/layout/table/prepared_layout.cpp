#include "layout/table/prepared_layout.h"

#include <algorithm>

#include "base/parallel.h"
#include "css/value_length.h"
#include "layout/balanced_search.h"
#include "layout/flowable.h"
#include "layout/table/column_widths.h"
#include "layout/table/row_layout.h"
#include "layout/table/table_rows.h"

namespace qm::layout {

namespace {

std::vector<RowLayout> layout_row_list(const std::vector<TableRow>& rows, ColumnWidthSpan column_widths) {
    // Chunks of consecutive rows on the workers; the results come back in row order.
    return parallel_map_from(kParallelRowLayoutThreshold, std::span<const TableRow>(rows),
                             with_column_search_state([&](std::uint32_t, const TableRow& row) {
                                 return layout_row_cells(row, column_widths);
                             }));
}

}  // namespace

RowLayout layout_row_cells(std::span<const TableCell> cells, ColumnWidthSpan column_widths) {
    RowLayout out;
    if (cells.empty()) return out;
    const auto count = static_cast<std::uint32_t>(column_widths.size());
    if (cells.front().collapsed_row) {
        out.height = table_row_box_height(cells, column_widths, count, true);
        return out;
    }
    out.cell_lines.reserve(cells.size());
    RowBaselineExtent baseline;
    std::uint32_t c = 0;
    for (const TableCell& cell : cells) {
        const CellColumns placed = place_cell_columns(c, cell, column_widths, count);
        c = placed.end;
        if (placed.width <= Pt{}) {
            out.cell_lines.push_back(std::make_shared<const text::ParagraphLines>());
            continue;
        }
        auto resolve = [&](const CssLength& length) {
            return css::resolve_length_to_pt(length, placed.width, cell.font_size(), cell.root_font_size);
        };
        const Pt pt = resolve(cell.padding[0]), pr = resolve(cell.padding[1]);
        const Pt pb = resolve(cell.padding[2]), pl = resolve(cell.padding[3]);
        const Pt bt = resolve(cell.border_widths[0]), br = resolve(cell.border_widths[1]);
        const Pt bb = resolve(cell.border_widths[2]), bl = resolve(cell.border_widths[3]);
        const Pt content_width = canvas::pt_add(
            pt_nonneg(canvas::pt_sub(canvas::pt_sub(placed.width, canvas::pt_add(pl, pr)), canvas::pt_add(bl, br))),
            placed.hidden_width());
        Pt content_height;
        CellLines lines = std::make_shared<const text::ParagraphLines>();
        if (cell.content) {
            content_height = cell.content->wrap(content_width, canvas::kPtUnbounded).height;
        } else {
            lines = cell.lines(content_width);
            content_height = pt_times(cell.line_height, lines->size());
        }
        Pt height = canvas::pt_add(content_height, pt);
        height = canvas::pt_add(height, pb);
        height = canvas::pt_add(height, bt);
        height = canvas::pt_add(height, bb);
        out.height = canvas::pt_max(out.height, canvas::pt_max(height, cell.min_height));
        if (aligns_on_row_baseline(cell)) {
            // Separate borders: never the centred collapsed placement of lines.
            const Pt above = canvas::pt_add(canvas::pt_add(bt, pt), cell_baseline_offset(cell, content_width, lines.get(), false));
            baseline.add(above, canvas::pt_sub(height, above));
        }
        out.cell_lines.push_back(std::move(lines));
    }
    out.height = pt_nonneg(canvas::pt_max(out.height, baseline.height()));
    return out;
}

PreparedTableLayout TableData::prepared_layout(Pt width, std::uint32_t columns, TableLayoutMode mode) const {
    PreparedTableLayout out;
    TableColumnWidths widths = compute_table_columns(*this, width, columns, mode, true);
    out.column_widths = std::move(widths.used);
    out.shown_column_widths = std::move(widths.shown);
    const ColumnWidthSpan placed(out.column_widths, out.shown_column_widths);
    for (RowLayout& row : layout_row_list(header_rows, placed)) {
        out.header_height = canvas::pt_add(out.header_height, row.height);
        out.header_row_heights.push_back(row.height);
        out.header_row_lines.push_back(std::move(row.cell_lines));
    }
    out.body_row_offsets.reserve(body_rows.size() + 1);
    out.body_row_offsets.push_back(Pt{});
    for (RowLayout& row : layout_row_list(body_rows, placed)) {
        out.body_row_offsets.push_back(canvas::pt_add(out.body_row_offsets.back(), row.height));
        out.body_row_heights.push_back(row.height);
        out.body_row_lines.push_back(std::move(row.cell_lines));
    }
    out.width_key = canvas::pt_to_milli(width);
    out.mode = mode;
    return out;
}

}  // namespace qm::layout
