#include "layout/table/column_widths.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "base/numeric.h"
#include "base/parallel.h"
#include "css/value_length.h"
#include "fonts/font_text.h"
#include "layout/flowable.h"
#include "layout/length_kinds.h"
#include "layout/table/cell_text.h"
#include "layout/table/collapsed_borders.h"
#include "layout/table/table_debug.h"
#include "layout/table/table_rows.h"

namespace qm::layout {

namespace {

using css::resolve_length_to_pt;

std::int64_t sum_saturating(std::span<const std::int64_t> values) {
    std::int64_t sum = 0;
    for (const std::int64_t v : values) sum = saturating_add(sum, v);
    return sum;
}

// Adds amount to the listed columns evenly, the first ones one milli-point more.
void share_evenly(std::vector<std::int64_t>& out, std::span<const std::uint32_t> columns, std::int64_t amount) {
    if (columns.empty()) return;
    const auto n = static_cast<std::int64_t>(columns.size());
    const std::int64_t q = amount / n;
    const std::int64_t r = amount - q * n;
    for (std::size_t i = 0; i < columns.size(); ++i)
        out[columns[i]] = saturating_add(out[columns[i]], q + (static_cast<std::int64_t>(i) < r ? 1 : 0));
}

std::vector<std::uint32_t> all_columns(std::uint32_t c) {
    std::vector<std::uint32_t> columns(c);
    for (std::uint32_t i = 0; i < c; ++i) columns[i] = i;
    return columns;
}

// value * numerator / denominator, the product exact, the quotient truncated.
std::int64_t proportional_share(std::int64_t value, std::int64_t numerator, std::int64_t denominator) {
    return clamp_i128<std::int64_t>(i128{value} * numerator / denominator);
}

bool is_percentage_width(const CssLength& width) {
    return needs_percentage_base(width) || has_percentage_part(width);
}

// The cell declares a width that is no share of the table's.
bool declares_length_width(const TableCell& cell) {
    const std::optional<CssLength>& width = cell.declared_width->width;
    return width && !is_percentage_width(*width);
}

// Adds amount to the listed columns in proportion to their weights, the truncated remainder a
// milli-point each to the first ones; false, adding nothing, when the weights sum to 0 or less.
bool share_in_proportion(std::vector<std::int64_t>& out, std::span<const std::uint32_t> columns,
                         std::span<const std::int64_t> weights, std::int64_t amount) {
    std::int64_t total = 0;
    for (const std::uint32_t k : columns) total = saturating_add(total, weights[k]);
    if (total <= 0) return false;
    std::int64_t shares = 0;
    for (const std::uint32_t k : columns) {
        const std::int64_t share = proportional_share(weights[k], amount, total);
        out[k] = saturating_add(out[k], share);
        shares = saturating_add(shares, share);
    }
    for (std::int64_t k = 0; k < amount - shares; ++k) ++out[columns[static_cast<std::size_t>(k) % columns.size()]];
    return true;
}

// What one cell asks of its columns.
struct CellWidthMeasure {
    std::uint32_t column = 0;
    std::uint32_t span = 1;
    bool placeholder = false;
    // Its width is a percentage.
    bool percentage = false;
    std::int64_t percent_width = 0;
    std::int64_t pref = 0;
    std::int64_t min_total = 0;
    std::int64_t max_total = 0;
    Pt span_width;
};

// collapsed_room: what the cell's box holds of the borders when they collapse.
CellWidthMeasure measure_cell(const RowMeasureContext& ctx, std::uint32_t column, const TableCell& cell,
                              Pt collapsed_room) {
    CellWidthMeasure m;
    m.column = column;
    const std::uint32_t left = ctx.columns - column;
    m.span = std::max<std::uint32_t>(std::min(std::max<std::uint32_t>(cell.colspan, 1), left), 1);
    if (cell.placeholder) {
        m.placeholder = true;
        return m;
    }
    m.span_width = pt_times(ctx.approx_column_width, m.span);
    if (const std::optional<Pt> specified = cell_specified_column_width(cell, ctx.available_width, ctx.full_borders)) {
        m.percentage = is_percentage_width(*cell.declared_width->width);
        (m.percentage ? m.percent_width : m.pref) = canvas::pt_to_milli(*specified);
    }
    auto resolve = [&](const CssLength& length) {
        return resolve_length_to_pt(length, m.span_width, cell.font_size(), cell.root_font_size);
    };
    const Pt padding = canvas::pt_add(resolve(cell.padding[1]), resolve(cell.padding[3]));
    const Pt border = ctx.full_borders ? canvas::pt_add(resolve(cell.border_widths[1]), resolve(cell.border_widths[3]))
                                       : collapsed_room;
    const CellTextExtents extents = cell_content_extents(cell, m.span_width);
    m.min_total = canvas::pt_to_milli(canvas::pt_add(canvas::pt_add(extents.min_content, padding), border));
    m.max_total = cell_wraps_at_declared_width(cell, column, m.span, ctx.length_width_columns)
                      ? std::max(m.min_total, m.pref)
                      : canvas::pt_to_milli(canvas::pt_add(canvas::pt_add(extents.max_content, padding), border));
    return m;
}

std::vector<CellWidthMeasure> measure_row(const RowMeasureContext& ctx, std::span<const TableCell> cells) {
    std::vector<CellWidthMeasure> out;
    out.reserve(cells.size());
    const std::vector<Pt> room = ctx.full_borders ? std::vector<Pt>{}
                                                  : collapsed_row_border_room(*ctx.table, cells, ctx.equal_columns,
                                                                              ctx.columns, ctx.outer);
    std::uint32_t column = 0;
    for (std::size_t i = 0; i < cells.size(); ++i) {
        if (column >= ctx.columns) break;
        out.push_back(measure_cell(ctx, column, cells[i], i < room.size() ? room[i] : Pt{}));
        column = saturating_add(column, out.back().span);
    }
    return out;
}

std::string text_preview(std::string_view text) {
    std::string out;
    std::size_t chars = 0;
    fonts::for_each_char(text, [&](char32_t c, std::size_t at, std::size_t length) {
        if (chars++ >= 24) return;
        if (c == '\n') out += "\\n";
        else out.append(text.substr(at, length));
    });
    return out;
}

void fold_row(const RowMeasureContext& ctx, std::string_view label, std::uint32_t row_index,
              std::span<const TableCell> cells, std::span<const CellWidthMeasure> measures, ColumnWidthStats& stats) {
    for (std::size_t i = 0; i < measures.size(); ++i) {
        const CellWidthMeasure& m = measures[i];
        if (m.placeholder) continue;
        const std::uint64_t end = std::min<std::uint64_t>(stats.percent.size(), saturating_add(m.column, m.span));
        for (std::uint64_t k = m.column; m.percentage && k < end; ++k) stats.percent[k] = 1;
        if (m.pref > 0 && m.column < stats.pref.size()) spread_width_over_span(stats.pref, m.column, m.span, m.pref);
        if (m.percent_width > 0 && m.column < stats.percent_width.size())
            spread_width_over_span(stats.percent_width, m.column, m.span, m.percent_width);
        if (m.min_total > 0 && m.column < stats.min.size())
            spread_width_over_span(stats.min, m.column, m.span, m.min_total);
        if (m.max_total > 0 && m.column < stats.max.size())
            spread_width_over_span(stats.max, m.column, m.span, m.max_total);
        if (ctx.debug) {
            const TableCell& cell = cells[i];
            std::fprintf(stderr,
                         "[table.debug.widths.cell] data_ptr=%s row=%.*s#%u cell=%zu col_start=%u span=%u "
                         "pref_milli=%lld has_content=%s text_len=%zu text_preview=\"%s\" min_milli=%lld "
                         "max_milli=%lld span_width_pt=%s\n",
                         table_identity_text(*ctx.table).c_str(), static_cast<int>(label.size()), label.data(),
                         row_index, i, m.column, m.span, static_cast<long long>(m.pref),
                         debug_bool(static_cast<bool>(cell.content)), fonts::utf8_char_count(cell.text),
                         text_preview(cell.text).c_str(), static_cast<long long>(m.min_total),
                         static_cast<long long>(m.max_total), debug_points(m.span_width).c_str());
        }
    }
    if (ctx.debug)
        std::fprintf(stderr, "[table.debug.widths.row] data_ptr=%s row=%.*s#%u min=%s max=%s pref=%s\n",
                     table_identity_text(*ctx.table).c_str(), static_cast<int>(label.size()), label.data(), row_index,
                     debug_integer_list(stats.min).c_str(), debug_integer_list(stats.max).c_str(),
                     debug_integer_list(stats.pref).c_str());
}

// Every header row, then every body row, folded in that order into one accumulator.
ColumnWidthStats measure_all_rows(const RowMeasureContext& ctx, const TableData& data) {
    ColumnWidthStats stats = ColumnWidthStats::make(ctx.columns);
    const std::size_t total = data.header_rows.size() + data.body_rows.size();
    if (total < kParallelMeasureThreshold || ctx.debug) {
        for (std::size_t i = 0; i < data.header_rows.size(); ++i)
            measure_row_cell_widths(ctx, "header", static_cast<std::uint32_t>(i), data.header_rows[i], stats);
        for (std::size_t i = 0; i < data.body_rows.size(); ++i)
            measure_row_cell_widths(ctx, "body", static_cast<std::uint32_t>(i), data.body_rows[i], stats);
        return stats;
    }
    std::vector<const TableRow*> rows;
    rows.reserve(total);
    for (const TableRow& row : data.header_rows) rows.push_back(&row);
    for (const TableRow& row : data.body_rows) rows.push_back(&row);
    const std::vector<std::vector<CellWidthMeasure>> measures =
        parallel_map(std::span<const TableRow* const>(rows),
                     [&](std::uint32_t, const TableRow* row) { return measure_row(ctx, *row); });
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const bool header = i < data.header_rows.size();
        const auto index = static_cast<std::uint32_t>(header ? i : i - data.header_rows.size());
        fold_row(ctx, header ? "header" : "body", index, *rows[i], measures[i], stats);
    }
    return stats;
}

std::int64_t resolved_milli(const CssLength& length, Pt base, Pt font_size, Pt root_font_size) {
    return canvas::pt_to_milli(pt_nonneg(resolve_length_to_pt(length, base, font_size, root_font_size)));
}

void print_begin_line(const char* tag, const char* mode, const RowMeasureContext& ctx, const TableData& data) {
    std::fprintf(stderr, "%s data_ptr=%s%s columns=%u avail_width_pt=%s approx_col_pt=%s header_rows=%zu body_rows=%zu\n",
                 tag, table_identity_text(data).c_str(), mode, ctx.columns, debug_points(ctx.available_width).c_str(),
                 debug_points(ctx.approx_column_width).c_str(), data.header_rows.size(), data.body_rows.size());
}

// Width beyond every column's widest goes to the columns of no declared width in proportion
// to their widest (evenly when those are all 0); without such columns to those of a fixed
// width, else to the percentage ones, in proportion to their widest; else evenly to all.
void give_excess_width(std::vector<std::int64_t>& out, const ColumnWidthStats& stats,
                       std::span<const std::int64_t> widest, std::int64_t excess) {
    std::vector<std::uint32_t> auto_columns;
    std::vector<std::uint32_t> fixed_columns;
    std::vector<std::uint32_t> percent_columns;
    for (std::uint32_t i = 0; i < out.size(); ++i)
        (stats.percent[i] != 0 ? percent_columns : stats.pref[i] > 0 ? fixed_columns : auto_columns).push_back(i);
    auto grow_in_proportion = [&](std::span<const std::uint32_t> columns) {
        return share_in_proportion(out, columns, widest, excess);
    };
    if (grow_in_proportion(auto_columns)) return;
    if (!auto_columns.empty()) {
        share_evenly(out, auto_columns, excess);
        return;
    }
    if (grow_in_proportion(fixed_columns) || grow_in_proportion(percent_columns)) return;
    share_evenly(out, all_columns(static_cast<std::uint32_t>(out.size())), excess);
}

// The widest each column is given before the table's width runs past them all: a percentage
// column its share of the table's width, never below its minimum, the shares past 100% cut from
// the last columns; any other column its maximum.
std::vector<std::int64_t> widest_column_widths(const ColumnWidthStats& stats, std::int64_t table_width) {
    std::vector<std::int64_t> widest = stats.max;
    std::int64_t unclaimed = table_width;
    for (std::size_t i = 0; i < widest.size(); ++i) {
        if (stats.percent[i] == 0) continue;
        const std::int64_t share = std::min(stats.percent_width[i], unclaimed);
        unclaimed -= share;
        widest[i] = std::max(stats.min[i], share);
    }
    return widest;
}

std::vector<std::int64_t> auto_layout(const RowMeasureContext& ctx, const TableData& data, std::int64_t available) {
    const std::uint32_t c = ctx.columns;
    if (ctx.debug) print_begin_line("[table.debug.widths.begin]", " mode=Auto", ctx, data);
    ColumnWidthStats stats = measure_all_rows(ctx, data);
    for (std::size_t i = 0; i < c && i < data.column_widths.size(); ++i) {
        const ColumnWidthSpec& spec = data.column_widths[i];
        if (!spec.width) continue;
        const std::int64_t m = resolved_milli(*spec.width, ctx.available_width, spec.font_size, spec.root_font_size);
        if (m <= 0) continue;
        if (is_percentage_width(*spec.width)) {
            stats.percent[i] = 1;
            stats.percent_width[i] = std::max(stats.percent_width[i], m);
            continue;
        }
        stats.min[i] = std::max(stats.min[i], m);
        stats.max[i] = std::max(stats.max[i], m);
        stats.pref[i] = std::max(stats.pref[i], m);
    }
    for (std::uint32_t i = 0; i < c; ++i) {
        if (stats.pref[i] < 1) continue;
        stats.min[i] = std::max(stats.min[i], stats.pref[i]);
        stats.max[i] = std::max(stats.max[i], stats.pref[i]);
    }
    const std::int64_t total_min = sum_saturating(stats.min);
    const std::vector<std::int64_t> widest = widest_column_widths(stats, available);
    const std::int64_t total_max = sum_saturating(widest);
    std::vector<std::int64_t> out = stats.min;
    if (available >= total_max) {
        out = widest;
        give_excess_width(out, stats, widest, available - total_max);
    } else if (total_min < available) {
        // The percentage columns grow from their minimums first, then the others, each in
        // proportion to what it has to spare.
        std::vector<std::uint32_t> percent_columns;
        std::vector<std::uint32_t> other_columns;
        std::vector<std::int64_t> spare(c);
        for (std::uint32_t i = 0; i < c; ++i) {
            (stats.percent[i] != 0 ? percent_columns : other_columns).push_back(i);
            spare[i] = widest[i] - stats.min[i];
        }
        std::int64_t percent_spare = 0;
        for (const std::uint32_t k : percent_columns) percent_spare = saturating_add(percent_spare, spare[k]);
        const std::int64_t extra = available - total_min;
        const std::int64_t to_percent = std::min(extra, percent_spare);
        share_in_proportion(out, percent_columns, spare, to_percent);
        share_in_proportion(out, other_columns, spare, extra - to_percent);
    }
    if (ctx.debug)
        std::fprintf(stderr,
                     "[table.debug.widths.end] data_ptr=%s mode=Auto avail_milli=%lld total_min=%lld total_max=%lld "
                     "min=%s max=%s pref=%s out=%s\n",
                     table_identity_text(data).c_str(), static_cast<long long>(available),
                     static_cast<long long>(total_min), static_cast<long long>(total_max),
                     debug_integer_list(stats.min).c_str(), debug_integer_list(stats.max).c_str(),
                     debug_integer_list(stats.pref).c_str(), debug_integer_list(out).c_str());
    return out;
}

std::string bool_list(const std::vector<bool>& values) {
    std::string out = "[";
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (i > 0) out += ", ";
        out += debug_bool(values[i]);
    }
    return out + "]";
}

