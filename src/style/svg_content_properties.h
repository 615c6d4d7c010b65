#pragma once
// The properties of SVG content that HTML boxes do not have: painting (SVG 2 §13), markers
// (§13.7), the text anchor (§11.10.1) and gradient stops (§14.2.1.3). A document's style sheets set them for the elements of
// svg drawings written inline, so rules that declare only them are kept for those elements.

#include <span>
#include <string_view>

#include "css/declarations.h"

namespace qm::style {

[[nodiscard]] bool is_svg_content_property(std::string_view lowered_name);
// All of them but the stop properties inherit.
[[nodiscard]] bool is_inherited_svg_content_property(std::string_view lowered_name);
// Whether one of the declarations of that importance sets such a property.
[[nodiscard]] bool declares_svg_content_property(std::span<const css::Declaration> declarations, bool important);

}  // namespace qm::style
