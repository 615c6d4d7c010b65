#pragma once
// Small readings of a computed style that the builders share: display groups, the break hints
// a flowable reports, and the text style of a run.

#include <algorithm>
#include <iterator>

#include "layout/break_hints.h"
#include "style/computed_style.h"
#include "text/paragraph_style.h"

namespace qm::story {

using style::DisplayKind;

// inline, inline-block, inline-table, inline-flex, inline-grid.
[[nodiscard]] bool is_inline_level(DisplayKind display);
// flex, inline-flex, grid, inline-grid.
[[nodiscard]] bool is_flex_or_grid(DisplayKind display);
[[nodiscard]] bool is_grid(DisplayKind display);
// The block-level display a floated box or a flex or grid item takes (CSS 2.1 §9.7, CSS Display
// §2.7): an inline-level display becomes its block-level twin, a table-internal one block.
[[nodiscard]] DisplayKind blockified_display(DisplayKind display);
[[nodiscard]] bool is_list_item(DisplayKind display);
[[nodiscard]] bool is_table(DisplayKind display);
// A row group, row, cell, column, column group or caption: a box with a place in a table.
[[nodiscard]] bool is_table_part(DisplayKind display);

// An absolute length of zero; a zero percentage or em is not one.
[[nodiscard]] inline bool is_zero(const css::CssLength& length) {
    return length == css::CssLength::absolute(canvas::Pt{});
}
[[nodiscard]] bool all_zero(const auto& lengths) {
    return std::all_of(std::begin(lengths), std::end(lengths), [](const css::CssLength& l) { return is_zero(l); });
}

// A length that is not auto, inherit or initial.
[[nodiscard]] bool is_definite(const css::CssLength& length);

// break-before, break-after, break-inside, orphans, widows and the named page.
[[nodiscard]] layout::BreakHints break_hints_of(const style::ComputedStyle& style);

// The text style of the element's runs: its ellipsis cleared when overflow is visible.
[[nodiscard]] text::ParagraphStyle run_text_style(const style::ComputedStyle& style);
// The text style of an inline item's text: without text-indent, which the block the item's line
// belongs to applies once to that line, not to each item.
[[nodiscard]] text::ParagraphStyle inline_item_text_style(const style::ComputedStyle& style);

}  // namespace qm::story
