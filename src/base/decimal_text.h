#pragma once
// Decimal number texts that a parser reported as out of range.

#include <string_view>

namespace qm {

// For a decimal text (optional sign, digits with an optional point, optional exponent) whose
// value does not fit its floating type: whether it is too small (reads as a signed zero)
// rather than too large. An all-zero mantissa counts as too small.
[[nodiscard]] bool out_of_range_decimal_underflows(std::string_view text) noexcept;

}  // namespace qm