std::vector<std::int64_t> fixed_layout(const RowMeasureContext& ctx, const TableData& data, std::int64_t available) {
    const std::uint32_t c = ctx.columns;
    if (ctx.debug) print_begin_line("[table.debug.widths.fixed.begin]", "", ctx, data);
    std::vector<std::int64_t> widths(c, 0);
    std::vector<bool> hinted(c, false);
    for (std::size_t i = 0; i < c && i < data.column_widths.size(); ++i) {
        const ColumnWidthSpec& spec = data.column_widths[i];
        if (!spec.width) continue;
        hinted[i] = true;
        widths[i] = std::max(widths[i], resolved_milli(*spec.width, ctx.available_width, spec.font_size,
                                                       spec.root_font_size));
    }
    const TableRow* first = !data.header_rows.empty() ? &data.header_rows.front()
                            : !data.body_rows.empty() ? &data.body_rows.front()
                                                       : nullptr;
    if (first != nullptr) {
        std::uint32_t p = 0;
        for (const TableCell& cell : *first) {
            if (p >= c) break;
            const std::uint32_t span = std::min(std::max<std::uint32_t>(cell.colspan, 1), c - p);
            const std::uint32_t end = p + span;
            const std::uint32_t start = p;
            p = end;
            const std::optional<Pt> specified = cell_specified_column_width(cell, ctx.available_width, ctx.full_borders);
            if (!specified) continue;
            const std::int64_t w = canvas::pt_to_milli(*specified);
            std::int64_t used = 0;
            std::vector<std::uint32_t> unhinted;
            for (std::uint32_t k = start; k < end; ++k) {
                if (hinted[k]) used = saturating_add(used, widths[k]);
                else unhinted.push_back(k);
            }
            if (unhinted.empty()) continue;
            const std::int64_t remaining = std::max<std::int64_t>(saturating_sub(w, used), 0);
            std::vector<std::int64_t> shares(c, 0);
            share_evenly(shares, unhinted, remaining);
            for (const std::uint32_t k : unhinted) {
                hinted[k] = true;
                widths[k] = std::max(widths[k], shares[k]);
            }
        }
    }
    std::vector<std::uint32_t> h_columns;
    std::vector<std::uint32_t> u_columns;
    for (std::uint32_t k = 0; k < c; ++k) (hinted[k] ? h_columns : u_columns).push_back(k);
    std::int64_t hinted_total = 0;
    for (const std::uint32_t k : h_columns) hinted_total = saturating_add(hinted_total, widths[k]);
    std::vector<std::int64_t> out(c, 0);
    if (h_columns.empty()) {
        share_evenly(out, all_columns(c), available);
    } else {
        for (const std::uint32_t k : h_columns) out[k] = widths[k];
        if (hinted_total < available) {
            const std::int64_t rest = available - hinted_total;
            if (!u_columns.empty()) {
                share_evenly(out, u_columns, rest);
            } else if (!share_in_proportion(out, h_columns, widths, rest)) {
                share_evenly(out, h_columns, rest);
            }
        }
    }
    std::int64_t total = sum_saturating(out);
    if (total < available) {
        share_evenly(out, all_columns(c), available - total);
        total = sum_saturating(out);
    }
    if (ctx.debug)
        std::fprintf(stderr,
                     "[table.debug.widths.fixed.end] data_ptr=%s avail_milli=%lld hinted=%s hinted_cols=%s "
                     "total_milli=%lld out=%s\n",
                     table_identity_text(data).c_str(), static_cast<long long>(available),
                     debug_integer_list(widths).c_str(), bool_list(hinted).c_str(), static_cast<long long>(total),
                     debug_integer_list(out).c_str());
    return out;
}

}  // namespace

