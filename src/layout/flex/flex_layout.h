#pragma once
// The sized layout of a flex container for one available size, in one of four shapes, and the
// cache of the last few that a container shares with its plain copies.

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <variant>
#include <vector>

#include "base/numeric.h"
#include "layout/flex/flex_flowable.h"
#include "layout/flex/flex_measure.h"
#include "layout/kept_layouts.h"
#include "base/recent_values.h"

namespace qm::layout {

// One horizontal line: a single-line row, a line of a wrapping row, a grid row. Every list has
// one entry per entry of the line, in line order.
struct HorizontalLineLayout {
    // The final main size (margin-box width).
    std::vector<Pt> main_sizes;
    // Flex: the main size plus the side margins, except an inflexible item without basis that
    // keeps its first measured width. Grid: the width the entry is measured at: its slot's (for
    // a spanning entry the mean over its columns), or its fit-content width when it is aligned
    // within the slot instead of stretched.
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
    // The width an item stretched to the row's height takes through its aspect ratio, if it does.
    std::vector<std::optional<RatioSize>> ratio_sizes;
};
// The lines of a wrapping row as laid out once, with running totals; the layouts of the fragments
// of whole lines a split makes read ranges of them instead of copies.
struct FlexRowLines {
    std::vector<FlexLineLayout> lines;
    // heights_before[k]: the line heights of lines 0 to k - 1 summed in milli-points.
    std::vector<i128> heights_before;
    // forced_before[k]: the pairs of consecutive lines up to line k with a forced page break
    // between them.
    std::vector<std::uint32_t> forced_before;
    // widest_from[k]: of lines k to the last, the first of those a grid's split measures widest,
    // or none; worked out once, on the first split that asks (the measure is the container's,
    // the same for all its fragments).
    mutable std::once_flag widest_found;
    mutable std::vector<std::optional<std::uint32_t>> widest_from;
};

// Lines [first, first + count) of a shared FlexRowLines, after a lead line of its own when there
// is one. The store's item indices count from the first item of the container that laid them
// out; `item_base` is where this container's item 0 stands there (the lead line's items are the
// container's first, ahead of it).
struct WrappedRows {
    // The rest of a row cut across a page, laid out on its own, and whether a forced page break
    // parts it from the store's first line.
    struct Lead {
        FlexLineLayout line;
        bool break_after = false;
    };

    std::shared_ptr<const FlexRowLines> store;
    std::uint32_t first = 0;
    std::uint32_t count = 0;
    std::uint32_t item_base = 0;
    Pt height;
    std::shared_ptr<const Lead> lead;

    std::size_t size() const { return lead_lines() + count; }
    bool empty() const { return size() == 0; }
    const HorizontalLineLayout& line(std::size_t k) const;
    // The indices of line k's items in this container.
    FlexLine items(std::size_t k) const;
    std::uint32_t first_item(std::size_t k) const;
    // The line heights summed.
    Pt line_heights() const;
    // The pairs of consecutive lines with a forced page break between them.
    std::uint32_t forced_breaks() const;
    // Lines [from, to) of these, for a container whose items start at line `from`'s first item.
    WrappedRows lines(std::size_t from, std::size_t to) const;

private:
    std::size_t lead_lines() const { return lead ? 1 : 0; }
    // The store's line that line k (past the lead) is.
    const FlexLineLayout& stored(std::size_t k) const;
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
    // By available width and effective height (flex_cache_key_milli).
    KeptLayouts<FlexLayout> entries;
    IntrinsicWidthCache intrinsic_widths;
    // By column count, the grids of a container with auto columns.
    std::map<std::uint32_t, std::shared_ptr<const FlexFlowable>> repeated_columns;
};

// Whole milli-points of a cache key: (raw * 1000 + 2^31) >> 32 on the 128-bit product.
std::int64_t flex_cache_key_milli(Pt value);
// The height a container lays out against: avail_h for a definite height, else unbounded (an
// auto-height container takes its content height whatever height is offered).
Pt flex_effective_height(const FlexFlowable& flex, Pt avail_h);

// Wrapped rows of all the container's lines, `height` tall.
WrappedRows flex_wrapped_rows(const FlexFlowable& flex, std::vector<FlexLineLayout> lines, Pt height);
// Whether a forced page break falls between two consecutive lines: a break after an item of the
// upper one or before an item of the lower one.
bool flex_lines_break_between(const FlexFlowable& flex, std::span<const std::uint32_t> upper,
                              std::span<const std::uint32_t> lower);
// The height of an auto-height container's wrapped rows: their heights and row gaps, a grid's
// snapped to the CSS pixel when its row tracks leave every row to its content.
Pt flex_unbounded_rows_height(const FlexFlowable& flex, const WrappedRows& rows);

// The height the row track of a grid's line fixes when the container lays out against h.
std::optional<Pt> flex_fixed_row_height(const FlexFlowable& flex, std::size_t line, Pt h);
// The rows from `line` on (at most to `line_count`) that a grid item of that line spans when a
// row after its first is not fixed by its track: those rows are sized by the item and it is drawn
// over them. 1 for an item of one row, or of rows that their tracks fix, whose extent its
// wrapper adds to its first row's height.
std::uint32_t flex_auto_row_span(const FlexFlowable& flex, const Flowable& child, std::size_t line,
                                 std::size_t line_count, Pt h);

// The layout from the cache, or laid out with `definite_height` and stored.
std::shared_ptr<const FlexLayout> flex_layout_cached(const FlexFlowable& flex, Pt avail_w, Pt avail_h);
// The layout without the cache. An auto-height container (definite false) lays out as for an
// unbounded height, so it takes its content height; the key records that height, so every
// height offered to an auto-height container finds the same entry.
FlexLayout flex_layout_uncached(const FlexFlowable& flex, Pt avail_w, Pt avail_h, bool definite);

}  // namespace qm::layout
