#pragma once
// The style of one SVG element: a copy of its parent's style onto which the element's
// presentation attributes, the matching style-sheet rules and its style attribute are applied,
// lowest first: attributes, normal rule declarations (less specific first, then source order),
// important rule declarations, normal then important style-attribute declarations. Every
// property is inherited this way, and opacities multiply down the tree.

#include <cstddef>

#include "svg/compile_context.h"
#include "svg/model.h"

namespace qm::svg {

// Applies the element's contributions to `style` in place. False when the element's display
// is none: it and its subtree draw nothing.
bool cascade_svg_style(SvgCompileContext& ctx, std::size_t element, SvgStyle& style);

}  // namespace qm::svg