std::vector<std::uint8_t> length_width_columns(const TableData& data, std::uint32_t columns) {
    std::vector<std::uint8_t> out(columns, 0);
    for (std::size_t i = 0; i < columns && i < data.column_widths.size(); ++i) {
        const std::optional<CssLength>& width = data.column_widths[i].width;
        if (width && !is_percentage_width(*width)) out[i] = 1;
    }
    auto visit = [&](const std::vector<TableRow>& rows) {
        for (const TableRow& row : rows) {
            std::uint32_t column = 0;
            for (const TableCell& cell : row) {
                if (column >= columns) break;
                const std::uint32_t span = std::min(std::max<std::uint32_t>(cell.colspan, 1), columns - column);
                if (span == 1 && !cell.placeholder && declares_length_width(cell)) out[column] = 1;
                column = saturating_add(column, span);
            }
        }
    };
    visit(data.header_rows);
    visit(data.body_rows);
    return out;
}

bool cell_wraps_at_declared_width(const TableCell& cell, std::uint32_t column, std::uint32_t span,
                                  std::span<const std::uint8_t> length_columns) {
    if (declares_length_width(cell)) return true;
    return span == 1 && column < length_columns.size() && length_columns[column] != 0;
}

CellTextExtents cell_content_extents(const TableCell& cell, Pt span_width) {
    if (!cell.content) return cell.text_extents();
    // Block content's own intrinsic widths (CSS 2.1 §17.5.2.2): its widest unbreakable piece,
    // and its widest line when nothing wraps.
    const Pt natural = cell.content->natural_width().value_or(Pt{});
    const Pt min_width = cell.content->min_content_width(span_width).value_or(natural);
    return {min_width, canvas::pt_max(min_width, cell.content->max_content_width(span_width).value_or(natural))};
}

