#pragma once
// Filter lists (Filter Effects Level 1 §5) for `filter` and `backdrop-filter`, and blend-mode
// keywords (Compositing and Blending Level 2). A filter list parses whole or not at all; its
// lengths are resolved at once against the font sizes given, and its summary factors stay
// finite.

#include <cstdint>
#include <optional>
#include <string_view>

#include "canvas/filter_spec.h"
#include "css/value_types.h"

namespace qm::css {

using canvas::FilterDropShadowSpec;
using canvas::PaintFilterSpec;

// "none" is the identity chain; nothing when the value is rejected. em resolves against
// `font_size`, rem against `root_font_size`.
[[nodiscard]] std::optional<PaintFilterSpec> parse_filter_list(std::string_view text, I32F32 font_size,
                                                               I32F32 root_font_size);
// The arguments of drop-shadow(): two or three lengths and at most one colour, in any order.
[[nodiscard]] std::optional<FilterDropShadowSpec> parse_drop_shadow_args(std::string_view text, I32F32 font_size,
                                                                         I32F32 root_font_size);
// Absolute, em, rem and percentage-free calc() lengths in points; nothing for the others.
[[nodiscard]] std::optional<Pt> resolve_filter_length(const CssLength& length, I32F32 font_size,
                                                      I32F32 root_font_size);

// The canvas::BlendMode code of a blend-mode keyword, or kNoKeyword (255).
[[nodiscard]] std::uint8_t parse_blend_mode(std::string_view text);

}  // namespace qm::css
