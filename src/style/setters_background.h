#pragma once
// Setters of the background and mask layers and of the image borders (border-image and
// mask-border). Same shape as every property handler (see style/setter_protocol.h).

#include <string_view>

#include "style/setter_protocol.h"

namespace qm::style {

bool set_background(std::string_view name, std::string_view value, SpecifiedStyle& s);
bool set_background_color(std::string_view name, std::string_view value, SpecifiedStyle& s);
bool set_background_image(std::string_view name, std::string_view value, SpecifiedStyle& s);
bool set_background_blend_mode(std::string_view name, std::string_view value, SpecifiedStyle& s);
bool set_background_attachment(std::string_view name, std::string_view value, SpecifiedStyle& s);
bool set_background_clip(std::string_view name, std::string_view value, SpecifiedStyle& s);
bool set_background_origin(std::string_view name, std::string_view value, SpecifiedStyle& s);
bool set_background_position(std::string_view name, std::string_view value, SpecifiedStyle& s);
// background-position-x and background-position-y.
bool set_background_position_axis(std::string_view name, std::string_view value, SpecifiedStyle& s);
bool set_background_repeat(std::string_view name, std::string_view value, SpecifiedStyle& s);
bool set_background_size(std::string_view name, std::string_view value, SpecifiedStyle& s);

// mask and -webkit-mask.
bool set_mask(std::string_view name, std::string_view value, SpecifiedStyle& s);
// The mask longhands, prefixed or not: clip, composite, image, mode, origin, position, repeat, size.
bool set_mask_layer_property(std::string_view name, std::string_view value, SpecifiedStyle& s);

// border-image and mask-border, their slice, source, width, outset and repeat longhands.
bool set_image_border_property(std::string_view name, std::string_view value, SpecifiedStyle& s);

}  // namespace qm::style