ColumnWidthStats ColumnWidthStats::make(std::uint32_t columns) {
    return ColumnWidthStats{std::vector<std::int64_t>(columns, 0), std::vector<std::int64_t>(columns, 0),
                            std::vector<std::int64_t>(columns, 0), std::vector<std::uint8_t>(columns, 0),
                            std::vector<std::int64_t>(columns, 0)};
}

void measure_row_cell_widths(const RowMeasureContext& context, std::string_view row_label, std::uint32_t row_index,
                             std::span<const TableCell> cells, ColumnWidthStats& stats) {
    const std::vector<CellWidthMeasure> measures = measure_row(context, cells);
    fold_row(context, row_label, row_index, cells, measures, stats);
}

void spread_width_over_span(std::span<std::int64_t> values, std::uint32_t c, std::uint32_t s, std::int64_t v) {
    const std::uint64_t end = std::min<std::uint64_t>(values.size(), saturating_add(c, s));
    if (c >= end) return;
    const std::uint64_t n = end - c;
    if (n == 1) {
        values[c] = std::max(values[c], v);
        return;
    }
    std::int64_t sum = 0;
    for (std::uint64_t k = c; k < end; ++k) sum = saturating_add(sum, values[k]);
    if (v <= sum) return;
    const std::int64_t shortfall = v - sum;
    if (sum <= 0) {
        const auto count = static_cast<std::int64_t>(n);
        const std::int64_t q = shortfall / count;
        const std::int64_t r = shortfall % count;
        for (std::uint64_t i = 0; i < n; ++i)
            values[c + i] = saturating_add(values[c + i], q + (static_cast<std::int64_t>(i) < r ? 1 : 0));
        return;
    }
    std::int64_t given = 0;
    for (std::uint64_t k = c; k + 1 < end; ++k) {
        const std::int64_t share = proportional_share(shortfall, values[k], sum);
        values[k] = saturating_add(values[k], share);
        given = saturating_add(given, share);
    }
    values[end - 1] = saturating_add(values[end - 1], shortfall - given);
}

