#pragma once
// The declarations of an @page rule's margin boxes and footnote area. These records do not go
// through the property setters: each knows a small fixed set of properties, takes absolute
// lengths only, and ignores every other property. A value that does not parse unsets its
// field, so the last declaration of a property always decides.

#include "css/declarations.h"
#include "css/page_style.h"

namespace qm::css {

// color, background-color (or background, the whole value as a colour), width, font-size,
// font-family, font-weight, line-height and content; the name is matched ASCII-lower-cased.
void apply_margin_box_declaration(MarginBoxStyle& style, const Declaration& declaration);

// border-top-width, border-top-color, border-top-style, border-top, padding-top, max-height.
void apply_footnote_area_declaration(FootnoteAreaStyle& style, const Declaration& declaration);

// Field by field, the later record's set fields win; neither input changes.
[[nodiscard]] MarginBoxStyle merge_margin_box_style(const MarginBoxStyle& earlier, const MarginBoxStyle& later);
// The members that `later` sets replace those of `into`.
void merge_footnote_area_style(FootnoteAreaStyle& into, const FootnoteAreaStyle& later);

}  // namespace qm::css
