#pragma once
// The steps wrap, split and draw of a table fragment share: the column count over the whole
// table, the border spacing (separate borders only), the width the columns share, and then
// either the table's prepared layout or a fresh measurement of the fragment.

#include <cstdint>
#include <span>
#include <vector>

#include "canvas/pt.h"
#include "layout/table/body_row_metrics.h"
#include "layout/table/prepared_layout.h"
#include "layout/table/table_flowable.h"

namespace qm::layout {

struct FragmentGeometry {
    std::uint32_t column_count = 1;
    Pt horizontal_spacing;
    Pt vertical_spacing;
    // What the columns share: the available width less the spacing and outer borders.
    Pt columns_width;
    // The outer borders the edge cells hold half of, when borders collapse (automatic layout).
    OuterSideWidths collapsed_outer;
};

[[nodiscard]] FragmentGeometry fragment_geometry(const TableFlowable& table, Pt avail_w);

// Separate borders, no cell spanning rows or standing for one, and no table height.
[[nodiscard]] bool prepared_layout_allowed(const TableFlowable& table);

// What a measurement must give: the column widths alone (draw, which lays its rows out with
// its border memo), or what the height of the fragment and of its body rows can be found from
// (wrap and split).
enum class FragmentDetail : std::uint8_t { Summary, ColumnWidths };

// Column widths and row heights of a fragment: from the prepared layout (no row heights), or
// measured afresh: the widths alone when asked, from the body row metrics when they apply,
// else one height per rendered row.
struct FragmentLayout {
    const PreparedTableLayout* prepared = nullptr;
    TableColumnWidths fresh_columns;
    std::shared_ptr<const BodyRowMetrics> metrics;
    std::vector<Pt> row_heights;
    ColumnWidthSpan column_widths() const {
        return prepared != nullptr ? ColumnWidthSpan(prepared->column_widths, prepared->shown_column_widths)
                                   : fresh_columns.span();
    }
};

[[nodiscard]] FragmentLayout measure_fragment(const TableFlowable& table, const FragmentGeometry& geometry,
                                              FragmentDetail detail);

// The sum of a prepared layout's body row heights over rows [start, end), clamped.
[[nodiscard]] Pt prepared_range_height(const PreparedTableLayout& prepared, RowRange range);

}  // namespace qm::layout
