#pragma once
// One text-decoration line (underline, overline or line-through) stroked in a CSS decoration
// style. The caller positions it, sets the colour, brackets it with a saved state and cuts gaps
// with a clip beforehand.

#include "canvas/canvas.h"
#include "style/computed_types.h"

namespace qm::text {

using DecorationStyle = style::TextDecorationStyle;

// y is the centre line of the stroke; the line runs from x to x + width. A thickness of zero or
// less draws nothing: no line has ink then, and dash patterns of zero lengths are not valid.
void draw_decoration_line(DecorationStyle style, canvas::Canvas& canvas, canvas::Pt x, canvas::Pt y,
                          canvas::Pt width, canvas::Pt thickness);

}  // namespace qm::text
