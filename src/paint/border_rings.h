#pragma once
// Borders whose four sides agree, painted as rings around the whole box: the solid ring filled
// even-odd between the rounded outer and inner outlines, shaded 3D rings stroked in four
// clipped passes, and the uniform stroked (solid, dotted, dashed) and double borders stroked
// along paths parallel to the border box.

#include <array>
#include <optional>

#include "canvas/canvas.h"
#include "paint/border_style.h"
#include "paint/box_geometry.h"

namespace qm::paint {

using canvas::Rect;

// Strokes the outline of `outline` (radii of zero or less give a rectangle) with a solid line
// of `line_width` in `color`, inside its own saved state and clipped to `clip`. Nothing for an
// empty outline or a line width of zero or less.
void stroke_clipped_box_outline(Canvas& canvas, const Rect& outline, Pt line_width, const Color& color,
                                const CornerRadii& radii, const Rect& clip);

// One ring of thickness `line_width` whose centre line runs `offset` inside the box's outer
// edge, radii shrunk to match. Its top and left sides show the first shade, its bottom and
// right sides the second; sides meet on the lines from the outer corners at 45 degrees, where
// the border's inner corners lie.
void paint_3d_border_ring(Canvas& canvas, const Rect& box, Pt offset, Pt line_width, const Color& first_shade,
                          const Color& second_shade, const CornerRadii& radii);

// Inset and outset as one ring; groove and ridge as an outer ring of half the width with the
// style's shades and an inner ring of the rest with the opposite style's. Other styles: nothing.
void paint_uniform_3d_border(Canvas& canvas, const Rect& box, Pt width, const Color& color, BorderStyle style,
                             const CornerRadii& radii);

// A solid border of one colour (the widths may differ): the rounded border box and the rounded
// padding box filled together with the even-odd rule.
void paint_uniform_rounded_border_ring(Canvas& canvas, const Rect& box, const EdgeInsets& widths,
                                       const Color& color, const CornerRadii& radii);

// One stroke along the middle of the band, as wide as the border, in the style's cap and dash.
void paint_uniform_stroked_border(Canvas& canvas, const Rect& box, Pt width, const Color& color, BorderStyle style,
                                  const CornerRadii& radii);
// Two solid strokes a third of the width wide, along the middles of the outer and inner thirds.
void paint_uniform_double_border(Canvas& canvas, const Rect& box, Pt width, const Color& color,
                                 const CornerRadii& radii);

// The inset of a background colour under an opaque double border alike on all four sides (a
// sixth of the width: the middle of the outer line); none when the border does not qualify.
[[nodiscard]] std::optional<Pt> uniform_double_border_inset(const BorderStyles& styles, const BorderColors& colors,
                                                            const std::array<float, 4>& opacities,
                                                            const EdgeInsets& widths);

}  // namespace qm::paint
