#pragma once
// The calc() grammar: numbers with units, parentheses, constants and the CSS math functions,
// evaluated while parsing (CSS Values and Units Level 4, with f32 arithmetic throughout).

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "css/value_types.h"

namespace qm::css {

// Parse state: the text, the next byte, and whether math functions other than calc() are allowed.
struct CalcCursor {
    std::string_view text;
    std::size_t pos = 0;
    bool math_functions = true;
    int depth = 0;  // current nesting, bounded by kMaxValueNesting
};

// A sum (the grammar's entry point). The cursor is left after the expression; the end of the
// text is not required. On failure the cursor position is unspecified.
[[nodiscard]] std::optional<CalcValue> parse_calc_expression(CalcCursor& cursor);
[[nodiscard]] std::optional<CalcValue> parse_calc_product(CalcCursor& cursor);
[[nodiscard]] std::optional<CalcValue> parse_calc_term(CalcCursor& cursor);
// A math function's arguments through the closing parenthesis.
[[nodiscard]] std::optional<std::vector<CalcValue>> parse_calc_arguments(CalcCursor& cursor);
// `name` is lower case; its opening parenthesis has been consumed.
[[nodiscard]] std::optional<CalcValue> eval_calc_expression(CalcCursor& cursor, std::string_view name);

// The normal form of a typed value: a Number without units, a kind-less LengthSum for one
// length unit to the power 1, otherwise the typed value itself.
[[nodiscard]] CalcValue make_css_dimension(const CalcTyped& typed);
// make_css_dimension for a Typed value; other variants unchanged.
[[nodiscard]] CalcValue normalize_calc_value(const CalcValue& value);

// --- Shared arithmetic of the math functions -----------------------------------------------

// k times every part of the sum, the points through single precision.
[[nodiscard]] FontRelativeLength scale_font_relative_length(FontRelativeLength length, float k);
// k times the length: its linear part and the factor of each comparison.
[[nodiscard]] MathLength scale_math_length(MathLength length, float k);

// A finite Number after normalisation.
[[nodiscard]] std::optional<float> calc_number(const CalcValue& value);
// The value with its 18 unit exponents, when it stands for one single unit.
[[nodiscard]] std::optional<SingleDimension> to_single_dimension(const CalcValue& value);
[[nodiscard]] std::optional<CalcValue> eval_abs(const CalcValue& value);
// name is one of sin, cos, tan, asin, acos, atan.
[[nodiscard]] std::optional<CalcValue> eval_trig(std::string_view name, const CalcValue& value);
[[nodiscard]] std::optional<CalcValue> eval_clamp(const CalcValue& minimum, const CalcValue& value,
                                                  const CalcValue& maximum);
// strategy is one of nearest, up, down, to-zero.
[[nodiscard]] std::optional<CalcValue> eval_round(std::string_view strategy, const CalcValue& a,
                                                  const CalcValue& b);
[[nodiscard]] std::optional<CalcValue> eval_mod_rem(const CalcValue& a, const CalcValue& b, bool is_mod);
// Each argument as abs/percent/em/rem; nothing when no argument is a LengthSum or one carries
// another unit.
[[nodiscard]] std::optional<std::vector<CalcLength>> to_linear_lengths(const std::vector<CalcValue>& args);

// A whole text through the grammar: trailing ASCII whitespace skipped, the end required and a
// Typed result normalised.
[[nodiscard]] std::optional<CalcValue> parse_whole_calc_value(std::string_view text, bool math_functions);

// The plain decimal form of a whole text: optional sign, digits with optional fraction, optional
// exponent, or inf / infinity / nan in any letter case. Correctly rounded to f32.
[[nodiscard]] std::optional<float> parse_plain_f32(std::string_view text);

// Shortest decimal text that reads back as the same f32, without exponent ("0.5", "-3.25").
std::string format_f32_plain(float value);

}  // namespace qm::css
