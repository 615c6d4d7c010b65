#pragma once
// CSS-like texts of the computed transform list, filter chains and clip-path shapes, for the
// style signature. Pure writers that never fail.

#include <string>
#include <string_view>

#include "canvas/filter_spec.h"
#include "css/shape_types.h"
#include "style/value_types.h"

namespace qm::style {

// "none", or the functions in list order: translate(10.000pt, 20.000pt) rotate(1.570796rad) ...
[[nodiscard]] std::string transform_list_text(const TransformList& list);

// The chain in a fixed order (blur, drop shadows, brightness, contrast, invert, sepia,
// hue-rotate, opacity, saturate) without its neutral amounts; "none" when nothing is left.
[[nodiscard]] std::string filter_chain_text(const canvas::PaintFilterSpec& filter);

// The text of a shape: "circle(50.000% at 50.000% 50.000%)", "path(\"M0 0\")", ...; empty for
// a reference box alone.
[[nodiscard]] std::string basic_shape_text(const css::BasicShape& shape);
// The text inside inset(): four insets, then " round " and the corner radii when given.
[[nodiscard]] std::string inset_shape_text(const css::InsetShape& inset);
[[nodiscard]] std::string shape_radius_text(const css::ShapeRadius& radius);
[[nodiscard]] std::string control_point_text(const css::ControlPoint& point);
// The text for a double-quoted CSS string: backslash and quote escaped, line feed, carriage
// return and tab as \a, \d and \9 each followed by a space.
[[nodiscard]] std::string escape_css_string(std::string_view text);

}  // namespace qm::style
