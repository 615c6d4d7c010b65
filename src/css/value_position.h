#pragma once
// Positions: background and mask layer positions (each axis measured from its own edge),
// positions inside shapes (lengths from the left and top edges), and transform origins.

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "css/value_types.h"
#include "css/image_types.h"

namespace qm::css {

// Lengths measured from the left and top edges of the reference box.
struct CssPosition {
    CssLength x;
    CssLength y;
    friend bool operator==(const CssPosition&, const CssPosition&) = default;
};

enum class PositionAxis : std::uint8_t { Horizontal, Vertical };
enum class PositionSide : std::uint8_t { Start, End };
struct EdgeKeyword {
    PositionAxis axis;
    PositionSide side;
    friend bool operator==(const EdgeKeyword&, const EdgeKeyword&) = default;
};

[[nodiscard]] std::optional<BackgroundPosition> parse_background_position(std::string_view text);
[[nodiscard]] std::optional<EdgeKeyword> classify_position_edge_keyword(std::string_view lowered);
// One, two or four tokens: a length or keyword, an x and a y in either order, or two
// keyword-and-offset pairs.
[[nodiscard]] std::optional<CssPosition> parse_css_position(std::span<const std::string> tokens);
[[nodiscard]] std::optional<CssLength> parse_position_x_token(std::string_view token);
[[nodiscard]] std::optional<CssLength> parse_position_y_token(std::string_view token);
[[nodiscard]] std::optional<CssLength> horizontal_position_keyword(std::string_view lowered);
[[nodiscard]] std::optional<CssLength> vertical_position_keyword(std::string_view lowered);
[[nodiscard]] std::optional<CssLength> horizontal_edge_offset(std::string_view keyword, const CssLength& offset);
[[nodiscard]] std::optional<CssLength> vertical_edge_offset(std::string_view keyword, const CssLength& offset);
// 100% minus the length.
[[nodiscard]] CssLength complement_length(const CssLength& length);
[[nodiscard]] std::optional<TransformOrigin> parse_transform_origin(std::string_view text);

}  // namespace qm::css
