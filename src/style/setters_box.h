#pragma once
// Setters of the box properties: display and all, the sizes, aspect-ratio and box-sizing, the
// margins, paddings and insets, positioning and flow, overflow, visibility and compositing.
// Each takes the lower-cased property name, the declared value and the block to fill, and
// answers whether the block took the declaration (see style/setter_protocol.h).

#include <string_view>

#include "style/setter_protocol.h"

namespace qm::style {

bool set_display(std::string_view name, std::string_view value, SpecifiedStyle& s);
// Resets the whole block but its direction and custom properties.
bool set_all(std::string_view name, std::string_view value, SpecifiedStyle& s);

// The twelve width and height properties, physical and logical.
bool set_box_size(std::string_view name, std::string_view value, SpecifiedStyle& s);
bool set_aspect_ratio(std::string_view name, std::string_view value, SpecifiedStyle& s);
bool set_box_sizing(std::string_view name, std::string_view value, SpecifiedStyle& s);

// margin and padding with their sides, physical and logical.
bool set_box_side(std::string_view name, std::string_view value, SpecifiedStyle& s);
// inset, top, right, bottom, left and the logical insets.
bool set_inset(std::string_view name, std::string_view value, SpecifiedStyle& s);

bool set_position(std::string_view name, std::string_view value, SpecifiedStyle& s);
bool set_z_index(std::string_view name, std::string_view value, SpecifiedStyle& s);
bool set_float(std::string_view name, std::string_view value, SpecifiedStyle& s);
bool set_clear(std::string_view name, std::string_view value, SpecifiedStyle& s);
bool set_order(std::string_view name, std::string_view value, SpecifiedStyle& s);

bool set_overflow(std::string_view name, std::string_view value, SpecifiedStyle& s);
// overflow-x, overflow-y, overflow-inline and overflow-block.
bool set_overflow_axis(std::string_view name, std::string_view value, SpecifiedStyle& s);
bool set_overflow_clip_margin(std::string_view name, std::string_view value, SpecifiedStyle& s);
bool set_scrollbar_gutter(std::string_view name, std::string_view value, SpecifiedStyle& s);
bool set_visibility(std::string_view name, std::string_view value, SpecifiedStyle& s);
bool set_isolation(std::string_view name, std::string_view value, SpecifiedStyle& s);
bool set_opacity(std::string_view name, std::string_view value, SpecifiedStyle& s);

}  // namespace qm::style
