#pragma once
// Setters of the compositing and 3-D properties: will-change, transform-box, the transform and
// perspective origins and perspective. Same shape as every property handler
// (see style/setter_protocol.h).

#include <string_view>

#include "style/setter_protocol.h"

namespace qm::style {

bool set_will_change(std::string_view name, std::string_view value, SpecifiedStyle& s);
bool set_transform_box(std::string_view name, std::string_view value, SpecifiedStyle& s);
// transform-origin and perspective-origin.
bool set_origin(std::string_view name, std::string_view value, SpecifiedStyle& s);
bool set_perspective(std::string_view name, std::string_view value, SpecifiedStyle& s);

}  // namespace qm::style
