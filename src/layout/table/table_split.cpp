// TableFlowable::split: the fragment is cut at the first body row that does not fit (or at a
// forced break between body rows), moved back to the first row of a keep-together group or of
// rows a cell spans; a lone body row (or such rows) taller than the space becomes a compiled
// surface cut at the available height, its header and footer rows shown again above and below
// each piece where they repeat and leave it room.

#include <string>
#include <vector>

#include "layout/compiled_fragment_surface.h"
#include "layout/container_flowable.h"
#include "layout/table/collapsed_borders.h"
#include "base/numeric.h"
#include "layout/table/fragment_measure.h"
#include "layout/table/row_layout.h"
#include "layout/table/table_flowable.h"
#include "layout/table/table_rows.h"

namespace qm::layout {

namespace {

// The header, footer and body row heights of the fragment and its edge allowance.
class FragmentHeights {
public:
    FragmentHeights(const TableFlowable& table, const FragmentGeometry& geometry, const FragmentLayout& layout)
        : table_(table),
          geometry_(geometry),
          layout_(layout),
          borders_(table, layout.column_widths(), geometry.column_count) {
        const std::uint32_t h = rendered_header_count(table);
        const std::uint32_t body_length = table.body_range.length();
        if (layout.prepared != nullptr) {
            if (table.header_included) header_ = layout.prepared->header_height;
            if (table.footer_included) footer_ = prepared_range_height(*layout.prepared, table.footer_range);
            return;
        }
        const std::uint32_t total = rendered_row_count(table);
        for (std::uint32_t r = 0; r < h; ++r) header_ = canvas::pt_add(header_, row_height(r));
        for (std::uint32_t r = h + body_length; r < total; ++r) footer_ = canvas::pt_add(footer_, row_height(r));
        allowance_ = collapsed_edge_allowance(table, layout.column_widths(), geometry.column_count, &borders_);
    }

    Pt header() const { return header_; }
    Pt footer() const { return footer_; }
    Pt allowance() const { return allowance_; }

    // Body row i of the fragment.
    Pt body(std::uint32_t i) {
        if (layout_.prepared != nullptr) {
            const auto& heights = layout_.prepared->body_row_heights;
            return i < heights.size() ? heights[i] : Pt{};
        }
        if (layout_.metrics)
            return fragment_body_row_height(table_, *layout_.metrics, layout_.column_widths(), geometry_.column_count, i,
                                            &borders_);
        return layout_.row_heights[rendered_header_count(table_) + (i - table_.body_range.start)];
    }

private:
    Pt row_height(std::uint32_t r) {
        if (layout_.metrics)
            return table_row_own_height(table_, r, layout_.column_widths(), geometry_.column_count, &borders_);
        return layout_.row_heights[r];
    }

