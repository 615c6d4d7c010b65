#pragma once
// The grid model of the flex and grid container builder: line placements resolved against
// named lines, CSS auto-placement of items into the slots of a grid (CSS Grid Layout 1 §8.5),
// the extra extent of items spanning several tracks and the flex sizing of a column.
//
// Author values never size an allocation: line indexes, spans and slots are held to the limits
// of grid_limits.h, and every placement search is bounded.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "canvas/pt.h"
#include "css/value_types.h"
#include "layout/grid/grid_limits.h"
#include "style/computed_style.h"

namespace qm::layout {

enum class GridAxis : std::uint8_t { Columns = 0, Rows = 1 };

struct GridPlacement {
    std::uint32_t start = 0;  // line index, 0 is the first line
    std::uint32_t span = 1;
    friend bool operator==(const GridPlacement&, const GridPlacement&) = default;
};

// Where auto-placement put an item: its first cell (row * columns + column) and its spans.
struct GridSlot {
    std::uint32_t slot = 0;
    std::uint32_t column_span = 1;
    std::uint32_t row_span = 1;
    friend bool operator==(const GridSlot&, const GridSlot&) = default;
};

// Line name to line indexes, in insertion order.
using NamedGridLines = std::unordered_map<std::string, std::vector<std::uint32_t>>;

// The names given to each line, then the implicit "<area>-start" / "<area>-end" lines of the
// areas of the template on this axis.
[[nodiscard]] NamedGridLines build_named_grid_lines(const css::LineNameLists& line_names,
                                                    const css::GridAreaRows& areas, GridAxis axis);

// One side against `count` explicit tracks: a line index, or nothing for auto, spans and names
// that match nothing.
[[nodiscard]] std::optional<std::uint32_t> resolve_grid_line(const style::GridLine& side, std::uint32_t count,
                                                             const NamedGridLines& names);
// Both sides of an axis; nothing when neither resolves (the item is then placed automatically).
[[nodiscard]] std::optional<GridPlacement> resolve_grid_placement(const style::GridLine& start,
                                                                  const style::GridLine& end, std::uint32_t count,
                                                                  const NamedGridLines& names);

// The cells taken so far, as a bitmap over the slots of the grid.
class OccupiedSlots {
public:
    bool contains(std::uint64_t slot) const { return slot < cells_.size() && cells_[slot]; }
    void insert(std::uint64_t slot);
    // One past the largest slot taken; 0 when none is.
    std::uint64_t end() const { return end_; }

private:
    std::vector<bool> cells_;
    std::uint64_t end_ = 0;
};

// What one run of the container builder threads through every placement.
struct GridPlacer {
    // At most `max_cells` slots (clamped to [1, kMaxGridCells]): columns, then rows, are clamped
    // to fit, and an item placed past them lands in the last one.
    GridPlacer(const style::ComputedStyle& container, std::uint32_t columns, std::uint32_t rows,
               std::uint32_t max_cells = kMaxGridCells);

    const style::ComputedStyle& container;
    std::uint32_t max_cells;
    std::uint32_t columns;
    std::uint32_t rows;
    bool column_flow;
    bool dense;
    bool vertical;
    NamedGridLines column_names;
    NamedGridLines row_names;
    OccupiedSlots occupied;
    std::uint32_t cursor = 0;

    // Places an item (none: generated content, anonymous items), taking its cells.
    GridSlot place(const style::ComputedStyle* item);
    // Places items given in order-modified document order as CSS Grid §8.5 does: first those
    // placed on both axes, then those locked to a row (to a column in column flow), then the
    // rest; each group in the order given. One slot per item, in the order given.
    std::vector<GridSlot> place_all(std::span<const style::ComputedStyle* const> items);
    // Where an absolutely positioned child stands (CSS Grid §9): the cell its placement names on
    // both axes, otherwise the first one. It takes no cell, so it moves no other item.
    GridSlot out_of_flow_slot(const style::ComputedStyle& item) const;
};

// The column (or row) placement of an item that names an area, or that resolves its sides,
// against `count` explicit tracks; nothing when it is placed automatically on this axis.
[[nodiscard]] std::optional<GridPlacement> item_axis_placement(const style::ComputedStyle& container,
                                                               const style::ComputedStyle& item,
                                                               const NamedGridLines& names, GridAxis axis,
                                                               std::uint32_t count);

// The room beyond the first track of a span: the gaps and the spanned fixed-length tracks of
// `tracks`, continued past its end by the `pattern` cycled. Nothing when a gap or a track
// depends on a percentage, or a track has no fixed maximum length.
[[nodiscard]] std::optional<canvas::Pt> grid_span_extent(const style::ComputedStyle& container,
                                                         const std::vector<css::GridTrackSize>& tracks,
                                                         const std::vector<css::GridTrackSize>& pattern,
                                                         const css::CssLength& gap, std::uint32_t first,
                                                         std::uint32_t span);

struct ColumnFlexSizing {
    float grow = 0.0f;
    std::optional<css::CssLength> basis;
};

// Whether any of the tracks takes a share of the free space (a flexible maximum).
[[nodiscard]] bool grid_tracks_flexible(const std::vector<css::GridTrackSize>& tracks);

// The flex sizing of the item in `column` from its track; `tracks_flexible` is
// grid_tracks_flexible(tracks), worked out once for all the items of a grid.
[[nodiscard]] ColumnFlexSizing grid_track_flex_basis(const std::vector<css::GridTrackSize>& tracks,
                                                     std::uint32_t column,
                                                     const std::optional<css::CssLength>& own_basis,
                                                     const std::optional<css::CssLength>& fallback,
                                                     bool tracks_flexible);

}  // namespace qm::layout
