#pragma once
// The walk of a container's layout over its children: in-flow children one below the other with
// sibling margins collapsing, floats placed beside each other and remembered for clearance,
// in-flow children that start beside floats laid out around them, out-of-flow children at their
// static position.
//
// A walk over the shared run of a child list (container_children.h) leaves its trace on the run.
// A later walk over a list that holds the end of the same run, at the same content width and
// child height (the remainder of a split, page after page), walks its own children and the run
// up to its first in-flow child, then takes the rest of the run from the trace, moved by the
// difference between the two cursors there: from one in-flow child on, a flow of blocks depends
// on what lies above it only through the cursor, as long as no clearance, no float and no collapse
// at the container's bottom edge tells the two apart. Where one could, and where a position is too large
// for the moved values to stay exact, it walks every child. Either way the answers are the same.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "canvas/pt.h"
#include "layout/container_layout.h"
#include "layout/container_margin_collapse.h"
#include "layout/flowable_records.h"

namespace qm::layout {

class ContainerFlowable;

// A walk over more children than this lets go of each child's layouts once it has the child's
// size. A long story is measured whole before its first page is cut: keeping what every child
// laid out from then on would hold memory in proportion to the story, though a page draws only a
// few children. Those are laid out again when their page comes.
inline constexpr std::size_t kChildrenWithKeptLayouts = 256;

struct ChildFlow {
    // The cursor after the last child.
    Pt end;
    // The lowest bottom edge of the floats of each side.
    Pt left_float_bottom;
    Pt right_float_bottom;
    // Forced breaks and named-page changes between in-flow children that follow each other.
    std::int64_t forced_breaks = 0;
    ChildColumn<std::optional<WrapSize>> sizes;
    ChildColumn<Pt> offsets;
    // By child index, ascending: how far right of the content box's left edge each float that
    // does not sit there is drawn (a right float against the right edge is drawn a whole
    // content width to the left), and the in-flow children laid out around floats.
    std::vector<std::pair<std::size_t, Pt>> float_shifts;
    std::vector<std::pair<std::size_t, SharedFlowable>> beside_floats;
    // The margin boxes of the floats placed in the walk, its own and those its in-flow children
    // placed in its formatting context, in the content box's coordinates.
    std::vector<FloatBox> placed_floats;
};

// Walks the children of `container`, each offered the content width and the child height, with
// the margins that collapse through the container taken out of the flow.
ChildFlow walk_children(const ContainerFlowable& container, Pt content_width, Pt child_height,
                        const CollapsedChildMargins& collapsed);

}  // namespace qm::layout
