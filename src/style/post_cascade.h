#pragma once
// The steps that finish an element's style once every declaration block has been merged: the
// font size and line height held as var() text, the absolute line height, the primary font, the
// font-size-adjust factor, the border width normalisation and the counter-style definitions
// that list styles and counters name.

#include "css/definition_rules.h"
#include "css/page_style.h"
#include "fonts/registry.h"
#include "style/computed_style.h"
#include "style/counter_styles.h"

namespace qm::style {

// A font size held as text is resolved (var() references, the font shorthand marker, units
// against the viewport); the text stays when it cannot be.
void resolve_pending_font_size(ComputedStyle& style, Pt viewport_width, Pt viewport_height);
void resolve_pending_line_height(ComputedStyle& style);
// An em, percentage or calc() line height becomes an absolute length against the element's font
// size; a negative result leaves it as it was. Numbers stay factors.
void absolutize_line_height(ComputedStyle& style, Pt viewport_width, Pt viewport_height);
// `font_name`, the font everything after the cascade measures and draws with, becomes the
// first family of the list the registry holds (CSS Fonts 4, font-family: the first available
// one). It stays the first family when none is held or there is no registry: text then falls
// back to a standard-14 face.
void select_available_font_family(ComputedStyle& style, const fonts::FontRegistry* registry);
// The font-size-adjust factor: the declared ratio over the font's x-height ratio, at most 1024;
// 1.0 when no ratio is declared or the factor is not usable. `registry` may be null.
void apply_font_size_adjust(ComputedStyle& style, const fonts::FontRegistry* registry);
// The size the element's text is set at: its font size scaled and adjusted as above.
[[nodiscard]] I32F32 used_font_size(const ComputedStyle& style);
// Sides whose style is none or hidden get width 0, an outline that is not visible width 0, and
// an unset border colour is derived from the sides of non-zero width when they agree.
void normalize_border_widths(ComputedStyle& style);
// white-space is a shorthand of white-space-collapse and text-wrap-mode (CSS Text 4 §3), but
// its computed value keeps pre and nowrap as keywords that forbid wrapping. Where
// text-wrap-mode wraps after all (declared after the shorthand, or on a descendant), they
// become pre-wrap and normal, which keep their spaces and line feeds alike and wrap.
void reconcile_white_space_with_wrap_mode(ComputedStyle& style);
// The definitions of the counter styles that the list style and the counters of `content` name.
void attach_counter_styles(ComputedStyle& style, const CounterStyleMap& counter_styles);
// The same for the page counters that the margin boxes of every @page rule show.
void attach_margin_counter_styles(css::PageRules& rules, const CounterStyleMap& counter_styles);

}  // namespace qm::style
