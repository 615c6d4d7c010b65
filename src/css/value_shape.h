#pragma once
// Basic shapes (CSS Shapes Level 1 §3, Level 2 rect() and xywh()) and the clip-path value
// built from them: a shape function or url() with an optional geometry box, a box alone, none,
// or a CSS-wide keyword. Lengths stay unresolved; nothing is reported, a failure is no value.

#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "css/shape_types.h"

namespace qm::css {

// A whole clip-path value; nothing when it is invalid. Box keywords may stand before or after
// the function; the first shape function found in the rest wins.
[[nodiscard]] std::optional<ClipPathValue> parse_basic_shape(std::string_view text);

// Each reads the first occurrence of its function anywhere in the text.
[[nodiscard]] std::optional<BasicShape::Xywh> parse_xywh_shape_function(std::string_view text);
// Also the value of the clip property.
[[nodiscard]] std::optional<BasicShape::Rect> parse_rect_shape_function(std::string_view text);
[[nodiscard]] std::optional<BasicShape::Polygon> parse_polygon_shape_function(std::string_view text);

// A length or closest-side, farthest-side, closest-corner, farthest-corner.
[[nodiscard]] std::optional<ShapeRadius> parse_shape_radius(std::string_view token);

// The tokens before "round" and the corner radii after it (absent without "round"); nothing
// when the radii are malformed.
struct RoundSplit {
    std::vector<std::string> before;
    std::optional<RoundRadii> radii;
};
[[nodiscard]] std::optional<RoundSplit> split_round_radii(std::span<const std::string> tokens);
// One to four lengths expanded to the four corners like margins: a | a b | a b c | a b c d.
[[nodiscard]] std::optional<std::array<CssLength, 4>> parse_corner_radius_list(std::string_view text);

}  // namespace qm::css
