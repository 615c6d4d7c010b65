#include "layout/table/fragment_measure.h"

#include <algorithm>

#include "base/numeric.h"
#include "css/value_length.h"
#include "layout/table/collapsed_borders.h"
#include "layout/table/row_layout.h"
#include "layout/table/table_rows.h"

namespace qm::layout {

FragmentGeometry fragment_geometry(const TableFlowable& table, Pt avail_w) {
    FragmentGeometry g;
    g.column_count = table_column_count(*table.data);
    if (table.separate_borders) {
        auto resolve = [&](const CssLength& length) {
            return pt_nonneg(css::resolve_length_to_pt(length, avail_w, table.font_size, table.root_font_size));
        };
        g.horizontal_spacing = resolve(table.border_spacing[0]);
        g.vertical_spacing = resolve(table.border_spacing[1]);
    }
    const std::uint32_t visible = visible_column_count(*table.data, g.column_count);
    const Pt spacing = visible > 0 ? pt_times(g.horizontal_spacing, std::uint64_t{visible} + 1) : Pt{};
    const Pt columns_avail = pt_nonneg(canvas::pt_sub(avail_w, spacing));
    if (table.separate_borders || table.fixed_layout) {
        g.columns_width = table_width_for_columns(table, columns_avail, g.column_count);
    } else {
        g.collapsed_outer = collapsed_outer_sides(table, columns_avail, g.column_count);
        g.columns_width = width_inside_outer_borders(columns_avail, g.collapsed_outer);
    }
    return g;
}

bool prepared_layout_allowed(const TableFlowable& table) {
    return table.separate_borders && !table_has_row_spans(*table.data) && table.height <= Pt{};
}

FragmentLayout measure_fragment(const TableFlowable& table, const FragmentGeometry& geometry, FragmentDetail detail) {
    FragmentLayout out;
    if (prepared_layout_allowed(table)) {
        out.prepared =
            table.data->shared_prepared_layout(geometry.columns_width, geometry.column_count, table.layout_mode());
        if (out.prepared != nullptr) return out;
    }
    out.fresh_columns =
        table.data->cached_column_widths(geometry.columns_width, geometry.column_count, table.layout_mode(),
                                         table.separate_borders, geometry.collapsed_outer);
    if (detail == FragmentDetail::ColumnWidths) return out;
    out.metrics = body_row_metrics(table, out.column_widths(), geometry.column_count);
    if (out.metrics) return out;
    out.row_heights =
        layout_table_rows(table, out.column_widths(), geometry.column_count, geometry.vertical_spacing);
    return out;
}

Pt prepared_range_height(const PreparedTableLayout& prepared, RowRange range) {
    const auto rows = static_cast<std::uint32_t>(prepared.body_row_heights.size());
    const std::uint32_t start = std::min(range.start, rows);
    const std::uint32_t end = std::min(range.end, rows);
    if (start >= end) return Pt{};
    return canvas::pt_sub(prepared.body_row_offsets[end], prepared.body_row_offsets[start]);
}

}  // namespace qm::layout
