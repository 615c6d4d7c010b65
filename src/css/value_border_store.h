#pragma once
// Writing border side values into a declaration block: the eight side slots, the all-sides
// border-color slot, the per-side revert-layer flags and the declaration log that the cascade
// replays in order. Side 0 addresses the four physical sides at once.

#include <cstdint>

#include "css/value_border.h"
#include "style/specified_style.h"

namespace qm::css {

// `color` may be a Raw text, which the cascade resolves.
void set_border_color_side(std::uint8_t side, style::SpecifiedStyle& s, const style::CssColorValue& color);
void set_border_width_side(std::uint8_t side, style::SpecifiedStyle& s, const LengthOrRaw& width);
void set_border_style_side(std::uint8_t side, style::SpecifiedStyle& s, std::uint8_t style_code);
void revert_layer_border_color_side(style::SpecifiedStyle& s, std::uint8_t side);
void revert_layer_border_width_side(style::SpecifiedStyle& s, std::uint8_t side);

}  // namespace qm::css
