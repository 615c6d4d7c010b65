#pragma once
// What every text measurement shares: soft hyphens removed before measuring, letter and word
// spacing added to a measured width, and the width of one tab stop interval.

#include <optional>
#include <string>
#include <string_view>

#include "canvas/pt.h"
#include "text/paragraph_style.h"

namespace qm::text {

// A copy without U+00AD, or nothing when the text holds none (no copy is made then).
[[nodiscard]] std::optional<std::string> strip_soft_hyphens(std::string_view text);
// width + letter spacing between adjacent characters + word spacing per U+0020, at least 0.
[[nodiscard]] canvas::Pt apply_text_spacing(canvas::Pt width, canvas::Pt letter_spacing, canvas::Pt word_spacing,
                                            std::string_view text);
// One tab stop interval for the style, given the width of one space; never negative.
[[nodiscard]] canvas::Pt resolve_tab_width(const ParagraphStyle& style, canvas::Pt space_width);
// The next tab stop after pen, stops every tab_width from origin; a pen on a stop moves a whole
// interval, a tab width of 0 leaves the pen where it is.
[[nodiscard]] canvas::Pt next_tab_stop(canvas::Pt origin, canvas::Pt pen, canvas::Pt tab_width);

}  // namespace qm::text
