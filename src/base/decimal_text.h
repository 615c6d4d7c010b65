#pragma once
// Decimal number texts that a parser reported as out of range.

#include <string>
#include <string_view>

namespace qm {

// For a decimal text (optional sign, digits with an optional point, optional exponent) whose
// value does not fit its floating type: whether it is too small (reads as a signed zero)
// rather than too large. An all-zero mantissa counts as too small.
[[nodiscard]] bool out_of_range_decimal_underflows(std::string_view text) noexcept;

// The float in fixed notation with exactly `digits` digits after the point (none for 0),
// rounded to nearest with ties to even on its exact binary value; a negative value keeps its
// minus sign even when the digits round to zero ("-0.000"). NaN and infinities give "nan",
// "inf" and "-inf".
[[nodiscard]] std::string format_fixed_f32(float value, int digits);

}  // namespace qm
