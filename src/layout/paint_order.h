#pragma once
// The order in which the items of one line box are painted: by stacking level, then positioned
// items after the others, then in document order (CSS 2.1 Appendix E, within one line). The
// items of a positioned inline element that holds absolutely positioned boxes paint as that
// element, where its first item in the line stands; the boxes it holds come after it.

#include <compare>
#include <cstdint>
#include <span>
#include <vector>

#include "layout/flowable.h"

namespace qm::layout {

struct PaintOrderKey {
    std::int32_t z = 0;
    bool positioned = false;
    // Where the box the item paints as starts: the item's index, or the first index in the line
    // of the positioned inline element it belongs to.
    std::uint32_t start = 0;
    // An absolutely positioned box held by such an element: after the element's own items.
    bool held = false;
    // The item's index in its layout's item list.
    std::uint32_t index = 0;
    friend auto operator<=>(const PaintOrderKey&, const PaintOrderKey&) = default;
};

// The key of an item at `index` of its layout.
[[nodiscard]] PaintOrderKey paint_order_key(const Flowable& item, std::uint32_t index);
// Negative when a paints before b, positive when after, 0 for equal keys.
[[nodiscard]] int compare_paint_order(const PaintOrderKey& a, const PaintOrderKey& b);
// The positions in `items` (the items of one line, in layout order, each with its index in the
// layout) in painting order. Fewer than two items are answered in order without reading a key.
[[nodiscard]] std::vector<std::size_t> paint_order(std::span<const Flowable* const> items,
                                                   std::span<const std::uint32_t> indices);

}  // namespace qm::layout
