#pragma once
// Setters of the border shorthands and longhands (physical and logical sides), the corner
// radii, the outline and box shadows. Same shape as every property handler
// (see style/setter_protocol.h).

#include <optional>
#include <string_view>

#include "style/setter_protocol.h"

namespace qm::style {

// All 44 border names but the radii, images, spacing and collapse.
bool set_border_property(std::string_view name, std::string_view value, SpecifiedStyle& s);
bool set_border_radius(std::string_view name, std::string_view value, SpecifiedStyle& s);
// The four physical and four logical corner longhands.
bool set_border_corner_radius(std::string_view name, std::string_view value, SpecifiedStyle& s);
// outline and its width, style, colour and offset longhands.
bool set_outline_property(std::string_view name, std::string_view value, SpecifiedStyle& s);
bool set_box_shadow(std::string_view name, std::string_view value, SpecifiedStyle& s);

// A border-radius value: horizontal radii of the top-left, top-right, bottom-right and
// bottom-left corners, then the vertical ones. The cascade reads substituted raw texts with it.
[[nodiscard]] std::optional<CornerRadiusLengths> parse_border_radius_value(std::string_view text);

}  // namespace qm::style
