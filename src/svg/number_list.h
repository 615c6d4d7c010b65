#pragma once
// Number-list attributes of SVG filter primitives (stdDeviation, radius, values, tableValues):
// numbers separated by white space and commas.

#include <optional>
#include <string_view>
#include <vector>

namespace qm::svg {

// The numbers in order; empty pieces between separators are skipped. Nothing when a piece is
// no decimal number (optional sign, fraction and exponent) or is not finite.
[[nodiscard]] std::optional<std::vector<float>> parse_svg_number_list(std::string_view text);

}  // namespace qm::svg
