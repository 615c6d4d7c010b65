#pragma once
// The text style of an element, derived from its resolved computed style: the family list
// becomes the computed font name (the first available family) plus the other families as
// fallbacks, the font size takes the style's scale factors, and the used line height is
// computed from the line-height value and the unscaled font size.

#include "style/computed_style.h"
#include "text/paragraph_style.h"

namespace qm::text {

[[nodiscard]] ParagraphStyle text_style_from_computed(const style::ComputedStyle& computed);

}  // namespace qm::text
