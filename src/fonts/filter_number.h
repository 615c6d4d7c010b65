#pragma once
// Numbers of SVG filter attributes read with a default (flood opacity, saturate values).

#include <optional>
#include <string>

namespace qm::fonts {

// Absent: the default. Otherwise the trimmed text as a decimal number; none when it does not
// parse completely or is not finite.
[[nodiscard]] std::optional<float> parse_filter_attribute_number(std::optional<std::string> text, float fallback);

}  // namespace qm::fonts
