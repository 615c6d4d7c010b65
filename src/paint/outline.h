#pragma once
// The CSS outline of a box: one band of one width, style and colour around the border box at
// the outline offset, following the box's rounded corners.

#include "canvas/canvas.h"
#include "paint/border_style.h"
#include "paint/box_geometry.h"

namespace qm::paint {

using canvas::Rect;

// Square boxes: solid as four filled strips, 3D styles as shaded strips; dotted, dashed and
// double as strokes with quarter-circle corners of the stroke's distance from the box. Rounded
// boxes: strokes along the grown radii, 3D styles as shaded rings. Nothing for a width of zero
// or less.
void paint_outline(Canvas& canvas, const Rect& box, Pt width, Pt offset, BorderStyle style, const Color& color,
                   const CornerRadii& radii);

}  // namespace qm::paint
