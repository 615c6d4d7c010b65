#include "layout/grid/grid_placement.h"

#include <algorithm>
#include <cfloat>

#include "css/value_length.h"
#include "layout/flex/grid_track_record.h"

namespace qm::layout {
namespace {

using css::CssLength;
using css::GridTrackSize;
using css::TrackBreadth;
using style::ComputedStyle;
using style::GridLine;
using LineKind = GridLine::Kind;

std::uint32_t clamp_line(std::int64_t line) { return static_cast<std::uint32_t>(std::clamp<std::int64_t>(line, 0, kMaxGridLines)); }
std::uint32_t clamp_span(std::int64_t span) { return static_cast<std::uint32_t>(std::clamp<std::int64_t>(span, 1, kMaxGridLines)); }

std::uint32_t saturating_u32(std::uint64_t v) { return static_cast<std::uint32_t>(std::min<std::uint64_t>(v, UINT32_MAX)); }

const std::vector<std::uint32_t>* lines_named(const NamedGridLines& names, const std::string& name) {
    const auto it = names.find(name);
    return it == names.end() ? nullptr : &it->second;
}

// The count of a span side, 0 counting as 1.
std::int64_t span_count(const GridLine& side) { return std::max<std::int64_t>(side.number, 1); }

// The span that a span side gives from a resolved line: the count, or for a named span the
// distance to the c-th line of that name beyond `line` (before it when `backwards`).
std::uint32_t span_from_side(const GridLine& side, std::uint32_t line, const NamedGridLines& names, bool backwards) {
    if (side.kind == LineKind::Span) return clamp_span(span_count(side));
    if (side.kind != LineKind::NamedSpan) return 1;
    const std::int64_t count = span_count(side);
    if (const auto* lines = lines_named(names, side.name)) {
        std::int64_t seen = 0;
        if (backwards) {
            for (auto it = lines->rbegin(); it != lines->rend(); ++it)
                if (*it < line && ++seen == count) return clamp_span(static_cast<std::int64_t>(line) - *it);
        } else {
            for (const std::uint32_t l : *lines)
                if (l > line && ++seen == count) return clamp_span(static_cast<std::int64_t>(l) - line);
        }
    }
    return clamp_span(count);
}

// The span of an automatically placed axis, read from its sides.
std::uint32_t automatic_span(const GridLine& start, const GridLine& end) {
    if (start.kind == LineKind::Span) return clamp_span(span_count(start));
    if (end.kind == LineKind::Span) return clamp_span(span_count(end));
    if (start.kind == LineKind::NamedSpan) return clamp_span(span_count(start));
    if (end.kind == LineKind::NamedSpan) return clamp_span(span_count(end));
    return 1;
}

struct AreaBox {
    std::uint32_t first_row = UINT32_MAX, last_row = 0, first_column = UINT32_MAX, last_column = 0;
};

std::optional<AreaBox> area_box(const css::GridAreaRows& areas, const std::string& name) {
    AreaBox box;
    bool found = false;
    for (std::size_t r = 0; r < areas.size(); ++r) {
        for (std::size_t c = 0; c < areas[r].size(); ++c) {
            if (!areas[r][c] || *areas[r][c] != name) continue;
            found = true;
            box.first_row = std::min(box.first_row, saturating_u32(r));
            box.last_row = std::max(box.last_row, saturating_u32(r));
            box.first_column = std::min(box.first_column, saturating_u32(c));
            box.last_column = std::max(box.last_column, saturating_u32(c));
        }
    }
    if (!found) return std::nullopt;
    return box;
}

std::uint32_t template_count(const ComputedStyle& s, GridAxis axis) {
    const auto& tracks = axis == GridAxis::Columns ? s.grid_template_columns : s.grid_template_rows;
    return saturating_u32(tracks.value_or_default().size());
}

bool is_fixed_length(const TrackBreadth& b) { return b.kind == TrackBreadth::Kind::Length; }

}  // namespace

NamedGridLines build_named_grid_lines(const css::LineNameLists& line_names, const css::GridAreaRows& areas,
                                      GridAxis axis) {
    NamedGridLines out;
    for (std::size_t i = 0; i < line_names.size() && i <= kMaxGridLines; ++i) {
        for (const std::string& name : line_names[i]) {
            std::vector<std::uint32_t>& lines = out[name];
            if (lines.empty() || lines.back() != i) lines.push_back(static_cast<std::uint32_t>(i));
        }
    }
    std::vector<std::string> seen;
    for (const auto& row : areas) {
        for (const auto& cell : row) {
            if (!cell || std::find(seen.begin(), seen.end(), *cell) != seen.end()) continue;
            seen.push_back(*cell);
            const AreaBox box = *area_box(areas, *cell);
            const bool columns = axis == GridAxis::Columns;
            out[*cell + "-start"].push_back(columns ? box.first_column : box.first_row);
            out[*cell + "-end"].push_back(clamp_line(std::int64_t{columns ? box.last_column : box.last_row} + 1));
        }
    }
    return out;
}

std::optional<std::uint32_t> resolve_grid_line(const GridLine& side, std::uint32_t count, const NamedGridLines& names) {
    switch (side.kind) {
        case LineKind::Line: {
            const std::int64_t k = side.number;
            if (k > 0) return clamp_line(k - 1);
            if (k < 0) return clamp_line(std::max<std::int64_t>(std::int64_t{count} + 1 + k, 0));
            return std::nullopt;
        }
        case LineKind::Named: {
            const auto* lines = lines_named(names, side.name);
            if (!lines || lines->empty()) return std::nullopt;
            return clamp_line(lines->front());
        }
        case LineKind::NamedLine: {
            const auto* lines = lines_named(names, side.name);
            if (!lines) return std::nullopt;
            const std::int64_t k = side.number;
            const auto length = static_cast<std::int64_t>(lines->size());
            if (k > 0 && k <= length) return clamp_line((*lines)[static_cast<std::size_t>(k - 1)]);
            if (k < 0 && -k <= length) return clamp_line((*lines)[static_cast<std::size_t>(length + k)]);
            return std::nullopt;
        }
        default: return std::nullopt;
    }
}

std::optional<GridPlacement> resolve_grid_placement(const GridLine& start, const GridLine& end, std::uint32_t count,
                                                    const NamedGridLines& names) {
    const std::optional<std::uint32_t> s = resolve_grid_line(start, count, names);
    const std::optional<std::uint32_t> e = resolve_grid_line(end, count, names);
    if (s && e) {
        if (*s == *e) return GridPlacement{*s, 1};
        return GridPlacement{std::min(*s, *e), clamp_span(std::int64_t{std::max(*s, *e)} - std::min(*s, *e))};
    }
    if (s) return GridPlacement{*s, span_from_side(end, *s, names, false)};
    if (e) {
        const std::uint32_t span = span_from_side(start, *e, names, true);
        return GridPlacement{span > *e ? 0 : *e - span, span};
    }
    return std::nullopt;
}

void OccupiedSlots::insert(std::uint64_t slot) {
    if (slot >= kMaxGridCells) return;
    if (slot >= cells_.size()) cells_.resize(static_cast<std::size_t>(slot) + 1, false);
    cells_[slot] = true;
    end_ = std::max(end_, slot + 1);
}

std::optional<GridPlacement> item_axis_placement(const ComputedStyle& container, const ComputedStyle& item,
                                                 const NamedGridLines& names, GridAxis axis, std::uint32_t count) {
    const bool columns = axis == GridAxis::Columns;
    const std::string& area = item.grid_area.value_or_default();
    if (!area.empty()) {
        if (const auto box = area_box(container.grid_template_areas.value_or_default(), area)) {
            const std::uint32_t first = columns ? box->first_column : box->first_row;
            const std::uint32_t last = columns ? box->last_column : box->last_row;
            return GridPlacement{clamp_line(first), clamp_span(std::int64_t{last} - first + 1)};
        }
        GridLine start_line{LineKind::Named, 0, area + "-start"};
        GridLine end_line{LineKind::Named, 0, area + "-end"};
        if (auto placed = resolve_grid_placement(start_line, end_line, count, names)) return placed;
        return GridPlacement{clamp_line(template_count(container, axis)), 1};
    }
    const GridLine& start = columns ? item.grid_column_start_line : item.grid_row_start_line;
    const GridLine& end = columns ? item.grid_column_end_line : item.grid_row_end_line;
    return resolve_grid_placement(start, end, count, names);
}

GridPlacer::GridPlacer(const ComputedStyle& style, std::uint32_t column_count, std::uint32_t row_count,
                       std::uint32_t cell_limit)
    : container(style),
      max_cells(std::clamp<std::uint32_t>(cell_limit, 1, kMaxGridCells)),
      columns(std::clamp<std::uint32_t>(column_count, 1, std::min(kMaxGridLines, max_cells))),
      rows(std::clamp<std::uint32_t>(row_count, 1, max_cells / columns)),
      column_flow((style.grid_auto_flow & 1) != 0),
      dense((style.grid_auto_flow & 2) != 0),
      vertical(style.writing_mode != style::WritingMode::HorizontalTb),
      column_names(build_named_grid_lines(style.grid_column_line_names.value_or_default(),
                                          style.grid_template_areas.value_or_default(), GridAxis::Columns)),
      row_names(build_named_grid_lines(style.grid_row_line_names.value_or_default(),
                                       style.grid_template_areas.value_or_default(), GridAxis::Rows)) {}

namespace {

// The placement of an item on one axis against the explicit tracks or the grid's own, whichever
// is more; nothing when the item is placed automatically on it.
std::optional<GridPlacement> column_placement(const GridPlacer& grid, const ComputedStyle& item) {
    return item_axis_placement(grid.container, item, grid.column_names, GridAxis::Columns,
                               std::max(template_count(grid.container, GridAxis::Columns), grid.columns));
}

std::optional<GridPlacement> row_placement(const GridPlacer& grid, const ComputedStyle& item) {
    return item_axis_placement(grid.container, item, grid.row_names, GridAxis::Rows,
                               std::max(template_count(grid.container, GridAxis::Rows), grid.rows));
}

// The rows the grid may hold within its slots.
std::uint64_t max_row_count(const GridPlacer& grid) { return grid.max_cells / grid.columns; }

// What an item asks of auto-placement: its definite placements and the spans of both axes.
struct ItemRequest {
    std::optional<GridPlacement> column;
    std::optional<GridPlacement> row;
    std::uint32_t column_span = 1;
    std::uint32_t row_span = 1;

