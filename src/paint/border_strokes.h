#pragma once
// Small stroke and fill helpers of the border painters: the outline of a box stroked with one
// radius or eight, and a band of four colours filled as axis-aligned strips. The stroke
// helpers use whatever colour, width, cap and dash the caller has set.

#include "canvas/canvas.h"
#include "paint/box_geometry.h"

namespace qm::paint {

using canvas::Canvas;
using canvas::Color;

// The outline with quarter-circle corners of `radius` when it is positive, else the plain
// rectangle; then Stroke.
void stroke_rounded_rect(Canvas& canvas, Pt x, Pt y, Pt width, Pt height, Pt radius);
// The rounded outline (single-curve corners) when some radius is positive, else the plain
// rectangle; then Stroke.
void stroke_box_outline_path(Canvas& canvas, Pt x, Pt y, Pt width, Pt height, const CornerRadii& radii);
// A band of width `band` inside the rectangle: the top and bottom strips over the full width,
// then the left and right strips between them when room is left. Nothing for a size or band
// of zero or less. Each strip sets its fill colour (recorded only on change).
void fill_border_strips(Canvas& canvas, Pt x, Pt y, Pt width, Pt height, Pt band, const Color& top,
                        const Color& right, const Color& left, const Color& bottom);

}  // namespace qm::paint
