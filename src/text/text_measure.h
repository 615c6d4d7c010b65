#pragma once
// The advance width of a piece of text set in a paragraph's style: glyph advances in the
// resolved fonts with fallback, letter and word spacing, tab stops and small capitals; soft
// hyphens never count. Widths are cached per paragraph under the text without soft hyphens.

#include <string>
#include <string_view>
#include <vector>

#include "canvas/pt.h"
#include "text/paragraph.h"

namespace qm::text {

struct SmallCapsRun {
    std::string text;
    bool reduced = false;  // upper-cased lower-case letters, set at the reduced size
    friend bool operator==(const SmallCapsRun&, const SmallCapsRun&) = default;
};

// Runs of lower-case letters (upper-cased, reduced) alternating with runs of everything else.
[[nodiscard]] std::vector<SmallCapsRun> small_caps_runs(std::string_view text);
// 0.7 of the font size, snapped to the CSS pixel grid.
[[nodiscard]] canvas::Pt reduced_small_caps_size(canvas::Pt font_size);
// The paragraph's style for one small-caps run: small caps off, reduced size when reduced.
[[nodiscard]] ParagraphStyle small_caps_run_style(const ParagraphStyle& style, bool reduced);

// The glyph advances of text in the style's fonts with fallback (without a registry, in the
// standard-14 variant of the family); no spacing, tabs or small capitals.
[[nodiscard]] canvas::Pt measure_style_glyph_width(const fonts::FontRegistry* registry, const ParagraphStyle& style,
                                                   std::string_view text);

// The glyph advances with letter and word spacing, small capitals at their reduced size; no
// tabs and no cache (for a caller that caches on its own).
[[nodiscard]] canvas::Pt measure_styled_text(const fonts::FontRegistry* registry, const ParagraphStyle& style,
                                             std::string_view text);

// Never negative; never fails.
[[nodiscard]] canvas::Pt measure_text_segment(const Paragraph& paragraph, std::string_view text);

}  // namespace qm::text
