#pragma once
// One font run of a painted line. East Asian text set in a CFF fallback face is recorded as the
// face's own glyphs (one glyph and advance per character, no shaping) with the text drawn again
// invisibly on top so it stays searchable; every other run goes to the string painter.

#include <cstdint>
#include <functional>
#include <string_view>

#include "canvas/canvas.h"
#include "fonts/registry.h"
#include "text/paragraph_style.h"

namespace qm::text {

// The paragraph painter's string drawing of a run at (x, y) in the named font.
using StringRunPainter = std::function<void(canvas::Canvas& canvas, canvas::Pt x, canvas::Pt y, std::string_view text)>;

// The text rendering mode that paints nothing: the text is only selected and read.
inline constexpr std::uint8_t kInvisibleText = 3;

[[nodiscard]] bool east_asian_char(char32_t c);

void record_glyph_run(const fonts::FontRegistry& registry, canvas::Canvas& canvas, const ParagraphStyle& style,
                      std::string_view font_name, std::string_view primary_font_name, canvas::Pt x, canvas::Pt y,
                      std::string_view text, const StringRunPainter& draw_text_run_styled);

}  // namespace qm::text
