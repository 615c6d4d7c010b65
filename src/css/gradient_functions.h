#pragma once
// The CSS gradient functions (CSS Images Level 3 and 4): linear-gradient(), radial-gradient(),
// conic-gradient() and their repeating- forms, read into the gradient variants of CssImage.
// Colours and stop offsets are resolved here as far as possible without a box; stop positions
// that need the gradient line's length travel on as GradientStopPosition values.

#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "css/image_types.h"

namespace qm::css {

// The shape, size and centre written before the colour stops of a radial gradient.
struct RadialPrelude {
    RadialShape shape = RadialShape::Ellipse;
    RadialSize size;
    GradientCenter center_x;
    GradientCenter center_y;
    friend bool operator==(const RadialPrelude&, const RadialPrelude&) = default;
};

// "from <angle>" and "at <position>" of a conic gradient.
struct ConicPrelude {
    float start_angle_deg = 0.0f;
    GradientCenter center_x;
    GradientCenter center_y;
    friend bool operator==(const ConicPrelude&, const ConicPrelude&) = default;
};

// A colour stop whose position may mix a length with a fraction of the gradient line.
struct LengthPercentStop {
    Color color;
    float alpha = 1.0f;
    std::optional<GradientStopPosition> position;
    friend bool operator==(const LengthPercentStop&, const LengthPercentStop&) = default;
};

// Each reads the whole text of one image value; nothing when it is not that gradient.
[[nodiscard]] std::optional<CssImage> parse_linear_gradient(std::string_view text);
[[nodiscard]] std::optional<CssImage> parse_radial_gradient(std::string_view text);
[[nodiscard]] std::optional<CssImage> parse_conic_gradient(std::string_view text);

// An angle in degrees, or a "to <side>" direction; nothing when the argument is a stop.
[[nodiscard]] std::optional<float> parse_linear_gradient_direction(std::string_view first_argument);
[[nodiscard]] std::optional<RadialPrelude> parse_radial_shape_position(std::string_view first_argument);
[[nodiscard]] std::optional<ConicPrelude> parse_conic_gradient_prelude(std::string_view first_argument);
// Keywords with optional px/pt offsets and free percentages or lengths; (x, y).
[[nodiscard]] std::optional<std::pair<GradientCenter, GradientCenter>> parse_gradient_center(std::string_view text);
// A colour with zero, one or two positions: one or two stops.
[[nodiscard]] std::optional<std::vector<LengthPercentStop>> parse_length_color_stop(std::string_view text);

}  // namespace qm::css
