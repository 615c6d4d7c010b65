#pragma once
// The font-relative units ex, ch, cap, lh and rlh of a style: the five lengths they stand for,
// and the rewrite of a finished style's box lengths into lengths without those units, so that
// layout resolves them against containing blocks and the em and rem sizes alone.

#include "css/value_font.h"
#include "fonts/registry.h"
#include "style/computed_style.h"

namespace qm::style {

// ex, ch, cap, lh and rlh in points.
using FontRelativeMetrics = css::FontRelativeRefs;

// ex, ch and cap are 0.5, 0.6 and 0.7 of the font size (exact integer milli-points) unless the
// registry measures the style's font; lh is the style's line height at its font size and rlh
// the root line height. `registry` may be null.
[[nodiscard]] FontRelativeMetrics font_relative_metrics(const ComputedStyle& style, const fonts::FontRegistry* registry);

// A font-relative sum with its ex, ch, cap, lh and rlh terms made absolute, in the simplest
// form that holds the rest; a min(), max() or clamp() length with those terms made absolute
// wherever they stand in it; every other length unchanged.
[[nodiscard]] CssLength absolutize_font_relative_length(const FontRelativeMetrics& metrics, const CssLength& length);

// Rewrites the style's sizes, box sides, insets, text indent, outline, flex basis, gaps,
// column rule width, a tab size given as a length, and every custom-property length.
void resolve_font_relative_lengths(ComputedStyle& style, const fonts::FontRegistry* registry);

// The length a child inherits: its em part computed against the parent's font size, as an em
// length computes to an absolute one, so that a child of another size keeps the parent's value;
// a percentage is left for the child's own containing block.
[[nodiscard]] CssLength inherited_length(const CssLength& length, const ComputedStyle& parent);

// Sets letter and word spacing held relative to the font in points against the element's own
// font size and face: em and percentages scale the font size, ex, ch and cap measure the face.
void resolve_relative_spacing(ComputedStyle& style, const fonts::FontRegistry* registry);

}  // namespace qm::style
