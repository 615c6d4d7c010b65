#include "layout/paint_order.h"

#include <algorithm>
#include <numeric>

#include "base/panic.h"

namespace qm::layout {

namespace {

// The relatively positioned inline element whose box contains the item's absolutely positioned
// boxes, when the item is one of its items.
const InlineBoxIdentity* containing_inline_element(const Flowable& item) {
    if (!item.is_positioned()) return nullptr;
    const std::optional<RelativeInlineBox> box = item.relative_inline_box(Pt{}, Pt{});
    return box ? box->element : nullptr;
}

bool is_absolutely_positioned(const Flowable& item) { return item.is_out_of_flow() && item.is_positioned(); }

}  // namespace

PaintOrderKey paint_order_key(const Flowable& item, std::uint32_t index) {
    return PaintOrderKey{item.z_index(), item.is_positioned(), index};
}

int compare_paint_order(const PaintOrderKey& a, const PaintOrderKey& b) {
    const auto order = a <=> b;
    return order < 0 ? -1 : (order > 0 ? 1 : 0);
}

std::vector<std::size_t> paint_order(std::span<const Flowable* const> items, std::span<const std::uint32_t> indices) {
    QM_VERIFY(items.size() == indices.size());
    std::vector<std::size_t> order(items.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    if (items.size() < 2) return order;
    // Each key is read once; the keys are pure, so this orders as comparing through the items.
    std::vector<PaintOrderKey> keys;
    keys.reserve(items.size());
    for (std::size_t i = 0; i < items.size(); ++i) keys.push_back(paint_order_key(*items[i], indices[i]));
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return compare_paint_order(keys[a], keys[b]) < 0; });
    if (std::none_of(items.begin(), items.end(), [](const Flowable* item) { return is_absolutely_positioned(*item); }))
        return order;
    // A relatively positioned inline element paints as a unit: its absolutely positioned boxes
    // after its items in the flow, at the same stacking level (CSS 2.1 Appendix E, step 8).
    std::vector<const InlineBoxIdentity*> elements;
    elements.reserve(items.size());
    for (const Flowable* item : items) elements.push_back(containing_inline_element(*item));
    for (std::size_t start = 0; start < order.size();) {
        const InlineBoxIdentity* element = elements[order[start]];
        std::size_t end = start + 1;
        while (element && end < order.size() && elements[order[end]] == element &&
               keys[order[end]].z == keys[order[start]].z)
            ++end;
        std::stable_partition(order.begin() + static_cast<std::ptrdiff_t>(start),
                              order.begin() + static_cast<std::ptrdiff_t>(end),
                              [&](std::size_t i) { return !is_absolutely_positioned(*items[i]); });
        start = end;
    }
    return order;
}

}  // namespace qm::layout
