#pragma once
// Drawing one line (or a positioned piece of one) in visual order: text that needs no
// bidirectional analysis goes to the run painter at once; other text is split into level runs,
// drawn left to right, each with its direction, the pen moving by each run's measured width.

#include <string_view>

#include "canvas/canvas.h"
#include "text/paragraph.h"
#include "text/resolved_fonts.h"

namespace qm::text {

// Whether the text can be drawn as one run without a direction: a left-to-right "normal"
// style and no character of type AL, R, RLE, RLI or RLO.
[[nodiscard]] bool bidi_quick_path(const ParagraphStyle& style, std::string_view text);

// Bidirectional lines are drawn in visual order, which readers that follow the content would
// read backwards. So on a canvas that records structure, each line of a text that needs the
// bidirectional algorithm is an element that reads as the line's text, while its marked content
// keeps the glyphs' own text, which extraction by position puts in order; the block's own
// element then only groups its lines, whose marked content would otherwise nest in its own.
// Whether a line of this text needs it.
[[nodiscard]] bool bidi_line_read_as_text(const canvas::Canvas& canvas, const ParagraphStyle& style,
                                          std::string_view text);
// Opens the element of one such line (closed by canvas_end_tag): its text without the direction
// controls and soft hyphens, which show nothing, and a space after it when one is drawn there.
void begin_bidi_line_reading(canvas::Canvas& canvas, std::string_view line_text, bool space_after);

// y is the top of the em box. resolved: the paragraph's style resolved in its registry, when
// the caller has it.
void bidi_reorder_runs(canvas::Canvas& canvas, const Paragraph& paragraph, canvas::Pt x, canvas::Pt y,
                       std::string_view text, const ResolvedFonts* resolved = nullptr);

}  // namespace qm::text
