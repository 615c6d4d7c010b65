#pragma once
// Tagged text is read in content order, not by where its glyphs sit: a line that ends between
// two words gets a space glyph past its end, on the side the line ends, so that the next line's
// first word does not run on into its last.

#include "canvas/canvas.h"
#include "text/line_cache.h"
#include "text/paragraph.h"

namespace qm::text {

// Whether the line gets one: it ends between two words (word_break_after, see
// word_break_before), the canvas draws word spaces and the line's text holds none there.
[[nodiscard]] bool draws_word_break_space(const canvas::Canvas& canvas, const ParagraphLine& line, bool word_break_after);

// Draws it for the line drawn from line_x in the paragraph's style, text_y the top of its em box.
void draw_word_break_space(canvas::Canvas& canvas, const Paragraph& paragraph, const ParagraphLine& line,
                           canvas::Pt line_x, canvas::Pt text_y);

}  // namespace qm::text
