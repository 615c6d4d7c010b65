#pragma once
// What the table builders read off table elements: the span attributes of HTML tables, and the
// border of a table part (table, row group, row, column, cell) in the form the table model
// stores it.

#include <cstdint>
#include <optional>
#include <string_view>

#include "canvas/pt.h"
#include "html/dom.h"
#include "layout/table/table_model.h"
#include "style/computed_style.h"

namespace qm::story {

// Column counts and spans from attributes stop where browsers stop.
inline constexpr std::uint32_t kMaxTableColumns = 1000;
inline constexpr std::uint32_t kMaxTableRowSpan = 65534;

// An unsigned decimal number after one optional "+", the text trimmed first; nothing when it is
// anything else or above 4294967295.
[[nodiscard]] std::optional<std::uint32_t> parse_html_unsigned(std::string_view text);

// The "span" of a col or colgroup: 1 when absent, invalid or 0, at most kMaxTableColumns.
[[nodiscard]] std::uint32_t html_span_attribute(const html::NodeRef& node);

// A border width that draws something: a positive absolute length, a positive percent, em or
// rem amount, a calc() with a positive part, or any clamp() or font-relative form.
[[nodiscard]] bool border_width_counts(const css::CssLength& width);

// text-align against the direction as the table model's code: start left in ltr and right in
// rtl, end the opposite; 0 left, 1 centre, 2 right, 3 justify.
[[nodiscard]] std::uint8_t table_cell_text_align(const style::ComputedStyle& style);

// One part's border as the table model stores it: style codes none and hidden become 0 (solid),
// hidden kept as its flag; each side's colour is its own, else border-color, else color.
using layout::SideBorders;
[[nodiscard]] SideBorders side_borders(const style::ComputedStyle& style);

// The border of a col or colgroup; nothing when no width counts and no side is hidden (a hidden
// side with zero width still suppresses the borders it collapses with).
[[nodiscard]] std::optional<layout::BoxBorderSpec> table_part_borders(const style::ComputedStyle& style);

}  // namespace qm::story