    const TableFlowable& table_;
    const FragmentGeometry& geometry_;
    const FragmentLayout& layout_;
    // The collapsed borders of the rows measured here and of the edge allowance.
    CollapsedBorderMemo borders_;
    Pt header_;
    Pt footer_;
    Pt allowance_;
};

bool forced_break_between(const TableData& data, std::uint32_t b) {
    const auto& hints = data.row_break_hints;
    return (b < hints.size() && forces_page_break(hints[b].break_before)) ||
           (b - 1 < hints.size() && forces_page_break(hints[b - 1].break_after));
}

std::string surface_label(std::uint32_t id, Pt avail_w, Pt height) {
    return "table-row-fragment:" + std::to_string(id) + ":" + std::to_string(canvas::pt_to_milli(avail_w)) + ":" +
           std::to_string(canvas::pt_to_milli(height));
}

bool continues_above(const TableData& data, std::uint32_t r) {
    return r < data.body_rows.size() && continues_rows_above(data.body_rows[r]);
}

// The fragment's body rows break nowhere between them: one row, or rows bound together by cells
// spanning them.
bool lone_body_group(const TableFlowable& table) {
    for (std::uint32_t r = table.body_range.start + 1; r < table.body_range.end; ++r)
        if (!continues_above(*table.data, r)) return false;
    return table.body_range.length() > 0;
}

std::uint32_t header_content_rows(const TableFlowable& table) {
    std::uint32_t count = 0;
    if (table.header_included)
        for (const TableRow& row : table.data->header_rows) count += is_content_row(row) ? 1 : 0;
    return count;
}

// CSS 2.1 §17.2: header and footer row groups repeat on every page the table spans.
RepeatedBands repeated_bands(const TableFlowable& table, Pt avail_w, Pt full_height) {
    const BodyRowsExtent rows = table.body_rows_extent(avail_w);
    RepeatedBands bands;
    if (table.header_repeat && header_content_rows(table) > 0) bands.head = rows.top;
    const bool footer = table.footer_included && count_content_rows(*table.data, table.footer_range) > 0;
    if (table.footer_present && footer) bands.tail = canvas::pt_sub(full_height, rows.bottom);
    return bands;
}

// The lone body group taller than the space: the fragment's drawing cut at the available height,
// the bands shown again above and below each piece.
SplitResult cut_lone_group(const TableFlowable& table, Pt avail_w, Pt avail_h, bool repeat_bands) {
    const Pt full_height = table.wrap(avail_w, canvas::kPtUnbounded).height;
    if (avail_h >= full_height || avail_h <= Pt{}) return std::nullopt;
    auto child = std::make_unique<TableFlowable>(table);
    child->own_break_hints = BreakHints{};
    // The table draws its own structure into the surface, whose every band keeps its part.
    const bool tagged = child->role != nullptr;
    const RepeatedBands bands = repeat_bands ? repeated_bands(table, avail_w, full_height) : RepeatedBands{};
    const CompiledFragmentSurfaceFlowable surface = CompiledFragmentSurfaceFlowable::make(
        std::move(child), avail_w, full_height, surface_label(table.id, avail_w, full_height), tagged,
        table.own_break_hints, bands);
    return surface.split(avail_w, avail_h);
}

// The first body group taller than the space with rows after it: the group alone is cut as a
// lone group, and the rows after it follow its last piece as the table's rest.
SplitResult cut_first_group(const TableFlowable& table, Pt avail_w, Pt avail_h, bool repeat_bands) {
    std::uint32_t group_end = table.body_range.start + 1;
    while (group_end < table.body_range.end && continues_above(*table.data, group_end)) ++group_end;
    TableFlowable group(table);
    group.body_range = RowRange{table.body_range.start, group_end};
    group.footer_included = table.footer_included && table.footer_present;
    group.footer_first = false;
    group.own_break_hints.break_after = BreakValue::Auto;
    SplitResult pieces = cut_lone_group(group, avail_w, avail_h, repeat_bands);
    if (!pieces || !pieces->first || !pieces->rest) return std::nullopt;
    auto rows_after = std::make_unique<TableFlowable>(table);
    rows_after->body_range = RowRange{group_end, table.body_range.end};
    rows_after->header_included = table.header_repeat;
    rows_after->header_first = false;
    rows_after->own_break_hints.break_before = BreakValue::Auto;
    std::vector<FlowableBox> rest;
    rest.push_back(std::move(pieces->rest));
    rest.push_back(std::move(rows_after));
    return SplitPair{std::move(pieces->first),
                     std::make_unique<ContainerFlowable>(std::move(rest), table.font_size, table.root_font_size)};
}

}  // namespace

SplitResult TableFlowable::split(Pt avail_w, Pt avail_h) const {
    if (body_range.start >= body_range.end) return std::nullopt;
    const TableData& d = *data;
    const FragmentGeometry geometry = fragment_geometry(*this, avail_w);
    const Pt vs = geometry.vertical_spacing;
    const FragmentLayout layout = measure_fragment(*this, geometry, FragmentDetail::Summary);
    FragmentHeights heights(*this, geometry, layout);

    const std::uint32_t header_content = header_content_rows(*this);
    const std::uint32_t footer_content = footer_included ? count_content_rows(d, footer_range) : 0;

    // The first forced break between two body rows of the fragment ends the first part.
    std::uint32_t limit = body_range.end;
    bool forced = false;
    const bool any_forced = count_forced_breaks(d, body_range) > 0;
    for (std::uint32_t b = body_range.start + 1; any_forced && b < body_range.end; ++b) {
        if (forced_break_between(d, b)) {
            limit = b;
            forced = true;
            break;
        }
    }

    const Pt outer = has_content_rows() ? pt_times(vs, 2) : Pt{};
    const std::uint32_t rows = saturating_u32(d.body_rows.size());
    std::uint32_t break_row = limit;
    Pt body_sum{};
    std::uint64_t body_content = 0;
    for (std::uint32_t r = body_range.start; r < limit; ++r) {
        body_sum = canvas::pt_add(body_sum, heights.body(r));
        if (r < rows && is_content_row(d.body_rows[r])) ++body_content;
        const std::uint64_t counted = std::uint64_t{header_content} + footer_content + body_content;
        const std::uint64_t gaps = counted > 0 ? counted - 1 : 0;
        Pt total = canvas::pt_add(heights.header(), heights.footer());
        total = canvas::pt_add(total, outer);
        total = canvas::pt_add(total, body_sum);
        total = canvas::pt_add(total, pt_times(vs, gaps));
        total = canvas::pt_add(total, heights.allowance());
        if (avail_h < total) {
            break_row = r;
            break;
        }
    }

    bool remainder_without_header = false;
    if (!(forced && break_row == limit) && body_range.start < break_row && break_row < body_range.end &&
        break_row < d.row_keep_ranges.size() && d.row_keep_ranges[break_row]) {
        const RowRange group = *d.row_keep_ranges[break_row];
        if (body_range.start <= group.start && group.start < break_row && break_row < group.end) {
            if (group.start > body_range.start) {
                break_row = group.start;
            } else if (header_content > 0) {
                break_row = body_range.start;
                remainder_without_header = true;
            }
        }
    }

    // Rows bound together by a cell spanning them are not parted: the break moves up to the first.
    if (!(forced && break_row == limit)) {
        while (body_range.start < break_row && break_row < body_range.end && continues_above(d, break_row))
            --break_row;
    }

    // A lone body group that does not fit between the header and the footer is cut itself below:
    // a first part of the header and footer alone would leave it as tall on the next page.
    const bool lone_group = lone_body_group(*this);
    const bool cut = break_row < body_range.end &&
                     (break_row > body_range.start ||
                      (!lone_group && (header_content > 0 || (footer_present && footer_content > 0))));
    if (break_row >= body_range.end) return std::nullopt;
    if (cut) {
        auto first = std::make_unique<TableFlowable>(*this);
        auto rest = std::make_unique<TableFlowable>(*this);
        first->body_range = RowRange{body_range.start, break_row};
        rest->body_range = RowRange{break_row, body_range.end};
        rest->header_included = header_repeat && !remainder_without_header;
        first->footer_included = footer_included && footer_present;
        rest->header_first = false;
        first->footer_first = false;
        first->own_break_hints.break_before = BreakValue::Auto;
        first->own_break_hints.break_after = BreakValue::Auto;
        rest->own_break_hints.break_before = BreakValue::Auto;
        return SplitPair{std::move(first), std::move(rest)};
    }

    // A lone body group taller than the space: its drawing is cut at the available height.
    if (!lone_group) return std::nullopt;
    return cut_lone_group(*this, avail_w, avail_h, true);
}

SplitResult TableFlowable::split_overflowing_first(Pt avail_w, Pt avail_h) const {
    // At the top of a page, header and footer rows that leave a lone body group no room there do
    // not repeat: they are drawn once, cut with the rows. A first group taller than the page with
    // rows after it is cut alone, its bands repeating, and the rows after it follow.
    if (!lone_body_group(*this)) return cut_first_group(*this, avail_w, avail_h, true);
    return cut_lone_group(*this, avail_w, avail_h, false);
}

}  // namespace qm::layout
