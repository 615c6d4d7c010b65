#pragma once
// The sized layout of a flex container for one available size, in one of four shapes, and the
// one-entry cache that a container shares with its plain copies.

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <variant>
#include <vector>

#include "layout/flex/flex_flowable.h"

namespace qm::layout {

// One horizontal line: a single-line row, a line of a wrapping row, a grid row. Every list has
// one entry per entry of the line, in line order.
struct HorizontalLineLayout {
    // The final main size (margin-box width).
    std::vector<Pt> main_sizes;
    // Flex: the main size plus the side margins, except an inflexible item without basis that
    // keeps its first measured width. Grid: the width the entry is measured at.
    std::vector<Pt> outer_sizes;
    // What the child answers at its final width.
    std::vector<WrapSize> item_sizes;
    // The tallest measured height, from 0.
    Pt line_height;
};

// One vertical line: (wrapped width, final main size) per entry.
struct VerticalLineLayout {
    std::vector<WrapSize> item_sizes;
    // The widest entry, from 0.
    Pt line_width;
};

struct FlexLineLayout {
    std::vector<std::uint32_t> item_indices;
    HorizontalLineLayout line;
};

struct FlexColumnLayout {
    std::vector<std::uint32_t> item_indices;
    VerticalLineLayout line;
};

// Lists with one entry per item, out-of-flow items included, read at the item index.
struct SingleRow {
    HorizontalLineLayout line;
};
struct WrappedRows {
    std::vector<FlexLineLayout> lines;
    Pt height;
};
struct SingleColumn {
    std::vector<WrapSize> item_sizes;
    Pt height;
};
// The height is the available height.
struct WrappedColumns {
    std::vector<FlexColumnLayout> columns;
    Pt height;
};

// A value: every list is owned, and a copy is deep.
struct FlexLayout {
    // 1 for a single row, the lines of wrapped rows, the columns of wrapped columns; absent for
    // a single column.
    std::optional<std::uint32_t> line_count;
    std::variant<SingleRow, WrappedRows, SingleColumn, WrappedColumns> shape;
    // The cache key: the available size the layout was asked for, in milli-points.
    std::int64_t available_width_milli = 0;
    std::int64_t available_height_milli = 0;

    Pt content_height() const;
};

// Held only to look the entry up or replace it, never while a layout runs; two racing misses
// both lay out and the later store wins. An entry is never changed once stored, so readers share
// it instead of copying it.
struct FlexLayoutCache {
    std::mutex mutex;
    std::shared_ptr<const FlexLayout> entry;
};

// Whole milli-points of a cache key: (raw * 1000 + 2^31) >> 32 on the 128-bit product.
std::int64_t flex_cache_key_milli(Pt value);
// The height a container lays out against: avail_h for a definite height, else unbounded (an
// auto-height container takes its content height whatever height is offered).
Pt flex_effective_height(const FlexFlowable& flex, Pt avail_h);

// Wrapped rows of an auto-height container from their lines: the lines' heights and row gaps,
// a grid's snapped to the CSS pixel when its row tracks leave every row to its content.
WrappedRows flex_unbounded_rows(const FlexFlowable& flex, std::vector<FlexLineLayout> lines);

// The layout from the cache, or laid out with `definite_height` and stored.
std::shared_ptr<const FlexLayout> flex_layout_cached(const FlexFlowable& flex, Pt avail_w, Pt avail_h);
// The layout without the cache. An auto-height container (definite false) lays out as for an
// unbounded height, so it takes its content height; the key records that height, so every
// height offered to an auto-height container finds the same entry.
FlexLayout flex_layout_uncached(const FlexFlowable& flex, Pt avail_w, Pt avail_h, bool definite);

}  // namespace qm::layout
