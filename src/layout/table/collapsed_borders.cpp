#include "layout/table/collapsed_borders.h"

#include <algorithm>
#include <functional>
#include <optional>
#include <vector>

#include "base/numeric.h"
#include "base/parallel.h"
#include "css/value_length.h"
#include "layout/table/body_row_metrics.h"
#include "layout/table/prepared_layout.h"
#include "layout/table/table_rows.h"

namespace qm::layout {

namespace {

using css::resolve_length_to_pt;

// One element's four borders as the model stores them, with its em and rem bases.
struct BorderSet {
    const SideLengths& widths;
    const SideBytes& hidden;
    const SideBytes& styles;
    const SideColors& colours;
    Pt font_size;
    Pt root_font_size;
};

BorderSet own_borders(const TableCell& cell) {
    const CellBorderLook& look = cell.border_look;
    return {cell.border_widths, look.hidden, look.styles, look.colours, cell.font_size(), cell.root_font_size};
}
BorderSet box_borders(const std::shared_ptr<const SideBorders>& borders, const TableCell& cell) {
    const SideBorders& b = borders ? *borders : kNoSideBorders;
    return {b.widths, b.hidden, b.styles, b.colours, cell.font_size(), cell.root_font_size};
}
BorderSet row_borders(const TableCell& cell) { return box_borders(cell.row_borders, cell); }
BorderSet group_borders(const TableCell& cell) { return box_borders(cell.group_borders, cell); }
BorderSet spec_borders(const BoxBorderSpec& spec) {
    return {spec.widths, spec.hidden, spec.styles, spec.colours, spec.font_size, spec.root_font_size};
}
BorderSet table_borders(const TableFlowable& table) {
    return {table.border_widths, table.side_hidden_flags, table.side_border_styles, table.side_border_colours,
            table.font_size, table.root_font_size};
}

enum class TieRule : std::uint8_t { Higher, SameOrHigher, HigherOrRight, Never };

struct SideWinner {
    Pt width;
    std::uint8_t style = 0;
    Color color;
    BorderOrigin origin = BorderOrigin::Cell;
    bool hidden = false;
};

std::uint8_t style_rank(std::uint8_t style) { return style < kBorderStyleRank.size() ? kBorderStyleRank[style] : 0; }

SideWinner side_of(const BorderSet& set, std::size_t side, Pt base, BorderOrigin origin) {
    return SideWinner{resolve_length_to_pt(set.widths[side], base, set.font_size, set.root_font_size),
                      set.styles[side], set.colours[side], origin, set.hidden[side] != 0};
}

class SideResolver {
public:
    SideResolver(SideWinner start, bool rtl) : winner_(start), rtl_(rtl) {}

    void offer(const SideWinner& candidate, TieRule tie) {
        if (winner_.hidden || candidate.hidden) {
            // Hidden suppresses the side for good; the winner so far keeps its style and colour.
            winner_.hidden = true;
            winner_.width = Pt{};
            return;
        }
        bool wins = false;
        if (candidate.width > winner_.width) {
            wins = true;
        } else if (candidate.width == winner_.width) {
            const std::uint8_t a = style_rank(candidate.style);
            const std::uint8_t b = style_rank(winner_.style);
            if (a > b) {
                wins = true;
            } else if (a == b) {
                switch (tie) {
                    case TieRule::Higher: wins = candidate.origin > winner_.origin; break;
                    case TieRule::SameOrHigher: wins = candidate.origin >= winner_.origin; break;
                    case TieRule::HigherOrRight:
                        wins = candidate.origin > winner_.origin || (candidate.origin == winner_.origin && rtl_);
                        break;
                    case TieRule::Never: break;
                }
            }
        }
        if (wins) winner_ = SideWinner{candidate.width, candidate.style, candidate.color, candidate.origin, false};
    }

