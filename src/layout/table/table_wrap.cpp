// TableFlowable::wrap: the height of every rendered row of the fragment with border spacing,
// the collapsed outer border allowance and one page per forced break between body rows.

#include <cstdio>

#include "layout/table/collapsed_borders.h"
#include "layout/table/fragment_measure.h"
#include "layout/table/table_debug.h"
#include "layout/table/table_flowable.h"
#include "layout/table/table_rows.h"
#include "text/layout_timer.h"
#include "trace/event_log.h"

namespace qm::layout {

namespace {

// The US Letter height stands for the page when the available height is unbounded.
constexpr std::int64_t kDefaultPageHeightMilli = 792000;

}  // namespace

WrapSize TableFlowable::wrap(Pt avail_w, Pt avail_h) const {
    const text::LayoutTimerStart timer = text::start_layout_timer();
    const TableData& d = *data;
    const FragmentGeometry geometry = fragment_geometry(*this, avail_w);
    const Pt vs = geometry.vertical_spacing;
    const bool content = has_content_rows();
    const FragmentLayout layout = measure_fragment(*this, geometry, FragmentDetail::Summary);

    Pt height = content ? pt_times(vs, 2) : Pt{};
    if (layout.prepared != nullptr) {
        if (header_included) height = canvas::pt_add(height, layout.prepared->header_height);
        height = canvas::pt_add(height, prepared_range_height(*layout.prepared, body_range));
        if (footer_included) height = canvas::pt_add(height, prepared_range_height(*layout.prepared, footer_range));
    } else {
        // The rows measured here and the edge allowance ask for the same few cells' borders.
        CollapsedBorderMemo borders(*this, layout.column_widths(), geometry.column_count);
        if (layout.metrics)
            height = canvas::pt_add(height, fragment_rows_height(*this, *layout.metrics, layout.column_widths(),
                                                                 geometry.column_count, &borders));
        for (const Pt row : layout.row_heights) height = canvas::pt_add(height, row);
        height = canvas::pt_add(height, collapsed_edge_allowance(*this, layout.column_widths(), geometry.column_count,
                                                                 &borders));
    }

    std::uint64_t content_rows = 0;
    if (header_included)
        for (const TableRow& row : d.header_rows) content_rows += is_content_row(row) ? 1 : 0;
    content_rows += count_content_rows(d, body_range);
    if (footer_included) content_rows += count_content_rows(d, footer_range);
    if (content_rows >= 2) height = canvas::pt_add(height, pt_times(vs, content_rows - 1));

    if (const std::uint32_t breaks = count_forced_breaks(d, body_range); breaks > 0) {
        const Pt one = canvas::pt_from_milli(1000);
        const Pt page = !is_bounded(avail_h) ? canvas::pt_from_milli(kDefaultPageHeightMilli)
                        : avail_h < one      ? one
                                             : avail_h;
        height = canvas::pt_add(height, pt_times(page, breaks));
    }

    trace::PerfContext::log_counts("layout.table.counts",
                                   {trace::CountPair{"cols", geometry.column_count},
                                    trace::CountPair{"header_rows", d.header_rows.size()},
                                    trace::CountPair{"body_rows", body_range.length()}});
    if (table_debug_enabled())
        std::fprintf(stderr,
                     "[table.debug.wrap] id=%u data_ptr=%s cols=%u avail_width_pt=%s body_rows=%u include_header=%s "
                     "height_pt=%s\n",
                     id, table_identity_text(d).c_str(), geometry.column_count, debug_points(avail_w).c_str(),
                     body_range.length(), debug_bool(header_included), debug_points(height).c_str());
    text::finish_layout_timer("layout.table.wrap", timer);
    return WrapSize{avail_w, height};
}

}  // namespace qm::layout
