#pragma once
// CSS-like texts of computed values, for the style signature: lengths, groups of four lengths,
// corner radii, position components and colours. Every writer returns an owned string and never
// fails; numbers are single-precision floats in fixed notation with a fixed number of digits.

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "style/value_types.h"

namespace qm::style {

// A Pt as a float (raw value times 2^-32 in double precision, rounded to single) with
// `digits` decimals.
[[nodiscard]] std::string pt_text(Pt value, int digits);
// A number with three decimals.
[[nodiscard]] std::string three_decimals(float value);

// "auto", "12.000pt", "50.000%", "1.500em", "calc(10.000pt + 50.000% + 0.000em + 0.000rem)", ...
[[nodiscard]] std::string css_length_text(const CssLength& length);
// The four texts joined by single spaces, never shortened.
[[nodiscard]] std::string four_lengths_text(const std::array<CssLength, 4>& lengths);
// The CSS shorthand's short form: one, two, three or four values.
[[nodiscard]] std::string shortened_four_lengths_text(const std::array<CssLength, 4>& lengths);
// The horizontal radii, shortened, then " / " and the vertical radii when a corner is elliptical.
[[nodiscard]] std::string corner_radii_text(const std::array<CssLength, 4>& horizontal,
                                            const std::array<CssLength, 4>& vertical);
// "center"; the start keyword for a zero absolute offset from the start; the offset alone from
// the start; the end keyword, a space and the offset from the end.
[[nodiscard]] std::string position_component_text(const PositionComponent& component, std::string_view start_keyword,
                                                  std::string_view end_keyword);

// "#rrggbb", each channel clamped to 0..1 and rounded half away from zero; NaN gives 00.
[[nodiscard]] std::string hex_color_text(const Color& color);
// "rgba(255, 0, 0, 0.500)": channels times 255 without decimals, alpha raised to at least 0.
[[nodiscard]] std::string shadow_rgba_text(const Color& color, float alpha);
// "rgba(0,0,0,0.500)": the same with the alpha clamped to 0..1 and no spaces.
[[nodiscard]] std::string drop_shadow_rgba_text(const Color& color, float alpha);

// The text as a JSON string (escaped and quoted), or null.
[[nodiscard]] std::string json_string_or_null(const std::optional<std::string_view>& text);
[[nodiscard]] std::string json_string(std::string_view text);

}  // namespace qm::style
