#pragma once
// Recording one run of a paragraph line: soft hyphens removed, tabs expanded to stops, small
// capitals at the reduced size, then either one string in a standard-14 font (no registry) or
// the font runs that cover the text, each with its fallback trace, letter and word spacing
// applied character by character. The run's direction travels in its text as override marks.

#include <cstdint>
#include <string>
#include <string_view>

#include "canvas/canvas.h"
#include "fonts/registry.h"
#include "text/paragraph.h"
#include "text/resolved_fonts.h"

namespace qm::text {

// The direction a run is drawn with (None: no direction given).
enum class DrawDirection : std::uint8_t { LeftToRight = 0, RightToLeft = 1, None = 2 };

// U+202D text U+202C, U+202E text U+202C, or the text unchanged.
[[nodiscard]] std::string mark_run_direction(std::string_view text, DrawDirection direction);

// y is the top of the em box (baseline at y + font size). resolved: the paragraph's style
// resolved in its registry, when the caller has it.
void draw_runs_with_font_fallback(canvas::Canvas& canvas, const Paragraph& paragraph, canvas::Pt x, canvas::Pt y,
                                  std::string_view text, DrawDirection direction,
                                  const ResolvedFonts* resolved = nullptr);

// The end of every registry-backed text path: font name and size, feature markers, and the
// text drawn plain, slanted or emboldened when the face lacks the style's weight or slant.
void draw_text_run_styled(const fonts::FontRegistry& registry, canvas::Canvas& canvas, const ParagraphStyle& style,
                          std::string_view font_name, canvas::Pt x, canvas::Pt y, std::string text);

}  // namespace qm::text
