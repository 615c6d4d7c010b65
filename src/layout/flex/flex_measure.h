#pragma once
// Measuring the items of a flex container: gaps, flex base sizes, the breaking of a row into
// lines, the container's intrinsic widths and the per-item width helpers.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "layout/flex/flex_flowable.h"
#include "layout/intrinsic_width_cache.h"

namespace qm::layout {

using FlexLine = std::vector<std::uint32_t>;

// A count division on the milli-point grid, halves away from zero; a count of 0 gives 0.
inline Pt pt_div_int(Pt value, std::int32_t count) { return canvas::pt_mul_div(value, 1, count); }

// The horizontal gap against the available width, floored at 0.
Pt flex_resolve_horizontal_gap(const FlexFlowable& flex, Pt avail_w);
// The vertical gap against the available height, floored at 0. Against an unbounded height a
// percentage counts 0 and a calc() percentage part is dropped.
Pt flex_resolve_vertical_gap(const FlexFlowable& flex, Pt avail_h);
// gap * (n - 1) on the milli-point grid; 0 for n <= 1.
Pt flex_total_gap(Pt gap, std::size_t n);
// The widths of entries [first, first + span) and the gaps between them.
Pt flex_span_width(std::span<const Pt> widths, std::size_t first, std::uint32_t span, Pt gap);

// fit-content against `avail`: the max-content width, at least the min-content width and else at
// most avail; nothing when the child cannot answer both.
std::optional<Pt> flex_fit_content_width(const Flowable& child, Pt avail);

// The flex base size of item i for `basis` at width w; nothing for auto-like bases and for
// content keywords the child cannot answer. Never negative.
std::optional<Pt> flex_base_size(const FlexFlowable& flex, std::uint32_t i, const CssLength& basis, Pt w);
// The margin-box main size item i takes through its aspect ratio when it stretches across a
// single line of definite cross size (a row's height h, a column's width w), which counts as its
// definite cross size (CSS Flexbox 9.2 step 3B, 9.8); nothing for any other item.
std::optional<RatioSize> flex_stretched_ratio_size(const FlexFlowable& flex, std::uint32_t i, Pt w, Pt h);
// The item's own base size: nothing without a basis.
std::optional<Pt> flex_item_base_size(const FlexFlowable& flex, std::uint32_t i, Pt w);

// The child's natural width, or else its wrapped width at (w, h).
Pt flex_content_width(const Flowable& child, Pt w, Pt h);

// The width of item i of a row sized by its content before flexing: at most w, except that a
// flex item that cannot shrink keeps its max-content width and overflows the line.
Pt flex_unflexed_content_width(const FlexFlowable& flex, std::uint32_t i, Pt w, Pt h);

// How an item is measured at the size the flex algorithm first gives it, taken only once the
// line's lengths are resolved: an item that the line then grows or shrinks is measured at its
// final size alone. Measured at both, a flex item nested in flex items would be laid out at twice
// as many widths at every level.
struct FlexItemMeasure {
    enum class Kind : std::uint8_t { Empty, Wrap, StretchedWithBasis };
    Kind kind = Kind::Empty;
    Pt size;
    Pt percent_base;

    static FlexItemMeasure wrap(Pt width) { return {Kind::Wrap, width, Pt{}}; }
    static FlexItemMeasure stretched_with_basis(Pt basis, Pt percent_base) {
        return {Kind::StretchedWithBasis, basis, percent_base};
    }
    // The size of the child measured so, at the available height h.
    WrapSize take(const Flowable& child, Pt h) const;
};

// The lines of a row container at width w (h only reaches the children's wraps).
std::vector<FlexLine> flex_measure_items(const FlexFlowable& flex, Pt w, Pt h);

// The container's min-content or max-content width; nothing when an item cannot answer. Kept in
// the container's layout cache.
std::optional<Pt> flex_intrinsic_width(const FlexFlowable& flex, Pt w, IntrinsicWidth kind);

// main + the item's right and left margins at w (absent as 0), floored at 0.
Pt flex_item_outer_width(const FlexItems& items, std::uint32_t i, Pt main, Pt w);
// size - the item's right and left margins at base_w, floored at 0.
Pt flex_item_inner_width(const FlexItems& items, std::uint32_t i, Pt size, Pt base_w);
// Whether the flex sizing may have given the item a width other than `current`: always for an
// item with a definite basis, grow or shrink, or a width through its ratio from the row's
// height; else (size - side margins) != current.
bool flex_item_width_changed(const FlexFlowable& flex, std::uint32_t i, Pt size, Pt current, Pt base_w,
                             bool width_through_ratio);

// The margins of a child with "no margin information" read as four present zero margins.
MarginSet flex_item_margins(const Flowable& child, Pt avail_w);
// Whether grid item i fills the width of its slot: justified stretch with neither side margin
// auto. Any other item takes its fit-content width and is placed in the slot.
bool flex_grid_item_stretches(const FlexFlowable& flex, std::uint32_t i, Pt avail_w);

}  // namespace qm::layout
