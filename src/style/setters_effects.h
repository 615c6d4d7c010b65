#pragma once
// Setters of the compositing and 3-D properties: filters, clipping, blending, will-change, the
// transforms with their box, style and origins, and perspective. Same shape as every property
// handler (see style/setter_protocol.h).

#include <optional>
#include <string_view>

#include "canvas/filter_spec.h"
#include "style/setter_protocol.h"

namespace qm::style {

// filter and backdrop-filter.
bool set_filter(std::string_view name, std::string_view value, SpecifiedStyle& s);
bool set_clip(std::string_view name, std::string_view value, SpecifiedStyle& s);
bool set_clip_path(std::string_view name, std::string_view value, SpecifiedStyle& s);
bool set_mix_blend_mode(std::string_view name, std::string_view value, SpecifiedStyle& s);
bool set_will_change(std::string_view name, std::string_view value, SpecifiedStyle& s);
// transform, translate, rotate and scale.
bool set_transform(std::string_view name, std::string_view value, SpecifiedStyle& s);
bool set_transform_style_property(std::string_view name, std::string_view value, SpecifiedStyle& s);
bool set_transform_box(std::string_view name, std::string_view value, SpecifiedStyle& s);
// transform-origin and perspective-origin.
bool set_origin(std::string_view name, std::string_view value, SpecifiedStyle& s);
bool set_perspective(std::string_view name, std::string_view value, SpecifiedStyle& s);

// Filter lengths of a declaration block resolve against the default text size, 12 pt, for both
// the element's and the root's font size; the cascade parses the kept text again at the
// element's own sizes.
[[nodiscard]] std::optional<canvas::PaintFilterSpec> parse_block_filter_list(std::string_view text);

}  // namespace qm::style
