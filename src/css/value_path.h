#pragma once
// The free-outline functions of clip-path: path() with SVG path data in CSS pixels, converted
// to points at once, and shape() with its drawing commands, whose coordinates stay unresolved
// lengths for the clip builder (CSS Shapes Level 1 §3.2, Level 2 shape()). A failure anywhere
// gives no value: there is no partial path or command list.

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "css/shape_types.h"

namespace qm::css {

// The first "path(" anywhere in the text, with an optional fill rule and the path data as a
// quoted string or as plain text.
[[nodiscard]] std::optional<BasicShape::Path> parse_path_shape_function(std::string_view text);
// SVG path data (CSS pixels) as path segments in points; arcs arrive as curves.
[[nodiscard]] std::vector<PathSegment> path_data_to_points(std::string_view data);
// The first "shape(" anywhere in the text: "[fill rule] from <position>, <command>, ...".
[[nodiscard]] std::optional<BasicShape::Shape> parse_shape_function(std::string_view text);

// "by" gives true (relative), "to" false (absolute), in any letter case.
[[nodiscard]] std::optional<bool> parse_by_to_keyword(std::string_view token);
// Relative: exactly two lengths. Absolute: a position of one, two or four tokens.
[[nodiscard]] std::optional<ShapePoint> parse_shape_coordinate_pair(std::span<const std::string> tokens,
                                                                    bool relative);
// Two lengths (from the segment's start), two lengths "from start|end|origin", or a position
// (from the origin of the reference box).
[[nodiscard]] std::optional<ControlPoint> parse_shape_control_point(std::span<const std::string> tokens);

// The control points after "with" in curve: one, or two separated by "/".
struct CurveControls {
    ControlPoint control1;
    std::optional<ControlPoint> control2;
};
[[nodiscard]] std::optional<CurveControls> parse_curve_control_points(std::span<const std::string> tokens);

}  // namespace qm::css
