#pragma once
// Margins that collapse through a block container: the first in-flow child's top margin through
// the container's top, the last in-flow child's bottom margin through its bottom, and an empty
// container's own top and bottom margins into one.

#include <cstddef>
#include <optional>

#include "canvas/pt.h"
#include "layout/flowable_records.h"
#include "paint/box_geometry.h"

namespace qm::layout {

using canvas::Pt;
using paint::EdgeInsets;

class ContainerFlowable;

struct CollapsedMargin {
    // Index into the container's children (out-of-flow children counted).
    std::size_t index = 0;
    AdjoiningMargins margin;
    friend bool operator==(const CollapsedMargin&, const CollapsedMargin&) = default;
};

struct CollapsedChildMargins {
    std::optional<CollapsedMargin> first_child_top;
    std::optional<CollapsedMargin> last_child_bottom;
    // Every in-flow child is an empty box with nothing to clear, so that their margins all
    // collapse together (true when there is none).
    bool children_collapse_through = false;
};

// How much less room two sibling margins take collapsed than stacked.
canvas::Pt sibling_margin_overlap(const AdjoiningMargins& above, const AdjoiningMargins& below);

// The top and bottom margins of an empty box, which meet.
AdjoiningMargins own_margins(const VerticalMargins& margins);

// pct_base is the percentage base of the children's margins (the content width); the borders
// and paddings are the container's resolved ones.
CollapsedChildMargins collapsed_first_child_top_margin(const ContainerFlowable& container,
                                                       canvas::Pt pct_base, canvas::Pt border_top,
                                                       canvas::Pt border_bottom, canvas::Pt padding_top,
                                                       canvas::Pt padding_bottom);

// The facts of one layout pass that decide whether the container collapses through itself.
struct SelfCollapseInputs {
    canvas::Pt avail_h;
    bool height_automatic = false;
    EdgeInsets border;
    EdgeInsets padding;
    canvas::Pt border_box_height;
    bool children_collapse_through = false;
};

// An empty box (no border, padding or height, every in-flow child such a box too) whose own top
// and bottom margins collapse into one.
bool container_self_collapses(const ContainerFlowable& container, const SelfCollapseInputs& inputs);

}  // namespace qm::layout