    bool definite() const { return column && row; }
};

struct CellPosition {
    std::uint64_t row = 0;
    std::uint64_t column = 0;
};

ItemRequest item_request(const GridPlacer& grid, const ComputedStyle* item) {
    ItemRequest request;
    if (item) {
        request.column = column_placement(grid, *item);
        request.row = row_placement(grid, *item);
        request.column_span = request.column ? request.column->span
                                             : automatic_span(item->grid_column_start_line, item->grid_column_end_line);
        request.row_span =
            request.row ? request.row->span : automatic_span(item->grid_row_start_line, item->grid_row_end_line);
    }
    // The columns are fixed: a definite start past them is clamped, and an automatic span on
    // the fixed axis is clamped to it so that a position always exists.
    if (request.column) request.column->start = std::min<std::uint32_t>(request.column->start, grid.columns - 1);
    request.column_span =
        std::min<std::uint32_t>(request.column_span, grid.columns - (request.column ? request.column->start : 0));
    if (!request.row && grid.column_flow) request.row_span = std::min(request.row_span, grid.rows);
    return request;
}

// Whether the item's cells from (row, column) on lie inside the grid's fixed axis and are free.
bool fits_at(const GridPlacer& grid, const ItemRequest& request, std::uint64_t row, std::uint64_t column) {
    const std::uint64_t c = grid.columns;
    const std::uint64_t max_rows = max_row_count(grid);
    if (!request.column && column + request.column_span > c) return false;
    if (grid.column_flow && !request.row && row + request.row_span > grid.rows) return false;
    for (std::uint64_t y = row; y < row + request.row_span && y < max_rows; ++y)
        for (std::uint64_t x = column; x < column + request.column_span; ++x)
            if (grid.occupied.contains(y * c + x)) return false;
    return true;
}

// Row flow: positions walk the rows; every row past the last taken cell is free, so the walk
// ends within one new row (a full definite row falls back to its first column).
CellPosition row_flow_position(const GridPlacer& grid, const ItemRequest& request) {
    const std::uint64_t c = grid.columns;
    const std::uint64_t last_row = grid.occupied.end() / c + 1;
    std::uint64_t at = grid.dense ? 0 : grid.cursor;
    if (!grid.dense && request.row && !request.column) at = request.row->start * c;
    const std::uint64_t step = request.column ? c : 1;
    std::uint64_t tries = 0;
    while (true) {
        CellPosition position{request.row ? request.row->start : at / c,
                              request.column ? request.column->start : at % c};
        if (fits_at(grid, request, position.row, position.column)) return position;
        if (request.row && ++tries >= c) return {position.row, 0};
        if (!request.row && position.row > last_row) return {position.row, request.column ? request.column->start : 0};
        at += step;
    }
}

// Column flow: positions walk down each column in turn, over the fixed rows; when no column has
// room the item goes below the taken cells.
CellPosition column_flow_position(const GridPlacer& grid, const ItemRequest& request) {
    const std::uint64_t c = grid.columns;
    const std::uint64_t rows = grid.rows;
    std::uint64_t at = grid.dense ? 0 : grid.cursor;
    const std::uint64_t step = request.row ? rows : 1;
    for (std::uint64_t tries = 0; tries <= rows * (c + 1); ++tries, at += step) {
        const CellPosition position{request.row ? request.row->start : at % rows,
                                    request.column ? request.column->start : at / rows};
        if (position.column >= c) break;
        if (fits_at(grid, request, position.row, position.column)) return position;
    }
    return {std::max<std::uint64_t>((grid.occupied.end() + c - 1) / c, request.row ? request.row->start : 0),
            request.column ? request.column->start : 0};
}

CellPosition find_position(const GridPlacer& grid, const ItemRequest& request) {
    if (request.definite()) return {request.row->start, request.column->start};
    return grid.column_flow ? column_flow_position(grid, request) : row_flow_position(grid, request);
}

// Where the next automatic search starts: past the item just placed and the taken cells after it.
std::uint32_t next_cursor(const GridPlacer& grid, const ItemRequest& request, CellPosition placed) {
    const std::uint64_t c = grid.columns;
    const std::uint64_t rows = grid.rows;
    const std::uint64_t limit = grid.column_flow ? rows * c : grid.occupied.end();
    const auto taken = [&](std::uint64_t at) {
        return grid.column_flow ? grid.occupied.contains((at % rows) * c + at / rows) : grid.occupied.contains(at);
    };
    std::uint64_t next = grid.cursor;
    if (grid.column_flow) next = std::max<std::uint64_t>(next, placed.column * rows + placed.row + 1);
    else if (!(request.row && !request.column)) next = std::max<std::uint64_t>(next, placed.row * c + placed.column + 1);
    while (next < limit && taken(next)) ++next;
    return saturating_u32(next);
}

}  // namespace

GridSlot GridPlacer::out_of_flow_slot(const ComputedStyle& item) const {
    const std::optional<GridPlacement> column = column_placement(*this, item);
    const std::optional<GridPlacement> row = row_placement(*this, item);
    if (!column || !row || column->start >= columns || row->start >= rows) return GridSlot{};
    return GridSlot{row->start * columns + column->start, 1, 1};
}

std::vector<GridSlot> GridPlacer::place_all(std::span<const ComputedStyle* const> items) {
    const auto step = [&](const ComputedStyle* item) {
        if (!item) return 2;
        const bool column = column_placement(*this, *item).has_value();
        const bool row = row_placement(*this, *item).has_value();
        if (column && row) return 0;
        return (column_flow ? column : row) ? 1 : 2;
    };
    std::vector<std::pair<int, std::size_t>> visits;
    visits.reserve(items.size());
    for (std::size_t i = 0; i < items.size(); ++i) visits.emplace_back(step(items[i]), i);
    std::stable_sort(visits.begin(), visits.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<GridSlot> slots(items.size());
    for (const auto& visit : visits) slots[visit.second] = place(items[visit.second]);
    return slots;
}

GridSlot GridPlacer::place(const ComputedStyle* item) {
    ItemRequest request = item_request(*this, item);
    CellPosition at = find_position(*this, request);
    // At most max_cells slots: items clamped into the last allowed row.
    const std::uint64_t max_rows = max_row_count(*this);
    at.row = std::min(at.row, max_rows - 1);
    request.row_span = static_cast<std::uint32_t>(std::min<std::uint64_t>(request.row_span, max_rows - at.row));

    const std::uint64_t c = columns;
    for (std::uint64_t y = at.row; y < at.row + request.row_span; ++y)
        for (std::uint64_t x = at.column; x < at.column + request.column_span; ++x) occupied.insert(y * c + x);

    if (!request.definite()) cursor = next_cursor(*this, request, at);
    if (vertical) return GridSlot{saturating_u32(at.column * rows + at.row), request.row_span, request.column_span};
    return GridSlot{saturating_u32(at.row * c + at.column), request.column_span, request.row_span};
}

std::optional<canvas::Pt> grid_span_extent(const ComputedStyle& container, const std::vector<GridTrackSize>& tracks,
                                           const std::vector<GridTrackSize>& pattern, const CssLength& gap,
                                           std::uint32_t first, std::uint32_t span) {
    if (span <= 1) return canvas::Pt{};
    if (css::length_has_percentage(gap)) return std::nullopt;
    const canvas::Pt font{container.font_size};
    const canvas::Pt root{container.root_font_size};
    const auto resolved = [&](const CssLength& length) {
        return canvas::pt_max(css::resolve_length_to_pt(length, canvas::Pt{}, font, root), canvas::Pt{});
    };
    canvas::Pt extent = canvas::pt_mul_int(resolved(gap), std::int64_t{span} - 1);
    for (std::uint64_t t = std::uint64_t{first} + 1; t < std::uint64_t{first} + span; ++t) {
        const GridTrackSize* track = nullptr;
        if (t < tracks.size()) track = &tracks[t];
        else if (!pattern.empty()) track = &pattern[(t - tracks.size()) % pattern.size()];
        if (!track) return std::nullopt;
        const auto length = length_pair_second(GridTrackRecord::from(*track));
        if (!length || css::length_has_percentage(*length)) return std::nullopt;
        extent = canvas::pt_add(extent, resolved(*length));
    }
    return extent;
}

namespace {

bool has_flex_factor(const GridTrackSize& t) {
    return t.max.kind == TrackBreadth::Kind::Flex && t.max.fr > 0.0f && t.max.fr <= FLT_MAX;
}

}  // namespace

bool grid_tracks_flexible(const std::vector<GridTrackSize>& tracks) {
    return std::any_of(tracks.begin(), tracks.end(), has_flex_factor);
}

ColumnFlexSizing grid_track_flex_basis(const std::vector<GridTrackSize>& tracks, std::uint32_t column,
                                       const std::optional<CssLength>& own_basis,
                                       const std::optional<CssLength>& fallback, bool tracks_flexible) {
    if (column >= tracks.size()) return {0.0f, fallback ? fallback : own_basis};
    const GridTrackSize& t = tracks[column];
    using BK = TrackBreadth::Kind;
    if (has_flex_factor(t)) {
        std::optional<CssLength> basis = own_basis;
        if (!basis && is_fixed_length(t.min)) basis = t.min.length;
        return {t.max.fr, basis};
    }
    if (is_fixed_length(t.max)) return {0.0f, t.max.length};
    if (t.min.kind == BK::MaxContent && t.max.kind == BK::MaxContent)
        return {0.0f, CssLength::keyword(CssLength::Kind::MaxContent)};
    if (t.min.kind == BK::MinContent && t.max.kind == BK::MinContent)
        return {0.0f, CssLength::keyword(CssLength::Kind::MinContent)};
    // Auto tracks share the free space only where no flexible track takes it all (CSS Grid,
    // "Stretch auto tracks" comes after the flexible tracks are expanded).
    if (t.min.kind == BK::Auto && t.max.kind == BK::Auto)
        return {tracks_flexible ? 0.0f : 1.0f, own_basis};
    return {0.0f, own_basis};
}

}  // namespace qm::layout
