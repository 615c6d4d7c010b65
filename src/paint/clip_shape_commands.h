#pragma once
// The shape() clip path: its start point and drawing commands (moves, lines, curves, smooth
// curves and arcs, absolute or relative) walked with one path state, in reference-box
// coordinates, and recorded in page coordinates.

#include "canvas/canvas.h"
#include "css/shape_types.h"

namespace qm::paint {

using canvas::Canvas;
using canvas::Point;
using canvas::Pt;
using canvas::Rect;

// The lengths of one walk: the reference box and the em and rem bases.
struct ShapeLengths {
    Rect box;
    Pt font_size, root_font_size;
};

// A control point resolved against the box and placed relative to its anchor: the segment's
// start point, its end point, or the reference box origin.
[[nodiscard]] Point resolve_clip_shape_lengths(const ShapeLengths& lengths, const css::ControlPoint& control,
                                               Point start, Point end);

// MoveTo of the start point, the commands, then ClipPath with the shape's fill rule; nothing at
// all for an empty command list.
void clip_to_shape(Canvas& canvas, const css::BasicShape::Shape& shape, const ShapeLengths& lengths);

}  // namespace qm::paint
