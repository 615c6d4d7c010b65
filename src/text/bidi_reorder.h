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

// y is the top of the em box. resolved: the paragraph's style resolved in its registry, when
// the caller has it.
void bidi_reorder_runs(canvas::Canvas& canvas, const Paragraph& paragraph, canvas::Pt x, canvas::Pt y,
                       std::string_view text, const ResolvedFonts* resolved = nullptr);

}  // namespace qm::text
