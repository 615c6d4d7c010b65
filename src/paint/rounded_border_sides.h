#pragma once
// Border sides of boxes with rounded corners that cannot be drawn as straight bands: a dotted
// or dashed side stroked along the whole rounded centre line with a pattern fitted to its
// length, and a double side filled twice under rounded clips. The caller has clipped the
// canvas to the side's wedge; each call paints the whole ring and the clip keeps the side.

#include <cstdint>

#include "canvas/canvas.h"
#include "paint/border_style.h"
#include "paint/box_geometry.h"

namespace qm::paint {

using canvas::Rect;

// The length of a quarter-ellipse corner as four chords at 22.5-degree steps; a corner with a
// radius of zero or less counts as its two legs (h + v, not below zero).
[[nodiscard]] float corner_arc_length(Pt h, Pt v);

// The gap that lets a whole number of marks of length `dash` and gaps near `gap` fill
// `path_length`: of n and n + 1 marks (n = path / period), the one whose gap is closer to the
// nominal gap, ties to n + 1; a gap that would be negative is 0. Whole milli-points.
[[nodiscard]] Pt dotted_border_dot_layout(Pt path_length, Pt dash, Pt gap);

// Strokes the rounded centre line of the border ring (the box inset by half of each width) in
// the side's colour with a pattern fitted to the ring's length: dots of the side's width, or
// dashes of twice that width drawn 2.2 times as wide as the widest side.
void paint_dotted_rounded_border(Canvas& canvas, const Rect& box, const EdgeInsets& widths, Pt side_width,
                                 const Color& color, BorderStyle style, const CornerRadii& radii);

// Per side, `factor` thirds of the width rounded to whole CSS pixels (halves away from zero),
// at least zero and at most the width.
[[nodiscard]] EdgeInsets clipped_border_side_geometry(const EdgeInsets& widths, float factor);

// The box shrunk by the insets as a rounded rectangle (radii reduced by the insets, four-curve
// corners); false, with nothing appended, when that rectangle is empty.
bool append_inset_rounded_rect_path(Canvas& canvas, const Rect& box, const EdgeInsets& insets,
                                    const CornerRadii& radii);

// The two lines of a double side: the box filled once outside the outer-line inset rectangle
// (even-odd clip) and once inside the inner-line inset rectangle, each in its own saved state.
// The fill colour stays set afterwards.
void paint_clipped_border_side(Canvas& canvas, const Rect& box, const EdgeInsets& widths, const Color& color,
                               const CornerRadii& radii);

}  // namespace qm::paint
