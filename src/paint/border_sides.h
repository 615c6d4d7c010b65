#pragma once
// Painters of one straight border side, each inside the caller's clip: a solid band, the
// shaded bands of a 3D side, the two lines of a double side, and one stroked line fitted with
// a dotted or dashed pattern. The box is the border box (its outer edge), y growing downward.

#include "canvas/canvas.h"
#include "paint/border_style.h"

namespace qm::paint {

using canvas::Rect;

// The full band of the side, in the colour (set only on change): top (x, y, w, b), right
// (x + w - b, y, b, h), bottom (x, y + h - b, w, b), left (x, y, b, h). Neither the width nor
// the colour is tested.
void paint_solid_border_side(Canvas& canvas, BoxSide side, const Rect& box, Pt width, const Color& color);

// Inset and outset: the full band in the side's shade (first shade on top and left, second on
// right and bottom). Groove and ridge: an outer half band in the style's shade and an inner one
// in the opposite style's shade. Other styles, or a half that rounds to nothing: nothing.
void paint_3d_border_side(Canvas& canvas, BoxSide side, const Rect& box, Pt width, const Color& color,
                          BorderStyle style);

// Two lines a third of the width thick (floored to whole CSS pixels from one pixel on), one on
// the outer and one on the inner border edge. Uniform mode puts the inner lines on the box
// inset by the inner offset, for a border whose four sides are alike.
void paint_double_border(Canvas& canvas, BoxSide side, const Rect& box, Pt width, const Color& color,
                         bool uniform);

// One stroke along the middle of the side's band: dotted and dashed patterns are fitted to the
// side's length so that it starts and ends with a whole dot or dash; other styles are solid.
void paint_dashed_border(Canvas& canvas, BoxSide side, const Rect& box, Pt width, const Color& color,
                         BorderStyle style);

}  // namespace qm::paint
