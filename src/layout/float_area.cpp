#include "layout/float_area.h"

#include <algorithm>

namespace qm::layout {

namespace {

using canvas::pt_add;
using canvas::pt_max;
using canvas::pt_min;
using canvas::pt_sub;

// A float with no height still holds its place on the line it starts on.
const Pt kLeastExtent = canvas::pt_from_milli(1);

}  // namespace

FloatBox FloatArea::place(FloatPlacementSide side, WrapSize size, Pt top) {
    pass(top);
    const FloatBox placed = fit(side, size, top);
    lowest_top_ = placed.top;
    boxes_.push_back(placed);
    return placed;
}

FloatBox FloatArea::fit(FloatPlacementSide side, WrapSize size, Pt top) const {
    Pt y = pt_max(top, lowest_top_);
    const Pt extent = pt_max(size.height, kLeastExtent);
    Pt left_edge;
    Pt right_edge = width_;
    while (true) {
        left_edge = Pt{};
        right_edge = width_;
        std::optional<Pt> next;
        for (const FloatBox& box : boxes_) {
            if (box.top >= pt_add(y, extent) || box.bottom <= y) continue;
            if (box.side == FloatPlacementSide::Right) {
                right_edge = pt_min(right_edge, box.left);
            } else {
                left_edge = pt_max(left_edge, box.right);
            }
            next = next ? pt_min(*next, box.bottom) : box.bottom;
        }
        if (!next || pt_sub(right_edge, left_edge) >= size.width) break;
        y = *next;
    }
    FloatBox placed{side, left_edge, y, pt_add(left_edge, size.width), pt_add(y, size.height)};
    if (side == FloatPlacementSide::Right) {
        placed.left = pt_max(pt_sub(right_edge, size.width), Pt{});
        placed.right = pt_add(placed.left, size.width);
    }
    return placed;
}

void FloatArea::pass(Pt y) {
    std::erase_if(boxes_, [&](const FloatBox& box) { return box.bottom <= y; });
}

std::vector<FloatBox> FloatArea::boxes_from(Pt dx, Pt dy) const {
    std::vector<FloatBox> moved;
    moved.reserve(boxes_.size());
    for (const FloatBox& box : boxes_) {
        moved.push_back(box.moved(canvas::pt_neg(dx), canvas::pt_neg(dy)));
    }
    return moved;
}

std::optional<FloatBand> FloatArea::band_at(Pt y) const {
    FloatBand band{Pt{}, width_, canvas::kPtUnbounded};
    bool narrowed = false;
    for (const FloatBox& box : boxes_) {
        if (box.top > y) {
            band.end = pt_min(band.end, box.top);
            continue;
        }
        if (box.bottom <= y) continue;
        band.end = pt_min(band.end, box.bottom);
        if (box.side == FloatPlacementSide::Right) {
            narrowed = narrowed || box.left < width_;
            band.right = pt_min(band.right, box.left);
        } else {
            narrowed = narrowed || box.right > Pt{};
            band.left = pt_max(band.left, box.right);
        }
    }
    if (!narrowed) return std::nullopt;
    return band;
}

}  // namespace qm::layout
