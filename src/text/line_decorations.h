#pragma once
// The decorations of one drawn run of a paragraph: overline and underline before its text,
// line-through after it, in the paragraph's fonts and moved down by its decoration offset.

#include <string_view>

#include "canvas/canvas.h"
#include "text/paragraph.h"

namespace qm::text {

[[nodiscard]] bool has_decoration_lines(const ParagraphStyle& style);

// y is the run's text y (the top of its em box); nothing is drawn for a width of 0 or less.
void draw_line_decorations(canvas::Canvas& canvas, const Paragraph& paragraph, const ParagraphStyle& style,
                           canvas::Pt x, canvas::Pt y, canvas::Pt width, std::string_view text, bool after_text);

}  // namespace qm::text
