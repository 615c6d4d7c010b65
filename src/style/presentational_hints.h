#pragma once
// HTML's presentational attributes (align, valign, width, height, bgcolor, nowrap, the font
// element's color, face and size, body's text, a table's cellspacing, its border on it and its
// cells, its cellpadding on its cells, a list's or list item's type) as the CSS declarations they
// stand for. They override the default stylesheet, and every document rule overrides them.

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "canvas/pt.h"
#include "css/element_info.h"
#include "style/specified_style.h"

namespace qm::style {

// A dimension attribute ("120", " 50% ", "80px") as a CSS length or percentage: leading
// whitespace, digits with an optional fraction, then "%" or anything ignored. Nothing for a value
// without leading digits (a sign included) or equal to zero.
[[nodiscard]] std::optional<std::string> html_dimension_css(std::string_view attribute);

// A colour attribute as CSS: "#rrggbb", "#rgb" or a colour name, surrounding whitespace ignored.
// Nothing for any other form and for "transparent".
[[nodiscard]] std::optional<std::string> html_color_css(std::string_view attribute);

// A font element's size ("1" to "7", or "+n"/"-n" from 3, clamped to 1..7) as a font-size keyword.
[[nodiscard]] std::optional<std::string_view> html_font_size_keyword(std::string_view attribute);

// A table's length attribute (cellpadding, cellspacing, border) as a number of CSS pixels: the
// trimmed text a plain number after at most one "+". Nothing for any other text (a unit suffix
// included) and for a negative or non-finite number.
[[nodiscard]] std::optional<float> html_pixel_count(std::string_view attribute);

// Whether the element carries an attribute that gives it a hint (its style then depends on it).
[[nodiscard]] bool has_presentational_hints(const css::ElementInfo& element);

// The element's hints as one declaration block; null when it has none that parse. `ancestors`
// (outermost first) give a cell its table's.
[[nodiscard]] std::unique_ptr<const SpecifiedStyle> presentational_hints_block(
    const css::ElementInfo& element, std::span<const css::ElementInfo> ancestors, Pt viewport_width,
    Pt viewport_height);

}  // namespace qm::style
