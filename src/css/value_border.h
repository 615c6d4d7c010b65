#pragma once
// Border values: widths, the side shorthand (width, style and colour in any order), and the
// mapping from border property names to box side codes (1 top, 2 right, 3 bottom, 4 left,
// 5 inline-start, 6 inline-end, 7 block-start, 8 block-end).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "css/value_types.h"
#include "css/color_types.h"

namespace qm::css {

// A length, or the lower-cased text of a value that refers to var().
using LengthOrRaw = std::variant<CssLength, std::string>;

struct BorderSideValue {
    CssLength width;
    std::uint8_t style = 8;  // BorderStyle code
    CssColorValue color;
    friend bool operator==(const BorderSideValue&, const BorderSideValue&) = default;
};

// 0.75, 2.25 and 3.75 pt: one, three and five CSS pixels.
inline constexpr float kThinBorderPt = 0.75f;
inline constexpr float kMediumBorderPt = 2.25f;
inline constexpr float kThickBorderPt = 3.75f;

[[nodiscard]] std::optional<LengthOrRaw> parse_border_width_value(std::string_view text);
// Width, style and colour in any order; a value that holds var() is no value, since its parts
// are known only after substitution.
[[nodiscard]] std::optional<BorderSideValue> parse_border_side_shorthand(std::string_view text);
// The sides a property name addresses for `suffix` ("width", "color" or "style").
[[nodiscard]] std::optional<std::vector<std::uint8_t>> border_side_of_property(std::string_view name,
                                                                               std::string_view suffix);
// The single side a name addresses, 0 for none.
[[nodiscard]] std::uint8_t border_side_code(std::string_view name);

}  // namespace qm::css
