#pragma once
// Operations on the @page records: a page style's four margins resolved against the page size,
// one page style refined by another (how :first, :left, :right and :blank refine the all-pages
// style), and whether a document's page rules say anything beyond the all-pages size and margins.

#include <array>
#include <optional>

#include "css/page_style.h"

namespace qm::css {

// Top, right, bottom, left: the order of PageStyle::margins.
using PageMarginValues = std::array<Pt, 4>;

// Nothing when the style sets no margin slot. Otherwise each side is its absolute length, else
// its fraction of the page height (top, bottom) or width (left, right) formed in single
// precision (a non-finite fraction or product gives 0), else the default.
[[nodiscard]] std::optional<PageMarginValues> compute_page_box_metrics(const PageStyle& style,
                                                                      const PageMarginValues& defaults,
                                                                      Pt page_width, Pt page_height);

// A copy of `base` in which every field that `override_style` sets wins: each margin side as a
// unit, the footnote area member by member, and margin boxes merged by their id (new ids
// appended in the override's order).
[[nodiscard]] PageStyle merge_page_styles(const PageStyle& base, const PageStyle& override_style);

// True when the all-pages style has a margin box, a bleed, marks or an orientation; when a
// :first, :left, :right or :blank style sets its size, a margin, its background, a margin box or
// any text field; or when there is a named page.
[[nodiscard]] bool page_rules_have_content(const PageRules& rules);

// True when the style sets its colour, font size, page counter reset or increment, a footnote
// area member, line height, font family or font weight.
[[nodiscard]] bool page_style_has_content(const PageStyle& style);

}  // namespace qm::css
