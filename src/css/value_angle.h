#pragma once
// Small readers many value parsers share: angles with their unit, the argument text of a named
// function, and the three keywords that reset a whole group of properties.

#include <cstdint>
#include <optional>
#include <string_view>

namespace qm::css {

// An angle in radians ("0" alone is accepted as zero).
[[nodiscard]] std::optional<float> parse_angle(std::string_view text);
// An angle in degrees (no unitless zero; the number is not checked for finiteness).
[[nodiscard]] std::optional<float> parse_angle_degrees(std::string_view text);
// The trimmed text between `name` (lower case, ending in "(") and its closing parenthesis, found
// anywhere in the value; quotes are not considered.
[[nodiscard]] std::optional<std::string_view> extract_function_args(std::string_view value, std::string_view name);
// 0 inherit, 1 initial, 2 unset, 255 anything else.
[[nodiscard]] std::uint8_t parse_inherit_initial_unset(std::string_view text);

}  // namespace qm::css