TableColumnWidths compute_table_columns(const TableData& data, Pt available_width, std::uint32_t columns,
                                        TableLayoutMode mode, bool full_borders, OuterSideWidths outer) {
    const std::uint32_t c = std::max<std::uint32_t>(columns, 1);
    RowMeasureContext ctx;
    ctx.columns = c;
    ctx.approx_column_width = canvas::pt_from_milli(divide_half_away(canvas::pt_to_milli(available_width), c));
    ctx.equal_columns = equal_column_widths(available_width, c);
    ctx.available_width = available_width;
    ctx.full_borders = full_borders;
    ctx.outer = outer;
    if (mode == TableLayoutMode::Auto) ctx.length_width_columns = length_width_columns(data, c);
    ctx.debug = table_verbose_debug_enabled();
    ctx.table = &data;
    const std::int64_t available = std::max<std::int64_t>(canvas::pt_to_milli(available_width), 1);
    std::vector<std::int64_t> out =
        mode == TableLayoutMode::Fixed ? fixed_layout(ctx, data, available) : auto_layout(ctx, data, available);
    TableColumnWidths widths;
    widths.used.reserve(c);
    for (const std::int64_t milli : out) widths.used.push_back(canvas::pt_from_milli(milli));
    for (std::size_t i = 0; i < c && i < data.collapsed_columns.size(); ++i) {
        if (data.collapsed_columns[i] == 0) continue;
        if (widths.shown.empty()) widths.shown = widths.used;
        widths.used[i] = Pt{};
    }
    return widths;
}

std::vector<Pt> compute_table_column_widths(const TableData& data, Pt available_width, std::uint32_t columns,
                                            TableLayoutMode mode, bool full_borders, OuterSideWidths outer) {
    return compute_table_columns(data, available_width, columns, mode, full_borders, outer).used;
}

}  // namespace qm::layout
