#pragma once
// Transform values (CSS Transforms Levels 1 and 2): the function list of `transform` and the
// one-function values of the `translate`, `rotate` and `scale` properties. A value parses
// whole or not at all; every number in the result is finite. Lengths stay unresolved, except
// the translation of matrix(), which is CSS pixels converted to points.

#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "css/transform_types.h"

namespace qm::css {

// "none" is the empty list; nothing for any invalid text.
[[nodiscard]] std::optional<TransformList> parse_transform_list(std::string_view text);
// The `translate` property: one to three lengths; the third never depends on a percentage.
[[nodiscard]] std::optional<TransformList> parse_translate_property(std::string_view text);
// The `rotate` property: one angle (a bare "0" allowed).
[[nodiscard]] std::optional<TransformList> parse_rotate_property(std::string_view text);
// The `scale` property: one to three numbers or percentages.
[[nodiscard]] std::optional<TransformList> parse_scale_property(std::string_view text);

// A finite number, or a percentage as a fraction (50% is 0.5).
[[nodiscard]] std::optional<float> parse_number_or_percentage(std::string_view text);
// One or two numbers-or-percentages, comma- or space-separated; one gives sx = sy.
[[nodiscard]] std::optional<std::pair<float, float>> parse_scale_pair(std::string_view text);
// One or two lengths (a bare number only when zero), comma- or space-separated; one gives y 0.
[[nodiscard]] std::optional<std::pair<CssLength, CssLength>> parse_translate_pair(std::string_view text);
// Exactly `count` finite plain numbers, comma-separated or, without commas, space-separated.
[[nodiscard]] std::optional<std::vector<float>> parse_transform_numbers(std::string_view text, std::size_t count);
// matrix(a, b, c, d, e, f) with e and f in CSS pixels; nothing when any number is not finite.
[[nodiscard]] std::optional<TransformFunction> matrix_from_numbers(float a, float b, float c, float d, float e,
                                                                   float f);

}  // namespace qm::css
