#include "layout/table/table_rows.h"

#include <algorithm>

#include "base/numeric.h"
#include "base/panic.h"
#include "css/value_length.h"

namespace qm::layout {

std::uint32_t rendered_header_count(const TableFlowable& table) {
    return table.header_included ? saturating_u32(table.data->header_rows.size()) : 0;
}

std::uint32_t rendered_row_count(const TableFlowable& table) {
    std::uint64_t total = rendered_header_count(table);
    total += table.body_range.length();
    if (table.footer_included) total += table.footer_range.length();
    return saturating_u32(total);
}

std::optional<RenderedRow> rendered_row(const TableFlowable& table, std::uint32_t r) {
    const TableData& data = *table.data;
    const std::uint32_t h = rendered_header_count(table);
    if (r < h) return RenderedRow{&data.header_rows[r], RowSection::Header, r, r};
    const std::uint64_t j = std::uint64_t{r} - h;
    const std::uint64_t body_index = std::uint64_t{table.body_range.start} + j;
    if (body_index < table.body_range.end) return body_row_as_rendered(data, body_index);
    if (!table.footer_included) return std::nullopt;
    const std::uint64_t footer_index = std::uint64_t{table.footer_range.start} + (j - table.body_range.length());
    if (footer_index >= table.footer_range.end || footer_index >= data.body_rows.size()) return std::nullopt;
    return RenderedRow{&data.body_rows[footer_index], RowSection::Footer, static_cast<std::uint32_t>(footer_index),
                       data.header_rows.size() + footer_index};
}

std::optional<RenderedRow> body_row_as_rendered(const TableData& data, std::uint64_t i) {
    if (i >= data.body_rows.size()) return std::nullopt;
    return RenderedRow{&data.body_rows[i], RowSection::Body, static_cast<std::uint32_t>(i),
                       data.header_rows.size() + i};
}

RowRange clamped_range(const TableData& data, RowRange range) {
    const std::uint32_t n = saturating_u32(data.body_rows.size());
    return RowRange{std::min(range.start, n), std::min(range.end, n)};
}

bool is_collapsed_row(const TableRow& row) { return !row.empty() && row.front().collapsed_row; }

bool is_content_row(const TableRow& row) { return !is_collapsed_row(row); }

std::uint32_t count_content_rows(const TableData& data, RowRange range) {
    const RowRange r = clamped_range(data, range);
    if (r.start >= r.end) return 0;
    const std::vector<std::uint32_t>& before = data.shape().content_rows_before;
    return before[r.end] - before[r.start];
}

std::uint32_t count_forced_breaks(const TableData& data, RowRange range) {
    const RowRange r = clamped_range(data, range);
    if (r.start + 1 >= r.end) return 0;
    const std::vector<std::uint32_t>& before = data.shape().forced_breaks_before;
    return before[r.end] - before[r.start + 1];
}

std::uint32_t table_column_count(const TableData& data) { return data.shape().column_count; }

bool table_has_row_spans(const TableData& data) { return data.shape().has_row_spans; }

bool continues_rows_above(const TableRow& row) {
    return std::any_of(row.begin(), row.end(), [](const TableCell& cell) { return cell.placeholder; });
}

std::uint32_t visible_column_count(const TableData& data, std::uint32_t count) {
    std::uint32_t visible = 0;
    for (std::uint32_t k = 0; k < count; ++k)
        if (k >= data.collapsed_columns.size() || data.collapsed_columns[k] == 0) ++visible;
    return visible;
}

Pt column_width_at(std::span<const Pt> widths, std::uint32_t count, std::uint64_t k) {
    return k < count && k < widths.size() ? widths[k] : Pt{};
}

Pt column_span_width(std::span<const Pt> widths, std::uint32_t count, std::uint32_t start, std::uint32_t end) {
    // Summed in milli-points, as pt_add adds, and converted once: a running sum only leaves
    // the milli-point grid where it saturates, and there it is clamped as pt_add clamps. Clamped,
    // it stays within one milli-point count of zero, so two fit in 64 bits.
    using canvas::pt_detail::from_milli64;
    using canvas::pt_detail::kMilliSaturation64;
    std::int64_t sum = 0;
    const std::uint64_t last = std::min<std::uint64_t>({end, count, widths.size()});
    for (std::uint64_t k = start; k < last; ++k) {
        sum += canvas::pt_to_milli(widths[k]);
        if (sum >= kMilliSaturation64 || sum <= -kMilliSaturation64) sum = canvas::pt_to_milli(from_milli64(sum));
    }
    return from_milli64(sum);
}

CellColumns place_cell_columns(std::uint32_t c, const TableCell& cell, ColumnWidthSpan widths,
                               std::uint32_t count) {
    const std::uint32_t columns = std::max<std::uint32_t>(count, 1);
    const std::uint32_t left = c >= columns ? 1 : columns - c;
    const std::uint32_t span = std::min(left, std::max<std::uint32_t>(cell.colspan, 1));
    const std::uint32_t end = saturating_add(c, span);
    CellColumns placed{c, span, end, column_span_width(widths, count, c, end), Pt{}, Pt{}};
    bool before_shown = true;
    for (std::uint32_t k = c; k < end && !widths.shown.empty(); ++k) {
        const Pt hidden = canvas::pt_sub(column_width_at(widths.shown, count, k), column_width_at(widths, count, k));
        if (hidden <= Pt{}) {
            before_shown = false;
            continue;
        }
        Pt& side = before_shown ? placed.hidden_before : placed.hidden_after;
        side = canvas::pt_add(side, hidden);
    }
    return placed;
}

std::optional<CoveringCell> cell_covering_column(const TableShape& shape, const RenderedRow& row, std::uint64_t k,
                                                 std::span<const Pt> widths, std::uint32_t count) {
    const TableRow& cells = *row.row;
    const std::span<const std::uint64_t> ends = shape.row_cell_ends(row.shape_row);
    QM_ASSERT(ends.size() == cells.size());
    const std::uint64_t columns = std::max<std::uint32_t>(count, 1);
    std::size_t i = 0;
    if (k < columns) {
        // Up to the cell that reaches the last column, the cells lie where their spans put them:
        // without spans (the last cell ending at the cell count) cell k covers column k.
        const bool single_columns = !ends.empty() && ends.back() == ends.size();
        i = single_columns ? static_cast<std::size_t>(k)
                           : static_cast<std::size_t>(std::upper_bound(ends.begin(), ends.end(), k) - ends.begin());
    } else {
        // That cell is cut at the last column; each later one takes one column, up to the
        // largest column number.
        if (k >= UINT32_MAX) return std::nullopt;
        const auto reaching = std::lower_bound(ends.begin(), ends.end(), columns);
        if (reaching == ends.end()) return std::nullopt;
        i = static_cast<std::size_t>(reaching - ends.begin()) + 1 + static_cast<std::size_t>(k - columns);
    }
    if (i >= cells.size()) return std::nullopt;
    const auto start = static_cast<std::uint32_t>(k < columns ? (i == 0 ? 0 : ends[i - 1]) : k);
    return CoveringCell{&cells[i], place_cell_columns(start, cells[i], widths, count)};
}

std::optional<Pt> cell_specified_column_width(const TableCell& cell, Pt percentage_base, bool full_borders) {
    const ColumnWidthSpec& declared = cell.declared_width;
    if (!declared.width) return std::nullopt;
    const Pt width = canvas::pt_max(
        css::resolve_length_to_pt(*declared.width, percentage_base, declared.font_size, declared.root_font_size), Pt{});
    // A cell's width is that of its content box: the column holds its horizontal padding and
    // borders as well, whole in the separated model and half of each in the collapsing one
    // (CSS 2.1 §17.5.2.1, §17.6.2). A percentage is a share of the table's width itself.
    if (cell.width_is_border_box || declared.width->is(CssLength::Kind::Percent)) return width;
    auto resolve = [&](const CssLength& length) {
        return css::resolve_length_to_pt(length, percentage_base, cell.font_size(), cell.root_font_size);
    };
    const Pt right = resolve(cell.border_widths[1]);
    const Pt left = resolve(cell.border_widths[3]);
    const Pt borders = full_borders ? canvas::pt_add(right, left) : canvas::pt_add(half_width(right), half_width(left));
    Pt outer = canvas::pt_add(width, resolve(cell.padding[1]));
    outer = canvas::pt_add(outer, resolve(cell.padding[3]));
    return canvas::pt_max(canvas::pt_add(outer, borders), Pt{});
}

std::int64_t divide_half_away(std::int64_t m, std::uint32_t n) {
    const std::int64_t half = n / 2;
    return m >= 0 ? (m + half) / n : -((half - m) / n);
}

std::vector<Pt> equal_column_widths(Pt width, std::uint32_t n) {
    return std::vector<Pt>(n, canvas::pt_from_milli(divide_half_away(canvas::pt_to_milli(width), n)));
}

Pt pt_times(Pt length, std::uint64_t count) {
    return canvas::pt_from_milli(i128{canvas::pt_to_milli(length)} * static_cast<i128>(count));
}

}  // namespace qm::layout
