#include "layout/table/body_row_metrics.h"

#include <algorithm>

#include "base/parallel.h"

#include "layout/balanced_search.h"
#include "layout/table/collapsed_borders.h"
#include "layout/table/prepared_layout.h"
#include "layout/table/row_layout.h"
#include "layout/table/table_rows.h"

namespace qm::layout {

TableBorderSignature border_signature(const TableFlowable& t) {
    return TableBorderSignature{t.separate_borders, t.fixed_layout,       t.direction,
                                t.border_widths,    t.side_hidden_flags,  t.side_border_styles,
                                t.side_border_colours, t.font_size,      t.root_font_size};
}

TableFlowable body_probe(const TableFlowable& table) {
    TableFlowable probe = table;
    probe.header_included = false;
    probe.footer_included = false;
    probe.body_range = RowRange{0, static_cast<std::uint32_t>(table.data->body_rows.size())};
    probe.joined_row_above = probe.joined_row_below = std::nullopt;
    return probe;
}

namespace {

constexpr std::size_t kCapacity = 4;

// The fragment's ranges lie in the body rows and its body range is not empty.
bool ranges_inside(const TableFlowable& table) {
    const std::size_t n = table.data->body_rows.size();
    return table.body_range.start < table.body_range.end && table.body_range.end <= n &&
           table.footer_range.start <= table.footer_range.end && table.footer_range.end <= n;
}

// The widest left and right outer borders of rendered row r's cells.
OuterSideWidths row_outer_sides(const TableFlowable& table, std::uint32_t r, ColumnWidthSpan widths,
                                std::uint32_t count, CollapsedBorderMemo* memo = nullptr) {
    OuterSideWidths out{};
    const std::optional<RenderedRow> found = rendered_row(table, r);
    if (!found || found->row->empty() || is_collapsed_row(*found->row)) return out;
    const std::uint32_t columns = std::max<std::uint32_t>(count, 1);
    std::uint32_t c = 0;
    for (const TableCell& cell : *found->row) {
        const CellColumns placed = place_cell_columns(c, cell, widths, count);
        c = placed.end;
        if (cell.placeholder || (placed.start != 0 && placed.end < columns)) continue;
        const CollapsedCellBorders borders =
            memo != nullptr ? memo->cell(r, placed.start, placed.span, cell)
                            : table_cell_geometry(table, r, placed.start, placed.span, widths, count, cell);
        if (placed.start == 0) out.left = canvas::pt_max(out.left, borders.widths[3]);
        if (placed.end >= columns) out.right = canvas::pt_max(out.right, borders.widths[1]);
    }
    return out;
}

std::shared_ptr<const BodyRowMetrics> compute(const TableFlowable& table, ColumnWidthSpan widths,
                                              std::uint32_t count, RowMetricsPart part) {
    auto metrics = std::make_shared<BodyRowMetrics>();
    metrics->column_widths = {std::vector<Pt>(widths.begin(), widths.end()),
                              std::vector<Pt>(widths.shown.begin(), widths.shown.end())};
    metrics->signature = border_signature(table);
    metrics->part = part;
    const TableFlowable probe = body_probe(table);
    const auto n = static_cast<std::uint32_t>(table.data->body_rows.size());
    const bool heights = part == RowMetricsPart::Heights;
    const bool outer = part == RowMetricsPart::OuterSides && !table.separate_borders;
    struct RowMetric {
        Pt height;
        OuterSideWidths sides;
        Pt grid_right;
    };
    // A row's cells ask for their own collapsed borders and their neighbours': each cell's are
    // worked out once beforehand, so that the measuring threads only read them. The outer
    // sides ask for the edge cells alone, so they go without unless the table's record holds
    // the rest.
    std::optional<CollapsedBorderMemo> borders;
    if (!table.separate_borders) {
        borders.emplace(probe, widths, count);
        if (heights || borders->shares_table_record())
            borders->fill_every_row();
        else
            borders.reset();
    }
    CollapsedBorderMemo* const shared_borders = borders ? &*borders : nullptr;
    // Each row reads only itself and its neighbours, so rows are measured on the workers and
    // the results come back in row order.
    std::vector<std::uint32_t> indices(n);
    for (std::uint32_t i = 0; i < n; ++i) indices[i] = i;
    const std::vector<RowMetric> rows = parallel_map_from(
        kParallelRowLayoutThreshold, std::span<const std::uint32_t>(indices),
        with_column_search_state([&](std::uint32_t, std::uint32_t i) {
            return RowMetric{heights ? table_row_own_height(probe, i, widths, count, shared_borders) : Pt{},
                             outer ? row_outer_sides(probe, i, widths, count, shared_borders) : OuterSideWidths{},
                             outer ? row_grid_right_border(probe, i, widths, count, shared_borders) : Pt{}};
        }));
    if (heights) {
        metrics->heights.reserve(n);
        metrics->height_sums.reserve(n + 1);
        metrics->height_sums.push_back(0);
        for (const RowMetric& row : rows) {
            metrics->heights.push_back(row.height);
            metrics->height_sums.push_back(metrics->height_sums.back() + canvas::pt_to_milli(row.height));
        }
    }
    if (outer) {
        std::vector<Pt> left, right, grid_right;
        left.reserve(n);
        right.reserve(n);
        grid_right.reserve(n);
        for (const RowMetric& row : rows) {
            left.push_back(row.sides.left);
            right.push_back(row.sides.right);
            grid_right.push_back(row.grid_right);
        }
        metrics->left.assign(std::move(left));
        metrics->right.assign(std::move(right));
        metrics->grid_right.assign(std::move(grid_right));
    }
    return metrics;
}

}  // namespace

void RowMaxima::assign(std::vector<Pt> values) {
    rows = std::move(values);
    suffix.assign(rows.size() + 1, Pt{});
    for (std::size_t i = rows.size(); i-- > 0;) suffix[i] = canvas::pt_max(rows[i], suffix[i + 1]);
}

Pt RowMaxima::widest(RowRange range) const {
    if (range.start >= range.end) return Pt{};
    if (range.end == rows.size()) return suffix[range.start];
    Pt out{};
    for (std::uint32_t i = range.start; i < range.end; ++i) out = canvas::pt_max(out, rows[i]);
    return out;
}

std::shared_ptr<const BodyRowMetrics> body_row_metrics(const TableFlowable& table, ColumnWidthSpan column_widths,
                                                       std::uint32_t column_count, RowMetricsPart part) {
    if (table_has_row_spans(*table.data) || table.height > Pt{} || !ranges_inside(table)) return nullptr;
    if (column_widths.size() != column_count) return nullptr;
    RowMetricsCache& cache = table.data->row_metrics_cache();
    const TableBorderSignature signature = border_signature(table);
    auto matches = [&](const std::shared_ptr<const BodyRowMetrics>& m) {
        return m->part == part && m->signature == signature &&
               std::ranges::equal(m->column_widths.used, column_widths) &&
               std::ranges::equal(m->column_widths.shown, column_widths.shown);
    };
    {
        std::lock_guard lock(cache.lock);
        for (const auto& entry : cache.entries)
            if (matches(entry)) return entry;
    }
    // Computed without the lock; two threads may both compute, the later insert wins.
    std::shared_ptr<const BodyRowMetrics> metrics = compute(table, column_widths, column_count, part);
    std::lock_guard lock(cache.lock);
    std::erase_if(cache.entries, matches);
    if (cache.entries.size() >= kCapacity) cache.entries.erase(cache.entries.begin());
    cache.entries.push_back(metrics);
    return metrics;
}

Pt fragment_body_row_height(const TableFlowable& table, const BodyRowMetrics& metrics,
                            ColumnWidthSpan column_widths, std::uint32_t column_count, std::uint32_t i,
                            CollapsedBorderMemo* borders) {
    const RowRange body = table.body_range;
    if (i == body.start || i + 1 == body.end) {
        const std::uint32_t r = rendered_header_count(table) + (i - body.start);
        return table_row_own_height(table, r, column_widths, column_count, borders);
    }
    return metrics.heights[i];
}

Pt fragment_rows_height(const TableFlowable& table, const BodyRowMetrics& metrics, ColumnWidthSpan column_widths,
                        std::uint32_t column_count, CollapsedBorderMemo* borders) {
    const std::uint32_t h = rendered_header_count(table);
    const RowRange body = table.body_range;
    const std::uint32_t total = rendered_row_count(table);
    i128 sum = 0;
    // Header rows, the first and the last body rows and the footer rows with their real
    // neighbours; the body rows between them from the metrics.
    auto explicit_row = [&](std::uint32_t r) {
        sum += canvas::pt_to_milli(table_row_own_height(table, r, column_widths, column_count, borders));
    };
    for (std::uint32_t r = 0; r < h; ++r) explicit_row(r);
    explicit_row(h);
    if (body.length() >= 2) explicit_row(h + body.length() - 1);
    if (body.length() >= 3) sum += metrics.height_sums[body.end - 1] - metrics.height_sums[body.start + 1];
    for (std::uint32_t r = h + body.length(); r < total; ++r) explicit_row(r);
    return canvas::pt_from_milli(sum);
}

std::vector<Pt> fragment_row_heights(const TableFlowable& table, ColumnWidthSpan column_widths,
                                     std::uint32_t column_count, Pt row_gap, CollapsedBorderMemo* borders) {
    const std::shared_ptr<const BodyRowMetrics> metrics = body_row_metrics(table, column_widths, column_count);
    if (!metrics) return layout_table_rows(table, column_widths, column_count, row_gap, borders);
    const std::uint32_t h = rendered_header_count(table);
    const RowRange body = table.body_range;
    const std::uint32_t total = rendered_row_count(table);
    std::vector<Pt> heights;
    heights.reserve(total);
    for (std::uint32_t r = 0; r < total; ++r) {
        const bool between_edge_rows = r > h && r + 1 < h + body.length();
        heights.push_back(between_edge_rows ? metrics->heights[body.start + (r - h)]
                                            : table_row_own_height(table, r, column_widths, column_count, borders));
    }
    return heights;
}

namespace {

// The outer side metrics of a collapsed fragment.
std::shared_ptr<const BodyRowMetrics> outer_side_metrics(const TableFlowable& table, ColumnWidthSpan column_widths,
                                                         std::uint32_t column_count) {
    if (table.separate_borders) return nullptr;
    return body_row_metrics(table, column_widths, column_count, RowMetricsPart::OuterSides);
}

// The widest of one outer side over the fragment's body and footer rows.
Pt widest_body_and_footer(const TableFlowable& table, const RowMaxima& side) {
    const Pt body = side.widest(table.body_range);
    return table.footer_included ? canvas::pt_max(body, side.widest(table.footer_range)) : body;
}

}  // namespace

std::optional<OuterSideWidths> fragment_outer_side_widths(const TableFlowable& table, ColumnWidthSpan column_widths,
                                                          std::uint32_t column_count) {
    const std::shared_ptr<const BodyRowMetrics> metrics = outer_side_metrics(table, column_widths, column_count);
    if (!metrics) return std::nullopt;
    OuterSideWidths out{widest_body_and_footer(table, metrics->left), widest_body_and_footer(table, metrics->right)};
    const std::uint32_t h = rendered_header_count(table);
    for (std::uint32_t r = 0; r < h; ++r) {
        const OuterSideWidths sides = row_outer_sides(table, r, column_widths, column_count);
        out.left = canvas::pt_max(out.left, sides.left);
        out.right = canvas::pt_max(out.right, sides.right);
    }
    return out;
}

std::optional<Pt> fragment_grid_extent(const TableFlowable& table, ColumnWidthSpan column_widths,
                                       std::uint32_t column_count) {
    const std::shared_ptr<const BodyRowMetrics> metrics = outer_side_metrics(table, column_widths, column_count);
    if (!metrics) return std::nullopt;
    Pt extent = widest_body_and_footer(table, metrics->grid_right);
    const std::uint32_t h = rendered_header_count(table);
    for (std::uint32_t r = 0; r < h; ++r)
        extent = canvas::pt_max(extent, row_grid_right_border(table, r, column_widths, column_count));
    return extent;
}

}  // namespace qm::layout
