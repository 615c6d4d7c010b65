#pragma once
// Decimal number texts: whole numbers read strictly, out-of-range floating texts, fixed
// notation.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace qm {

// An optional sign and one or more ASCII digits, nothing else, within [min, max]. A minus sign
// is read only when `min` is negative, so "-0" is no non-negative number.
[[nodiscard]] std::optional<std::int64_t> parse_decimal_integer(std::string_view text, std::int64_t min,
                                                                std::int64_t max) noexcept;

// The same whole numbers, signed, with a value past [min, max] clamped to it however many
// digits it has.
[[nodiscard]] std::optional<std::int64_t> clamp_decimal_integer(std::string_view text, std::int64_t min,
                                                                std::int64_t max) noexcept;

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
