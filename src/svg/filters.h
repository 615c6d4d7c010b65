#pragma once
// An SVG filter element folded into the summary filter record that CSS filters use: drop
// shadows, the strongest blur, a saturation factor and a hue rotation. Other primitives, the
// region and the in/result wiring are not read: every supported primitive applies to the whole
// element.

#include <cstddef>

#include "svg/compile_context.h"

namespace qm::svg {

// Updates `spec` from the filter's children (recursing into g and filter); `scale` takes
// user-space lengths to the drawing's space.
void parse_svg_filter_primitives(SvgCompileContext& ctx, std::size_t filter, float scale,
                                 canvas::PaintFilterSpec& spec);

}  // namespace qm::svg
