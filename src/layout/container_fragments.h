#pragma once
// What the container's cuts share: the edges a fragment loses at a cut, the slice geometry of
// the whole box, and the page side a forced break keeps.

#include "layout/break_hints.h"
#include "layout/container_flowable.h"

namespace qm::layout {

// At a cut the first fragment loses its bottom margin, border, padding and bottom corner radii,
// and the second its top ones (the top padding stays when keep_top_padding).
void cut_bottom_edges(ContainerFlowable& first);
void cut_top_edges(ContainerFlowable& second, bool keep_top_padding);
// The same, unless box-decoration-break: clone keeps each fragment's whole decoration.
void cut_decoration_edges(ContainerFlowable& first, ContainerFlowable& second, bool keep_top_padding);

// The border-box height that makes a first fragment's margin box fill avail_h exactly: the
// space less the margins the fragment keeps, a child's bottom margin that collapses through its
// cut bottom edge included.
Pt fragment_fill_height(const ContainerFlowable& first, Pt avail_w, Pt avail_h);

// The whole box's geometry: the layout at (avail_w, avail_h) gives its border-box height.
SliceGeometry make_slice_geometry(const ContainerFlowable& container, Pt avail_w, Pt avail_h,
                                  const EdgeInsets& borders, const EdgeInsets& paddings);

// left, right, recto and verso keep their side; every other forced break becomes `page`.
BreakValue forced_break_page_side(BreakValue value);

}  // namespace qm::layout
