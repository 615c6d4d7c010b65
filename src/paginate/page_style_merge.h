#pragma once
// Operations on the @page records that page templates are built from: a page's margins
// resolved against its size, one page style merged over another (how :first, :left, :right,
// :blank and named pages refine the rules for all pages), whether the rules say anything
// beyond the all-pages size and margins, and the lock options' clearing of sizes and margins.

#include <optional>

#include "canvas/pt.h"
#include "css/page_style.h"
#include "paint/box_geometry.h"

namespace qm::paginate {

using canvas::Pt;
using paint::EdgeInsets;

// Nothing when the style sets no margin slot. Otherwise each side is its absolute length, else
// its fraction of the page height (top, bottom) or width (left, right) in single precision (a
// non-finite fraction or product gives 0), else the default.
[[nodiscard]] std::optional<EdgeInsets> compute_page_box_metrics(const css::PageStyle& style,
                                                                 const EdgeInsets& default_margins,
                                                                 Pt page_width, Pt page_height);

// A copy of `base` in which every field `override_style` sets wins: a margin side as a unit, the
// footnote area member by member, and each margin box merged into the base's box of the same id
// (or appended).
[[nodiscard]] css::PageStyle merge_page_styles(const css::PageStyle& base, const css::PageStyle& override_style);

// The text-related fields: colour, font size, counter reset or increment, any footnote-area
// member, line height, font family, font weight.
[[nodiscard]] bool page_style_has_content(const css::PageStyle& style);

// True when the all-pages style has a margin box, a bleed, marks or an orientation; when a
// :first, :left, :right or :blank style sets a size, a margin, a background, a margin box or
// any field of page_style_has_content; or when there is a named page.
[[nodiscard]] bool page_rules_have_content(const css::PageRules& rules);

// Every style's size (under a locked page size) or margin slots (under locked margins), named
// pages included, so the templates take the engine's values.
void clear_page_sizes(css::PageRules& rules);
void clear_page_margins(css::PageRules& rules);

}  // namespace qm::paginate
