#pragma once
// Drawing a flex container: its layout turned into one positioned record per item, the records
// sorted into painting order, and each item's child asked to draw itself.

#include <cstdint>
#include <vector>

#include "layout/flex/flex_layout.h"

namespace qm::layout {

// Where an item sits on one axis of the space given to it.
struct FlexPlacement {
    Pt offset;
    // Stretched to the whole space.
    bool stretch = false;
};

struct FlexDrawRecord {
    std::uint32_t item_index = 0;
    Pt x;
    Pt y;
    Pt width;
    Pt height;
    // Stretched on the cross axis: an item of a horizontal line drawn with the height imposed; one
    // of a vertical line whose height follows its ratio, drawn with the width imposed too.
    bool stretched = false;
    // Drawn at its flexed width, percentages against a base width.
    bool flexed_width = false;
    friend bool operator==(const FlexDrawRecord&, const FlexDrawRecord&) = default;
};

// How the free space of a line (or between lines) is used.
struct FlexSpacing {
    // From the start edge to the first box.
    Pt lead;
    // Between consecutive boxes: the gap and any extra share.
    Pt spacing;
    // Beside each auto margin.
    Pt share;
};

// The distribution of `free` between n boxes separated by `gap` for a justify-content or
// align-content value; the space values apply only when `space_allowed`.
FlexSpacing flex_distribute(std::uint8_t value, Pt free, std::int32_t n, Pt gap, bool space_allowed);

// The offset of an item of extent `item` in `avail`, from its auto margins, else its alignment.
FlexPlacement flex_item_offset(Pt avail, Pt item, bool start_present, bool end_present, std::uint8_t align);

// The first (or last) baseline of item i from its top, asked at the width it was sized at; a
// child without one gets its height less its bottom margin.
Pt flex_place_item_for_draw(const FlexFlowable& flex, std::uint32_t i, WrapSize size, Pt main, Pt outer, Pt w,
                            bool last);

// Painting order: the item's order, then positioned after not positioned, then item index.
int compare_flex_order(const FlexFlowable& flex, const FlexDrawRecord& a, const FlexDrawRecord& b);

// The records of a layout drawn at (x, y) in the available width w, in item placement order; the
// gaps resolve against w and h, the height the layout was made for. Wrapped rows stop at the
// first line without an item before item_end; other shapes give every item.
std::vector<FlexDrawRecord> flex_draw_records(const FlexFlowable& flex, const FlexLayout& layout, Pt x, Pt y,
                                              Pt w, Pt h, std::size_t item_end = SIZE_MAX);

void flex_draw(const FlexFlowable& flex, Canvas& canvas, Pt x, Pt y, Pt w, Pt h);
// The container's first baseline (CSS Flexbox §8.5): that of its first item in order-modified
// document order, which stands on the first line; an item without one gives its bottom edge.
std::optional<Pt> flex_first_baseline(const FlexFlowable& flex, Pt w);

// An in-flow item whose content overflows a box of its own height: where it is drawn, and how
// far below the container's top that content reaches.
struct FlexItemOverflow {
    std::uint32_t item_index = 0;
    Pt top;
    Pt width;
    Pt end;
};

// The items among the first `count` of the container laid out in (w, avail_h) whose content
// overflows them, in item placement order.
std::vector<FlexItemOverflow> flex_item_overflows(const FlexFlowable& flex, Pt w, Pt avail_h, std::size_t count);

}  // namespace qm::layout
