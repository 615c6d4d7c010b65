#include "layout/table/table_flowable.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <span>

#include "base/numeric.h"
#include "base/parallel.h"
#include "base/panic.h"
#include "css/value_length.h"
#include "layout/flowable_kinds.h"
#include "layout/structure_roles.h"
#include "layout/table/collapsed_borders.h"
#include "layout/table/column_widths.h"
#include "layout/table/table_rows.h"

namespace qm::layout {

namespace {

// More rows would put the per-row break hints past 2^31 - 1 bytes.
constexpr std::size_t kMaxTableRows = 89478485;

std::atomic<std::uint32_t> next_table_id{1};

// Just under 0.001 pt: the least width the columns are shared out of, so they always have some.
constexpr Pt kLeastColumnShare = Pt::from_raw(4294967);

template <typename T>
std::vector<T> resized(std::vector<T> list, std::size_t size) {
    list.resize(size);
    return list;
}

// The share of the table's width each column's percentage asks for, its cells' of one column
// and its column element's; 0 for a column without one.
std::vector<double> column_percentages(const TableData& d, std::uint32_t n) {
    std::vector<double> shares(n, 0.0);
    auto take = [&](std::uint32_t column, const std::optional<CssLength>& width) {
        if (column < n && width && width->is(CssLength::Kind::Percent))
            shares[column] = std::max(shares[column], static_cast<double>(width->factor()));
    };
    for (const auto* rows : {&d.header_rows, &d.body_rows})
        for (const TableRow& row : *rows) {
            std::uint32_t column = 0;
            for (const TableCell& cell : row) {
                if (!cell.placeholder && cell.colspan <= 1) take(column, cell.declared_width->width);
                column = saturating_add(column, std::max<std::uint32_t>(cell.colspan, 1));
            }
        }
    for (std::uint32_t j = 0; j < n && j < d.column_widths.size(); ++j) take(j, d.column_widths[j].width);
    return shares;
}

// The width at which each percentage column's share holds its widest line, and the share the
// percentages leave holds the other columns' (CSS Tables' auto table width); the shares past
// 100% are cut from the last columns, and with none left over the other columns ask nothing.
u128 width_holding_percentages(std::span<const std::uint64_t> widths, std::span<const double> shares) {
    double needed = 0.0;
    double claimed = 0.0;
    double others = 0.0;
    for (std::size_t k = 0; k < widths.size(); ++k) {
        const double share = std::min(shares[k], 1.0 - claimed);
        if (shares[k] <= 0.0) {
            others += static_cast<double>(widths[k]);
        } else if (share > 0.0) {
            claimed += share;
            needed = std::max(needed, static_cast<double>(widths[k]) / share);
        }
    }
    if (claimed > 0.0 && claimed < 1.0) needed = std::max(needed, others / (1.0 - claimed));
    // Far past any width a point can hold, so a tiny share saturates instead of overflowing.
    constexpr double kWidestMilli = 1e18;
    return static_cast<u128>(std::min(std::ceil(needed), kWidestMilli));
}

}  // namespace

TableFlowable TableFlowable::make(std::vector<TableRow> body_rows) {
    QM_VERIFY(body_rows.size() <= kMaxTableRows);
    TableFlowable table;
    table.id = next_table_id.fetch_add(1, std::memory_order_seq_cst);
    const auto n = static_cast<std::uint32_t>(body_rows.size());
    table.data = std::make_shared<TableData>();
    table.data->body_rows = std::move(body_rows);
    table.data->row_attributes.resize(n);
    table.data->row_break_hints.resize(n);
    table.data->row_keep_ranges.resize(n);
    table.body_range = RowRange{0, n};
    table.footer_range = RowRange{n, n};
    table.font_size = canvas::pt_from_milli(12000);
    table.root_font_size = canvas::pt_from_milli(12000);
    return table;
}

TableData& TableFlowable::own_data() {
    // use_count is exact here: the builder is the only thread that holds the fragment.
    if (data.use_count() != 1) data = data->clone();
    data->clear_prepared_layout();
    return *data;
}

TableFlowable TableFlowable::with_header_rows(std::vector<TableRow> rows) && {
    own_data().header_rows = std::move(rows);
    return std::move(*this);
}

TableFlowable TableFlowable::with_row_attributes(std::vector<RowAttributes> attributes) && {
    TableData& d = own_data();
    d.row_attributes = resized(std::move(attributes), d.body_rows.size());
    return std::move(*this);
}

TableFlowable TableFlowable::with_row_break_hints(std::vector<BreakHints> hints) && {
    TableData& d = own_data();
    d.row_break_hints = resized(std::move(hints), d.body_rows.size());
    return std::move(*this);
}

TableFlowable TableFlowable::with_row_keep_ranges(std::vector<std::optional<RowRange>> ranges) && {
    TableData& d = own_data();
    d.row_keep_ranges = resized(std::move(ranges), d.body_rows.size());
    return std::move(*this);
}

TableFlowable TableFlowable::with_column_widths(std::vector<ColumnWidthSpec> widths) && {
    own_data().column_widths = std::move(widths);
    return std::move(*this);
}

TableFlowable TableFlowable::with_column_borders(std::vector<std::optional<BoxBorderSpec>> borders) && {
    own_data().column_borders = std::move(borders);
    return std::move(*this);
}

TableFlowable TableFlowable::with_column_group_borders(std::vector<std::optional<GroupBorderSpec>> borders) && {
    own_data().column_group_borders = std::move(borders);
    return std::move(*this);
}

TableFlowable TableFlowable::with_collapsed_columns(std::vector<std::uint8_t> collapsed) && {
    own_data().collapsed_columns = std::move(collapsed);
    return std::move(*this);
}

TableFlowable TableFlowable::with_table_role(bool table_semantics) && {
    role = shared_role(table_semantics ? "Table" : "Div").storage();
    return std::move(*this);
}

bool TableFlowable::has_content_rows() const {
    const std::uint32_t total = rendered_row_count(*this);
    for (std::uint32_t r = 0; r < total; ++r) {
        const std::optional<RenderedRow> found = rendered_row(*this, r);
        if (found && is_content_row(*found->row)) return true;
    }
    return false;
}

bool TableFlowable::has_single_row() const {
    std::uint32_t count = 0;
    const std::uint32_t total = rendered_row_count(*this);
    for (std::uint32_t r = 0; r < total && count < 2; ++r) {
        const std::optional<RenderedRow> found = rendered_row(*this, r);
        if (found && is_content_row(*found->row)) ++count;
    }
    return count == 1;
}

FlowableBox TableFlowable::clone_box() const { return std::make_unique<TableFlowable>(*this); }

std::string_view TableFlowable::type_name() const { return flowable_type_name(FlowableKind::Table); }

std::vector<FootnoteEntry> TableFlowable::footnotes() const {
    std::vector<FootnoteEntry> entries;
    if (!data->shape().has_footnotes) return entries;
    const std::uint32_t count = rendered_row_count(*this);
    for (std::uint32_t r = 0; r < count; ++r) {
        const std::optional<RenderedRow> rendered = rendered_row(*this, r);
        if (!rendered) break;
        if ((rendered->section == RowSection::Header && !header_first) ||
            (rendered->section == RowSection::Footer && !footer_first))
            continue;
        for (const TableCell& cell : *rendered->row) {
            if (!cell.content || cell.placeholder) continue;
            for (FootnoteEntry& entry : cell.content->footnotes()) entries.push_back(std::move(entry));
        }
    }
    return entries;
}

std::optional<Pt> TableFlowable::max_content_width(Pt) const { return natural_width(); }

std::optional<Pt> TableFlowable::natural_width() const {
    const TableData& d = *data;
    const std::uint32_t n = table_column_count(d);
    std::vector<std::uint64_t> widths(n, 0);
    // Border widths never resolve against the columns, so none are needed to find them.
    const OuterSideWidths outer_sides = collapsed_outer_sides(*this, Pt{}, n);
    const bool full_borders = separate_borders || fixed_layout;
    const std::vector<std::uint8_t> length_columns = fixed_layout ? std::vector<std::uint8_t>{}
                                                                  : length_width_columns(d, n);
    auto visit = [&](const std::vector<TableRow>& rows) {
        // The cells' widest lines, measured on the workers for a long table; the folding below
        // reads them in row order.
        const std::vector<std::vector<Pt>> widest_lines = parallel_map_from(
            kParallelMeasureThreshold, std::span<const TableRow>(rows), [](std::uint32_t, const TableRow& row) {
                std::vector<Pt> out;
                out.reserve(row.size());
                for (const TableCell& cell : row) out.push_back(cell.placeholder ? Pt{} : cell.widest_line_width());
                return out;
            });
        for (std::size_t r = 0; r < rows.size(); ++r) {
            const TableRow& row = rows[r];
            const std::vector<Pt> collapsed_room =
                full_borders ? std::vector<Pt>{} : collapsed_row_border_room(d, row, {}, n, outer_sides);
            std::uint32_t c = 0;
            for (std::size_t i = 0; i < row.size(); ++i) {
                const TableCell& cell = row[i];
                if (c >= n) break;
                const std::uint32_t span = std::max<std::uint32_t>(std::min(n - c, std::max<std::uint32_t>(cell.colspan, 1)), 1);
                const std::uint32_t start = c;
                c = saturating_add(c, span);
                if (cell.placeholder) continue;
                const ColumnWidthSpec& declared = cell.declared_width;
                const Pt given = declared.width ? pt_nonneg(css::resolve_length_to_pt(*declared.width, Pt{},
                                                                                      declared.font_size,
                                                                                      declared.root_font_size))
                                                : Pt{};
                auto resolve = [&](const CssLength& length) {
                    return css::resolve_length_to_pt(length, given, cell.font_size(), cell.root_font_size);
                };
                const Pt borders = full_borders
                                       ? canvas::pt_add(resolve(cell.border_widths[1]), resolve(cell.border_widths[3]))
                                       : collapsed_room[i];
                const Pt content = !fixed_layout && cell_wraps_at_declared_width(cell, start, span, length_columns)
                                       ? cell_content_extents(cell, given).min_content
                                       : widest_lines[r][i];
                Pt width = canvas::pt_add(content, resolve(cell.padding[1]));
                width = canvas::pt_add(width, resolve(cell.padding[3]));
                width = canvas::pt_add(width, borders);
                width = canvas::pt_max(width, cell_specified_column_width(cell, Pt{}, full_borders).value_or(Pt{}));
                const std::int64_t w = canvas::pt_to_milli(width);
                if (w <= 0) continue;
                const std::uint32_t end = std::min<std::uint32_t>(saturating_add(start, span), n);
                std::uint64_t have = 0;
                std::uint64_t widest = 0;
                for (std::uint32_t k = start; k < end; ++k) {
                    have += widths[k];
                    widest = std::max(widest, widths[k]);
                }
                const auto wanted = static_cast<std::uint64_t>(w);
                if (wanted <= have) continue;
                std::vector<std::uint32_t> targets;
                for (std::uint32_t k = start; k < end; ++k)
                    if (widest == 0 || widths[k] == widest) targets.push_back(k);
                const std::uint64_t excess = wanted - have;
                const std::uint64_t q = excess / targets.size();
                const std::uint64_t r = excess % targets.size();
                for (std::size_t i = 0; i < targets.size(); ++i) widths[targets[i]] += q + (i < r ? 1 : 0);
            }
        }
    };
    visit(d.header_rows);
    visit(d.body_rows);
    for (std::uint32_t j = 0; j < n && j < d.column_widths.size(); ++j) {
        const ColumnWidthSpec& spec = d.column_widths[j];
        if (!spec.width) continue;
        const std::int64_t m = canvas::pt_to_milli(
            pt_nonneg(css::resolve_length_to_pt(*spec.width, Pt{}, spec.font_size, spec.root_font_size)));
        widths[j] = std::max(widths[j], static_cast<std::uint64_t>(m));
    }
    for (std::size_t j = 0; j < d.collapsed_columns.size() && j < n; ++j)
        if (d.collapsed_columns[j] != 0) widths[j] = 0;
    u128 sum = 0;
    for (const std::uint64_t w : widths) sum += w;
    sum = std::max(sum, width_holding_percentages(widths, column_percentages(d, n)));
    const Pt total = pt_nonneg(canvas::pt_from_milli(static_cast<i128>(sum)));
    if (!separate_borders && !fixed_layout)
        return grid_width(total, compute_table_column_widths(d, canvas::pt_max(total, kLeastColumnShare), n,
                                                             TableLayoutMode::Auto, false, outer_sides));
    return grid_width(total, {});
}

// The narrowest the columns can be shared (CSS Tables: GRIDMIN). A fixed layout reads no cell's
// content, so its natural width is all it needs.
std::optional<Pt> TableFlowable::min_content_width(Pt) const {
    if (fixed_layout) return natural_width();
    const TableData& d = *data;
    const std::uint32_t n = table_column_count(d);
    const std::vector<Pt> columns = compute_table_column_widths(
        d, kLeastColumnShare, n, TableLayoutMode::Auto, separate_borders, collapsed_outer_sides(*this, Pt{}, n));
    Pt total;
    for (const Pt column : columns) total = canvas::pt_add(total, column);
    return grid_width(total, columns);
}

// Around the columns: the border spacing of the separated model, or in the collapsing one the
// halves of the outer borders that the edge cells do not hold.
Pt TableFlowable::grid_width(Pt total, const std::vector<Pt>& columns) const {
    const std::uint32_t n = table_column_count(*data);
    Pt result = total;
    if (separate_borders) {
        const Pt spacing = pt_nonneg(css::resolve_length_to_pt(border_spacing[0], total, font_size, root_font_size));
        const std::uint32_t visible = visible_column_count(*data, n);
        if (visible > 0) result = canvas::pt_add(total, pt_times(spacing, std::uint64_t{visible} + 1));
    } else if (!fixed_layout) {
        const EdgeInsets outer = table_outer_border_widths(*this, columns, n);
        result = canvas::pt_add(canvas::pt_add(total, half_width(outer.right)), half_width(outer.left));
    }
    return pt_nonneg(result);
}

}  // namespace qm::layout
