#pragma once
// An inset shadow of a rectangle drawn with plain filled rectangles and no filter: a sharp band
// along each side, and inside it, for a blur, up to 24 concentric rings whose opacities fall off
// like a Gaussian. The caller clips to the box and saves and restores around the call.

#include "canvas/canvas.h"
#include "paint/box_geometry.h"

namespace qm::paint {

using canvas::Canvas;
using canvas::Color;

// Per side, band + growth * fraction (single precision), lowered to the limit.
[[nodiscard]] EdgeInsets shadow_ring_insets(const EdgeInsets& bands, const EdgeInsets& growth, Pt limit, float fraction);
// Fills the region between the box inset by `outer` and the box inset by `inner` as up to four
// rectangles (top, bottom, left, right), each only when it has an area.
void fill_inset_ring(Canvas& canvas, const Rect& box, const EdgeInsets& outer, const EdgeInsets& inner);
// The shadow of offset (ox, oy), spread and blur inside the box, at opacity alpha; the opacity
// is back at 1 once anything was recorded.
void paint_blurred_shadow(Canvas& canvas, const Rect& box, Pt ox, Pt oy, Pt spread, Pt blur, const Color& color,
                          float alpha);

}  // namespace qm::paint
