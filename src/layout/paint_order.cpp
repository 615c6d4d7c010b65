#include "layout/paint_order.h"

#include <algorithm>
#include <numeric>
#include <optional>
#include <unordered_map>

#include "base/panic.h"

namespace qm::layout {

PaintOrderKey paint_order_key(const Flowable& item, std::uint32_t index) {
    return PaintOrderKey{item.z_index(), item.is_positioned(), index, false, index};
}

namespace {

// Only the items of an inline element that holds absolutely positioned boxes know it: the
// element's items and the boxes it holds start where its first one in the line stands, and the
// boxes are marked as held.
void start_at_elements(std::span<const Flowable* const> items, std::vector<PaintOrderKey>& keys) {
    // Most lines hold no positioned item: they pay nothing here.
    if (std::none_of(keys.begin(), keys.end(), [](const PaintOrderKey& key) { return key.positioned; })) return;
    std::vector<const InlineBoxIdentity*> elements(items.size(), nullptr);
    std::unordered_map<const InlineBoxIdentity*, std::uint32_t> starts;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (!keys[i].positioned) continue;
        const std::optional<RelativeInlineBox> box = items[i]->relative_inline_box(Pt{}, Pt{});
        if (!box || box->element == nullptr) continue;
        // A held box standing before the element's first item still paints after its items.
        keys[i].held = items[i]->is_out_of_flow();
        elements[i] = box->element;
        const auto [found, added] = starts.emplace(box->element, keys[i].index);
        if (!added) found->second = std::min(found->second, keys[i].index);
    }
    if (starts.empty()) return;
    for (std::size_t i = 0; i < items.size(); ++i)
        if (elements[i] != nullptr) keys[i].start = starts.at(elements[i]);
}

}  // namespace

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
    start_at_elements(items, keys);
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return compare_paint_order(keys[a], keys[b]) < 0; });
    return order;
}

}  // namespace qm::layout