    const SideWinner& winner() const { return winner_; }

private:
    SideWinner winner_;
    bool rtl_;
};

const BoxBorderSpec* column_border_of(const TableData& data, std::uint64_t k) {
    const auto& list = data.column_borders;
    return k < list.size() && list[k] ? &*list[k] : nullptr;
}
const GroupBorderSpec* group_border_of(const TableData& data, std::uint64_t k) {
    const auto& list = data.column_group_borders;
    return k < list.size() && list[k] ? &*list[k] : nullptr;
}

// What a cell's right side meets at its last column: the right border of the column's group
// where the group ends there, then the column's own.
void offer_last_column_right(SideResolver& side, const TableData& data, std::uint64_t last, Pt column_width) {
    if (const GroupBorderSpec* spec = group_border_of(data, last); spec != nullptr && spec->ends_group)
        side.offer(side_of(spec_borders(spec->border), kRight, column_width, BorderOrigin::ColumnGroup),
                   TieRule::Never);
    if (const BoxBorderSpec* spec = column_border_of(data, last))
        side.offer(side_of(spec_borders(*spec), kRight, column_width, BorderOrigin::Column), TieRule::Higher);
}

// Inside the table, what faces a cell's right side from column `next`: the left border of the
// cell there (none past the row's last cell), then the column's and its group's where the group
// starts there.
void offer_next_column_left(SideResolver& side, const TableData& data, const TableCell* next_cell,
                            Pt next_cell_width, std::uint64_t next, Pt column_width) {
    if (next_cell != nullptr)
        side.offer(side_of(own_borders(*next_cell), kLeft, next_cell_width, BorderOrigin::Cell),
                   TieRule::HigherOrRight);
    if (const BoxBorderSpec* spec = column_border_of(data, next))
        side.offer(side_of(spec_borders(*spec), kLeft, column_width, BorderOrigin::Column), TieRule::HigherOrRight);
    if (const GroupBorderSpec* spec = group_border_of(data, next); spec != nullptr && spec->starts_group)
        side.offer(side_of(spec_borders(spec->border), kLeft, column_width, BorderOrigin::ColumnGroup),
                   TieRule::HigherOrRight);
}

struct GridContext {
    const TableFlowable& table;
    const TableShape& shape;
    std::span<const Pt> widths;
    std::uint32_t count;
    std::uint32_t columns;  // max(count, 1)
    Pt column(std::uint64_t k) const { return column_width_at(widths, count, k); }
    const BoxBorderSpec* column_border(std::uint64_t k) const { return column_border_of(*table.data, k); }
    const GroupBorderSpec* group_border(std::uint64_t k) const { return group_border_of(*table.data, k); }
    std::optional<RenderedRow> row(std::uint64_t r) const {
        if (r > UINT32_MAX) return std::nullopt;
        return rendered_row(table, static_cast<std::uint32_t>(r));
    }
    std::optional<CoveringCell> covering(const RenderedRow& row, std::uint64_t k) const {
        return cell_covering_column(shape, row, k, widths, count);
    }
};

// The body row a fragment with collapsed borders is joined to; none with separate borders.
std::optional<RenderedRow> joined_row(const TableFlowable& table, std::optional<std::uint32_t> index) {
    if (!index || table.separate_borders || table.fixed_layout) return std::nullopt;
    return body_row_as_rendered(*table.data, *index);
}

std::uint8_t report_style(std::uint8_t style) {
    if (style == 6) return 5;  // inset as ridge
    if (style == 7) return 4;  // outset as groove
    return style;
}

}  // namespace

CollapsedCellBorders table_cell_geometry(const TableFlowable& table, std::uint32_t row, std::uint32_t column,
                                         std::uint32_t span, std::span<const Pt> column_widths,
                                         std::uint32_t column_count, const TableCell& cell) {
    const GridContext grid{table, table.data->shape(), column_widths, column_count,
                           std::max<std::uint32_t>(column_count, 1)};
    const std::uint32_t left_columns = column >= grid.columns ? 1 : grid.columns - column;
    const std::uint32_t end = saturating_add(column, std::min(left_columns, std::max<std::uint32_t>(span, 1)));
    const Pt span_width = column_span_width(column_widths, column_count, column, end);
    // The table's own side, against the width of all columns: only cells at its edges ask.
    auto table_side = [&, total_width = std::optional<Pt>()](std::size_t side) mutable {
        if (!total_width) total_width = column_span_width(column_widths, column_count, 0, grid.columns);
        return side_of(table_borders(table), side, *total_width, BorderOrigin::Table);
    };
    const bool rtl = table.right_to_left();
    const bool reaches_last = end >= grid.columns;
    const std::uint64_t row_span = std::max<std::uint32_t>(cell.rowspan, 1);
    const std::uint64_t rendered = rendered_row_count(table);

    const BorderSet own = own_borders(cell);
    const BorderSet row_set = row_borders(cell);
    const BorderSet group_set = group_borders(cell);

    std::array<SideResolver, 4> sides{
        SideResolver(side_of(own, kTop, span_width, BorderOrigin::Cell), rtl),
        SideResolver(side_of(own, kRight, span_width, BorderOrigin::Cell), rtl),
        SideResolver(side_of(own, kBottom, span_width, BorderOrigin::Cell), rtl),
        SideResolver(side_of(own, kLeft, span_width, BorderOrigin::Cell), rtl),
    };

    auto offer_columns = [&](std::size_t side) {
        for (std::uint64_t k = column; k < end; ++k) {
            if (const BoxBorderSpec* spec = grid.column_border(k))
                sides[side].offer(side_of(spec_borders(*spec), side, grid.column(k), BorderOrigin::Column),
                                  TieRule::Higher);
            if (const GroupBorderSpec* spec = grid.group_border(k))
                sides[side].offer(side_of(spec_borders(spec->border), side, grid.column(k), BorderOrigin::ColumnGroup),
                                  TieRule::Higher);
        }
    };

    // What faces `side` across the grid line from the cells of `across` in the cell's columns:
    // their own, their row's and, at their group's edge, their group's opposite border.
    auto offer_facing = [&](std::size_t side, const RenderedRow& across, TieRule tie) {
        const std::size_t facing = side == kTop ? kBottom : kTop;
        for (std::uint64_t k = column; k < end; ++k) {
            const std::optional<CoveringCell> next = grid.covering(across, k);
            if (!next) continue;
            const TableCell& n = *next->cell;
            const Pt w = next->columns.width;
            sides[side].offer(side_of(own_borders(n), facing, w, BorderOrigin::Cell), tie);
            sides[side].offer(side_of(row_borders(n), facing, w, BorderOrigin::Row), tie);
            if (side == kTop ? n.last_row_of_group : n.first_row_of_group)
                sides[side].offer(side_of(group_borders(n), facing, w, BorderOrigin::RowGroup), tie);
        }
    };

    // Top. A row joined to one in the part above has the border the two resolve to, the upper
    // row's winning a tie as it does in one piece.
    const std::optional<RenderedRow> joined_above =
        row == 0 && rendered_header_count(table) == 0 ? joined_row(table, table.joined_row_above) : std::nullopt;
    if (row == 0 && !joined_above) offer_columns(kTop);
    sides[kTop].offer(side_of(row_set, kTop, span_width, BorderOrigin::Row), TieRule::Higher);
    if (cell.first_row_of_group)
        sides[kTop].offer(side_of(group_set, kTop, span_width, BorderOrigin::RowGroup), TieRule::Higher);
    if (joined_above) offer_facing(kTop, *joined_above, TieRule::SameOrHigher);
    else if (row == 0) sides[kTop].offer(table_side(kTop), TieRule::Never);

    // Bottom.
    const std::optional<RenderedRow> below = grid.row(std::uint64_t{row} + 1);
    const std::optional<RenderedRow> joined_below =
        below || table.footer_included ? std::nullopt : joined_row(table, table.joined_row_below);
    if (!grid.row(row + row_span) && !joined_below) offer_columns(kBottom);
    sides[kBottom].offer(side_of(row_set, kBottom, span_width, BorderOrigin::Row), TieRule::Higher);
    if (cell.last_row_of_group)
        sides[kBottom].offer(side_of(group_set, kBottom, span_width, BorderOrigin::RowGroup), TieRule::Higher);
    if (const std::optional<RenderedRow>& facing = below ? below : joined_below)
        offer_facing(kBottom, *facing, TieRule::Higher);
    else
        sides[kBottom].offer(table_side(kBottom), TieRule::Never);

    // The further rendered rows a cell spanning rows covers, in order.
    const std::uint64_t span_end = std::min<std::uint64_t>(row + row_span, rendered);
    auto for_each_spanned_row = [&](auto&& visit) {
        for (std::uint64_t r = std::uint64_t{row} + 1; r < span_end; ++r) {
            const std::optional<RenderedRow> spanned = grid.row(r);
            if (spanned && !spanned->row->empty()) visit(*spanned);
        }
    };

    // Right.
    if (reaches_last) {
        sides[kRight].offer(side_of(row_set, kRight, span_width, BorderOrigin::Row), TieRule::Never);
        for_each_spanned_row([&](const RenderedRow& spanned) {
            const std::optional<CoveringCell> last = grid.covering(spanned, grid.columns - 1);
            if (!last) return;
            const Pt w = last->columns.width;
            sides[kRight].offer(side_of(row_borders(*last->cell), kRight, w, BorderOrigin::Row), TieRule::SameOrHigher);
            sides[kRight].offer(side_of(group_borders(*last->cell), kRight, w, BorderOrigin::RowGroup),
                                TieRule::SameOrHigher);
        });
        sides[kRight].offer(side_of(group_set, kRight, span_width, BorderOrigin::RowGroup), TieRule::Never);
    }
    if (end > 0) offer_last_column_right(sides[kRight], *table.data, end - 1, grid.column(end - 1));
    if (!reaches_last) {
        const std::optional<RenderedRow> same = grid.row(row);
        const std::optional<CoveringCell> next = same ? grid.covering(*same, end) : std::nullopt;
        offer_next_column_left(sides[kRight], *table.data, next ? next->cell : nullptr,
                               next ? next->columns.width : Pt{}, end, grid.column(end));
    } else {
        sides[kRight].offer(table_side(kRight), TieRule::Never);
    }

    // Left, for the first column only.
    if (column == 0) {
        const Pt first_column = grid.column(0);
        sides[kLeft].offer(side_of(row_set, kLeft, span_width, BorderOrigin::Row), TieRule::Never);
        for_each_spanned_row([&](const RenderedRow& spanned) {
            const TableCell& first = spanned.row->front();
            sides[kLeft].offer(side_of(row_borders(first), kLeft, first_column, BorderOrigin::Row), TieRule::SameOrHigher);
            sides[kLeft].offer(side_of(group_borders(first), kLeft, first_column, BorderOrigin::RowGroup),
                               TieRule::SameOrHigher);
        });
        sides[kLeft].offer(side_of(group_set, kLeft, span_width, BorderOrigin::RowGroup), TieRule::Never);
        if (const GroupBorderSpec* spec = grid.group_border(0); spec != nullptr && spec->starts_group)
            sides[kLeft].offer(side_of(spec_borders(spec->border), kLeft, first_column, BorderOrigin::ColumnGroup),
                               TieRule::Never);
        if (const BoxBorderSpec* spec = grid.column_border(0))
            sides[kLeft].offer(side_of(spec_borders(*spec), kLeft, first_column, BorderOrigin::Column), TieRule::Higher);
        sides[kLeft].offer(table_side(kLeft), TieRule::Never);
    }

    CollapsedCellBorders out;
    for (std::size_t s = 0; s < 4; ++s) {
        out.styles[s] = report_style(sides[s].winner().style);
        out.widths[s] = sides[s].winner().width;
        out.colors[s] = sides[s].winner().color;
    }
    if (row != 0) {
        const std::optional<RenderedRow> above = grid.row(row - 1);
        if (!above || !is_collapsed_row(*above->row)) out.widths[kTop] = Pt{};
    }
    if (column != 0) out.widths[kLeft] = Pt{};
    return out;
}

namespace {

// The neighbours' border widths of a position, each neighbour's borders taken from geometry.
template <class Geometry>
NeighbourBorderWidths neighbour_border_widths(const TableFlowable& table, std::uint32_t row, std::uint32_t column,
                                              std::uint32_t span, std::span<const Pt> column_widths,
                                              std::uint32_t column_count, Geometry&& geometry) {
    NeighbourBorderWidths out;
    const TableShape& shape = table.data->shape();
    const std::optional<RenderedRow> same = rendered_row(table, row);
    if (column != 0 && same) {
        if (const auto left = cell_covering_column(shape, *same, column - 1, column_widths, column_count))
            out.left_right = geometry(row, left->columns, *left->cell).widths[kRight];
    }
    if (row != 0) {
        const std::optional<RenderedRow> above = rendered_row(table, row - 1);
        if (above) {
            const std::uint32_t columns = std::max<std::uint32_t>(column_count, 1);
            const std::uint32_t end = std::min(saturating_add(column, span), columns);
            std::optional<CellColumns> previous;
            for (std::uint32_t k = column; k < end; ++k) {
                const auto upper = cell_covering_column(shape, *above, k, column_widths, column_count);
                if (!upper) continue;
                if (previous && previous->start == upper->columns.start && previous->span == upper->columns.span)
                    continue;
                previous = upper->columns;
                const Pt bottom = geometry(row - 1, upper->columns, *upper->cell).widths[kBottom];
                out.above_bottom = canvas::pt_max(out.above_bottom, bottom);
            }
        }
    }
    return out;
}

EdgeInsets edge_borders(const TableFlowable& table, std::uint32_t row, std::uint32_t column,
                        const NeighbourBorderWidths& neighbours, const std::array<Pt, 4>& widths) {
    const Pt top = row == 0 ? widths[kTop] : neighbours.above_bottom;
    const Pt left = column == 0 ? widths[kLeft] : neighbours.left_right;
    if (table.separate_borders || table.fixed_layout) return EdgeInsets{top, Pt{}, Pt{}, left};
    return EdgeInsets{half_width(top), half_width(widths[kRight]), half_width(widths[kBottom]), half_width(left)};
}

// table_cell_geometry for a cell placed at columns.
auto direct_geometry(const TableFlowable& table, std::span<const Pt> column_widths, std::uint32_t column_count) {
    return [&table, column_widths, column_count](std::uint32_t row, const CellColumns& columns, const TableCell& cell) {
        return table_cell_geometry(table, row, columns.start, columns.span, column_widths, column_count, cell);
    };
}

}  // namespace

NeighbourBorderWidths table_cell_geometry_at(const TableFlowable& table, std::uint32_t row, std::uint32_t column,
                                             std::uint32_t span, std::span<const Pt> column_widths,
                                             std::uint32_t column_count) {
    return neighbour_border_widths(table, row, column, span, column_widths, column_count,
                                   direct_geometry(table, column_widths, column_count));
}

EdgeInsets resolve_cell_edge_borders(const TableFlowable& table, std::uint32_t row, std::uint32_t column,
                                     std::uint32_t span, std::span<const Pt> column_widths, std::uint32_t column_count,
                                     const std::array<Pt, 4>& widths) {
    return edge_borders(table, row, column,
                        table_cell_geometry_at(table, row, column, span, column_widths, column_count), widths);
}

namespace {

// The outer widths from the cells of the rendered rows (collapsed rows and placeholders left
// out). Only the top and bottom sides when vertical_only: then only the first row and the
// rows with no successor are visited.
template <class Geometry>
EdgeInsets outer_border_widths(const TableFlowable& table, std::span<const Pt> column_widths,
                               std::uint32_t column_count, bool vertical_only, Geometry&& geometry) {
    EdgeInsets out{};
    if (table.separate_borders) return out;
    const std::uint32_t columns = std::max<std::uint32_t>(column_count, 1);
    const std::uint32_t total = rendered_row_count(table);
    auto visit_row = [&](std::uint32_t r) {
        const std::optional<RenderedRow> found = rendered_row(table, r);
        if (!found || found->row->empty() || is_collapsed_row(*found->row)) return;
        const bool last = !rendered_row(table, r + 1).has_value();
        if (vertical_only && r != 0 && !last) return;
        std::uint32_t c = 0;
        for (const TableCell& cell : *found->row) {
            const CellColumns placed = place_cell_columns(c, cell, column_widths, column_count);
            c = placed.end;
            if (cell.placeholder) continue;
            // A cell on no outer side adds nothing.
            if (r != 0 && !last && placed.start != 0 && placed.end < columns) continue;
            const CollapsedCellBorders borders = geometry(r, placed, cell);
            if (r == 0) out.top = canvas::pt_max(out.top, borders.widths[kTop]);
            if (last) out.bottom = canvas::pt_max(out.bottom, borders.widths[kBottom]);
            if (placed.start == 0) out.left = canvas::pt_max(out.left, borders.widths[kLeft]);
            if (placed.end >= columns) out.right = canvas::pt_max(out.right, borders.widths[kRight]);
        }
    };
    if (!vertical_only) {
        for (std::uint32_t r = 0; r < total; ++r) visit_row(r);
        return out;
    }
    // A row without a successor ends a section's mapped rows or the fragment.
    const TableData& data = *table.data;
    const std::uint32_t h = rendered_header_count(table);
    const std::uint32_t body_length = table.body_range.length();
    const RowRange body = clamped_range(data, table.body_range);
    const RowRange footer = clamped_range(data, table.footer_range);
    std::vector<std::int64_t> candidates{0,
                                         std::int64_t{h} - 1,
                                         std::int64_t{h} + body.length() - 1,
                                         std::int64_t{h} + body_length - 1,
                                         std::int64_t{h} + body_length + footer.length() - 1,
                                         std::int64_t{total} - 1};
    std::sort(candidates.begin(), candidates.end());
    candidates.erase(std::unique(candidates.begin(), candidates.end()), candidates.end());
    for (const std::int64_t r : candidates)
        if (r >= 0 && r < total) visit_row(static_cast<std::uint32_t>(r));
    return EdgeInsets{out.top, Pt{}, out.bottom, Pt{}};
}

}  // namespace

EdgeInsets table_outer_border_widths(const TableFlowable& table, std::span<const Pt> column_widths,
                                     std::uint32_t column_count) {
    return CollapsedBorderMemo(table, column_widths, column_count).outer();
}

namespace {

// Whether a border width resolves against its percentage base (the columns): em and rem
// lengths and absolute ones do not; sums are taken to.
bool resolves_against_columns(const CssLength& width) {
    using K = CssLength::Kind;
    switch (width.kind()) {
        case K::Percent:
        case K::Calc:
        case K::FontRelative:
        case K::Math: return true;
        default: return false;
    }
}

bool any_resolves_against_columns(const SideLengths& widths) {
    return std::any_of(widths.begin(), widths.end(), resolves_against_columns);
}

bool box_resolves_against_columns(const std::shared_ptr<const SideBorders>& borders) {
    return borders && any_resolves_against_columns(borders->widths);
}

// Any border a body cell's geometry reads resolves against the columns.
bool borders_resolve_against_columns(const TableFlowable& table) {
    const TableData& data = *table.data;
    if (any_resolves_against_columns(table.border_widths)) return true;
    for (const auto& spec : data.column_borders)
        if (spec && any_resolves_against_columns(spec->widths)) return true;
    for (const auto& spec : data.column_group_borders)
        if (spec && any_resolves_against_columns(spec->border.widths)) return true;
    for (const TableRow& row : data.body_rows)
        for (const TableCell& cell : row)
            if (any_resolves_against_columns(cell.border_widths) || box_resolves_against_columns(cell.row_borders) ||
                box_resolves_against_columns(cell.group_borders))
                return true;
    return false;
}

// The table's records kept for border signatures at once.
constexpr std::size_t kBodyCellBorderRecords = 4;

}  // namespace

BodyCellBorders::BodyCellBorders(const TableFlowable& table, std::uint32_t column_count)
    : signature(border_signature(table)), column_count(column_count) {
    if (borders_resolve_against_columns(table)) {
        width_dependent_ = true;
        return;
    }
    const TableFlowable probe = body_probe(table);
    const auto n = static_cast<std::uint32_t>(table.data->body_rows.size());
    std::vector<std::uint32_t> indices(n);
    for (std::uint32_t i = 0; i < n; ++i) indices[i] = i;
    struct RowCell {
        CellColumns columns;
        CollapsedCellBorders borders;
    };
    // No border resolves against the columns, so none are needed to place and resolve them.
    const std::span<const Pt> no_widths;
    const std::vector<std::vector<RowCell>> rows = parallel_map_from(
        kParallelRowLayoutThreshold, std::span<const std::uint32_t>(indices), [&](std::uint32_t, std::uint32_t i) {
            std::vector<RowCell> out;
            const TableRow& row = table.data->body_rows[i];
            out.reserve(row.size());
            std::uint32_t c = 0;
            for (const TableCell& cell : row) {
                const CellColumns placed = place_cell_columns(c, cell, no_widths, column_count);
                c = placed.end;
                out.push_back(RowCell{placed, table_cell_geometry(probe, i, placed.start, placed.span, no_widths,
                                                                  column_count, cell)});
            }
            return out;
        });
    // The neighbours of a cell read the borders of cells of its own row and the one above: those
    // of the cells as placed here, and how far down their rows those cells reach.
    std::uint64_t reach = 0;
    auto recorded = [&](std::uint32_t r, const CellColumns& columns, const TableCell& cell) {
        reach = std::max(reach, std::uint64_t{r} + std::max<std::uint32_t>(cell.rowspan, 1));
        const TableRow& body_row = table.data->body_rows[r];
        const auto index = static_cast<std::size_t>(&cell - body_row.data());
        const RowCell& made = rows[r][index];
        if (made.columns.start == columns.start && made.columns.span == columns.span) return made.borders;
        return table_cell_geometry(probe, r, columns.start, columns.span, no_widths, column_count, cell);
    };
    row_starts_.reserve(std::size_t{n} + 1);
    row_starts_.push_back(0);
    for (std::uint32_t i = 0; i < n; ++i) {
        // Equal values mostly repeat those of the cell to the left or of the one above.
        const std::size_t above = row_starts_.size() >= 2 ? row_starts_[row_starts_.size() - 2] : cells_.size();
        const std::size_t above_end = cells_.size();
        auto shared = [&](auto& distinct, auto which_of, std::size_t k, const auto& value) {
            auto same_at = [&](std::size_t at) { return at < cells_.size() && distinct[which_of(cells_[at])] == value; };
            if (k > 0 && same_at(cells_.size() - 1)) return which_of(cells_.back());
            if (above + k < above_end && same_at(above + k)) return which_of(cells_[above + k]);
            distinct.push_back(value);
            return static_cast<std::uint32_t>(distinct.size() - 1);
        };
        const std::vector<RowCell>& row = rows[i];
        for (std::size_t k = 0; k < row.size(); ++k) {
            const CellColumns& columns = row[k].columns;
            reach = 0;
            const NeighbourBorderWidths neighbours =
                neighbour_border_widths(probe, i, columns.start, columns.span, no_widths, column_count, recorded);
            Placed placed{columns.start, columns.span, 0, 0, reach};
            placed.borders = shared(distinct_, [](const Placed& p) { return p.borders; }, k, row[k].borders);
            placed.neighbours = shared(distinct_neighbours_, [](const Placed& p) { return p.neighbours; }, k, neighbours);
            cells_.push_back(placed);
        }
        row_starts_.push_back(cells_.size());
    }
}

const BodyCellBorders::Placed* BodyCellBorders::placed_at(std::uint64_t i, std::uint32_t column,
                                                          std::uint32_t span) const {
    if (i + 1 >= row_starts_.size()) return nullptr;
    const auto first = cells_.begin() + static_cast<std::ptrdiff_t>(row_starts_[i]);
    const auto last = cells_.begin() + static_cast<std::ptrdiff_t>(row_starts_[i + 1]);
    // A row's cells start at increasing columns.
    const auto at = std::lower_bound(first, last, column, [](const Placed& p, std::uint32_t c) { return p.column < c; });
    return at != last && at->column == column && at->span == span ? &*at : nullptr;
}

const NeighbourBorderWidths* BodyCellBorders::find_neighbours(const TableFlowable& fragment, const RenderedRow& row,
                                                              std::uint32_t column, std::uint32_t span) const {
    if (width_dependent_ || row.section != RowSection::Body) return nullptr;
    const std::uint64_t i = row.index;
    // The row above is read too: it must not be the fragment's first.
    if (i <= std::uint64_t{fragment.body_range.start} + 1) return nullptr;
    const Placed* placed = placed_at(i, column, span);
    if (placed == nullptr || placed->neighbours_reach >= fragment.body_range.end ||
        placed->neighbours_reach + 1 >= row_starts_.size())
        return nullptr;
    return &distinct_neighbours_[placed->neighbours];
}

const CollapsedCellBorders* BodyCellBorders::find(const TableFlowable& fragment, const RenderedRow& row,
                                                  std::size_t index, std::uint32_t column, std::uint32_t span) const {
    if (width_dependent_ || row.section != RowSection::Body) return nullptr;
    const std::uint64_t i = row.index;
    if (i + 1 >= row_starts_.size()) return nullptr;
    const std::size_t at = row_starts_[i] + index;
    if (at >= row_starts_[i + 1]) return nullptr;
    // The rows the cell's borders read, from the one above to the one below its last, are
    // rendered in the fragment as they are among all the body rows.
    const std::uint64_t rows_spanned = std::max<std::uint32_t>((*row.row)[index].rowspan, 1);
    const std::uint64_t below = i + rows_spanned;
    if (i <= fragment.body_range.start || below >= fragment.body_range.end || below + 1 >= row_starts_.size())
        return nullptr;
    const Placed& placed = cells_[at];
    if (placed.column != column || placed.span != span) return nullptr;
    return &distinct_[placed.borders];
}

std::shared_ptr<const BodyCellBorders> shared_body_cell_borders(const TableFlowable& table,
                                                                std::uint32_t column_count) {
    if (table.separate_borders) return nullptr;
    RowMetricsCache& cache = table.data->row_metrics_cache();
    const TableBorderSignature signature = border_signature(table);
    auto matches = [&](const std::shared_ptr<const BodyCellBorders>& record) {
        return record->signature == signature && record->column_count == column_count;
    };
    auto usable = [](std::shared_ptr<const BodyCellBorders> record) {
        return record->width_dependent() ? nullptr : record;
    };
    {
        std::lock_guard lock(cache.lock);
        for (const auto& record : cache.cell_borders)
            if (matches(record)) return usable(record);
    }
    // Made without the lock; two threads may both make it, the later insert wins.
    auto record = std::make_shared<const BodyCellBorders>(table, column_count);
    std::lock_guard lock(cache.lock);
    std::erase_if(cache.cell_borders, matches);
    if (cache.cell_borders.size() >= kBodyCellBorderRecords) cache.cell_borders.erase(cache.cell_borders.begin());
    cache.cell_borders.push_back(record);
    return usable(std::move(record));
}

CollapsedBorderMemo::CollapsedBorderMemo(const TableFlowable& table, std::span<const Pt> column_widths,
                                         std::uint32_t column_count)
    : table_(table),
      widths_(column_widths),
      count_(column_count),
      table_record_(shared_body_cell_borders(table, column_count)),
      rows_(rendered_row_count(table)) {}

void CollapsedBorderMemo::fill_every_row() {
    std::vector<std::uint32_t> indices(rows_.size());
    for (std::uint32_t r = 0; r < indices.size(); ++r) indices[r] = r;
    rows_ = parallel_map_from(
        kParallelRowLayoutThreshold, std::span<const std::uint32_t>(indices), [this](std::uint32_t, std::uint32_t r) {
            std::vector<std::optional<Entry>> slots;
            const std::optional<RenderedRow> found = rendered_row(table_, r);
            if (!found) return slots;
            std::vector<CellColumns> placements;
            placements.reserve(found->row->size());
            bool recorded = table_record_ != nullptr;
            std::uint32_t c = 0;
            for (const TableCell& cell : *found->row) {
                const CellColumns placed = place_cell_columns(c, cell, widths_, count_);
                c = placed.end;
                recorded = recorded &&
                           table_record_->find(table_, *found, placements.size(), placed.start, placed.span) != nullptr;
                placements.push_back(placed);
            }
            if (recorded) return slots;
            slots.reserve(placements.size());
            for (std::size_t k = 0; k < placements.size(); ++k) {
                const CellColumns& placed = placements[k];
                slots.push_back(Entry{placed.start, placed.span,
                                      table_cell_geometry(table_, r, placed.start, placed.span, widths_, count_,
                                                          (*found->row)[k])});
            }
            return slots;
        });
    filled_ = true;
}

CollapsedCellBorders CollapsedBorderMemo::cell(std::uint32_t row, std::uint32_t column, std::uint32_t span,
                                               const TableCell& cell) {
    const std::optional<RenderedRow> found = row < rows_.size() ? rendered_row(table_, row) : std::nullopt;
    const std::less<const TableCell*> before;
    if (!found || before(&cell, found->row->data()) || !before(&cell, found->row->data() + found->row->size()))
        return table_cell_geometry(table_, row, column, span, widths_, count_, cell);
    const auto index = static_cast<std::size_t>(&cell - found->row->data());
    if (table_record_ != nullptr) {
        if (const CollapsedCellBorders* recorded = table_record_->find(table_, *found, index, column, span))
            return *recorded;
    }
    std::vector<std::optional<Entry>>& slots = rows_[row];
    if (filled_) {
        // Read only: a question at other columns is answered without being remembered.
        if (index < slots.size()) {
            const std::optional<Entry>& slot = slots[index];
            if (slot && slot->column == column && slot->span == span) return slot->borders;
        }
        return table_cell_geometry(table_, row, column, span, widths_, count_, cell);
    }
    if (slots.empty()) slots.resize(found->row->size());
    std::optional<Entry>& slot = slots[index];
    if (!slot || slot->column != column || slot->span != span)
        slot = Entry{column, span, table_cell_geometry(table_, row, column, span, widths_, count_, cell)};
    return slot->borders;
}

auto CollapsedBorderMemo::memoised() {
    return [this](std::uint32_t row, const CellColumns& columns, const TableCell& cell) {
        return this->cell(row, columns.start, columns.span, cell);
    };
}

NeighbourBorderWidths CollapsedBorderMemo::neighbours(std::uint32_t row, std::uint32_t column, std::uint32_t span) {
    if (table_record_ != nullptr && row < rows_.size()) {
        if (const std::optional<RenderedRow> found = rendered_row(table_, row)) {
            if (const NeighbourBorderWidths* recorded = table_record_->find_neighbours(table_, *found, column, span))
                return *recorded;
        }
    }
    return neighbour_border_widths(table_, row, column, span, widths_, count_, memoised());
}

EdgeInsets CollapsedBorderMemo::edges(std::uint32_t row, std::uint32_t column, std::uint32_t span,
                                      const std::array<Pt, 4>& widths) {
    return edge_borders(table_, row, column, neighbours(row, column, span), widths);
}

EdgeInsets CollapsedBorderMemo::outer() { return outer_border_widths(table_, widths_, count_, false, memoised()); }

EdgeInsets CollapsedBorderMemo::outer_top_and_bottom() {
    return outer_border_widths(table_, widths_, count_, true, memoised());
}

Pt table_grid_extent(const TableFlowable& table, Pt table_width, std::uint32_t column_count) {
    if (table.separate_borders) return Pt{};
    const std::uint32_t n = std::max<std::uint32_t>(column_count, 1);
    const std::vector<Pt> equal = equal_column_widths(table_width, n);
    if (const std::optional<Pt> fast = fragment_grid_extent(table, equal, n)) return *fast;
    Pt extent{};
    const std::uint32_t total = rendered_row_count(table);
    for (std::uint32_t r = 0; r < total; ++r) extent = canvas::pt_max(extent, row_grid_right_border(table, r, equal, n));
    return extent;
}

Pt row_grid_right_border(const TableFlowable& table, std::uint32_t r, std::span<const Pt> column_widths,
                         std::uint32_t column_count, CollapsedBorderMemo* borders) {
    const std::optional<RenderedRow> found = rendered_row(table, r);
    if (!found) return Pt{};
    const std::uint32_t columns = std::max<std::uint32_t>(column_count, 1);
    Pt widest{};
    std::uint32_t c = 0;
    for (const TableCell& cell : *found->row) {
        const CellColumns placed = place_cell_columns(c, cell, column_widths, column_count);
        c = placed.end;
        if (placed.end < columns) continue;
        const CollapsedCellBorders own =
            borders != nullptr
                ? borders->cell(r, placed.start, placed.span, cell)
                : table_cell_geometry(table, r, placed.start, placed.span, column_widths, column_count, cell);
        widest = canvas::pt_max(widest, own.widths[kRight]);
    }
    return widest;
}

Pt last_row_bottom_border_width(const TableFlowable& table, std::span<const Pt> column_widths,
                                std::uint32_t column_count) {
    for (std::uint32_t r = rendered_row_count(table); r-- > 0;) {
        const std::optional<RenderedRow> found = rendered_row(table, r);
        if (!found) continue;
        if (found->row->empty()) return Pt{};
        if (is_collapsed_row(*found->row)) continue;
        Pt widest{};
        std::uint32_t c = 0;
        for (const TableCell& cell : *found->row) {
            const CellColumns placed = place_cell_columns(c, cell, column_widths, column_count);
            c = placed.end;
            widest = canvas::pt_max(widest, table_cell_geometry(table, r, placed.start, placed.span, column_widths,
                                                                column_count, cell)
                                                .widths[kBottom]);
        }
        return widest;
    }
    return Pt{};
}

OuterSideWidths collapsed_outer_sides(const TableFlowable& table, Pt available_width, std::uint32_t column_count) {
    if (table.separate_borders || table.fixed_layout) return {};
    const std::uint32_t n = std::max<std::uint32_t>(column_count, 1);
    const std::vector<Pt> trial = equal_column_widths(available_width, n);
    if (const std::optional<OuterSideWidths> fast = fragment_outer_side_widths(table, trial, n)) return *fast;
    const EdgeInsets all = table_outer_border_widths(table, trial, n);
    return OuterSideWidths{all.left, all.right};
}

Pt width_inside_outer_borders(Pt available_width, const OuterSideWidths& outer) {
    return pt_nonneg(canvas::pt_sub(canvas::pt_sub(available_width, half_width(outer.right)), half_width(outer.left)));
}

Pt table_width_for_columns(const TableFlowable& table, Pt available_width, std::uint32_t column_count) {
    if (table.separate_borders || table.fixed_layout)
        return pt_nonneg(canvas::pt_sub(available_width, table_grid_extent(table, available_width, column_count)));
    return width_inside_outer_borders(available_width, collapsed_outer_sides(table, available_width, column_count));
}

Pt collapsed_edge_allowance(const TableFlowable& table, std::span<const Pt> column_widths,
                            std::uint32_t column_count, CollapsedBorderMemo* borders) {
    if (table.separate_borders) return Pt{};
    if (table.fixed_layout) return last_row_bottom_border_width(table, column_widths, column_count);
    const EdgeInsets outer = borders != nullptr ? borders->outer_top_and_bottom()
                                                : outer_border_widths(table, column_widths, column_count, true,
                                                                      direct_geometry(table, column_widths, column_count));
    return canvas::pt_add(half_width(outer.top), half_width(outer.bottom));
}

std::vector<Pt> collapsed_row_border_room(const TableData& data, std::span<const TableCell> row,
                                          std::span<const Pt> column_widths, std::uint32_t column_count,
                                          const OuterSideWidths& outer) {
    const std::uint32_t columns = std::max<std::uint32_t>(column_count, 1);
    std::vector<Pt> room;
    room.reserve(row.size());
    Pt left_inner;  // the right border of the cell before, resolved
    std::uint32_t c = 0;
    for (std::size_t i = 0; i < row.size() && c < columns; ++i) {
        const TableCell& cell = row[i];
        const CellColumns placed = place_cell_columns(c, cell, column_widths, column_count);
        c = placed.end;
        const BorderSet own = own_borders(cell);
        auto own_width = [&](std::size_t side) { return side_of(own, side, placed.width, BorderOrigin::Cell).width; };
        const Pt left = placed.start == 0 ? edge_half(own_width(kLeft), outer.left) : half_width(left_inner);
        if (placed.end >= columns) {
            room.push_back(canvas::pt_add(left, edge_half(own_width(kRight), outer.right)));
            break;
        }
        // Ties between the borders pick a style, never a width.
        SideResolver right(side_of(own, kRight, placed.width, BorderOrigin::Cell), false);
        offer_last_column_right(right, data, placed.end - 1,
                                column_width_at(column_widths, column_count, placed.end - 1));
        const TableCell* next = i + 1 < row.size() ? &row[i + 1] : nullptr;
        const Pt next_width = next ? place_cell_columns(placed.end, *next, column_widths, column_count).width : Pt{};
        offer_next_column_left(right, data, next, next_width, placed.end,
                               column_width_at(column_widths, column_count, placed.end));
        left_inner = right.winner().width;
        room.push_back(canvas::pt_add(left, half_width(left_inner)));
    }
    return room;
}

}  // namespace qm::layout
