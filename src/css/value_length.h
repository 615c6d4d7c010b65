#pragma once
// CSS lengths: building CssLength values from evaluated calc() sums, the whole-value length
// parsers, and resolution to points against the percentage base and the font sizes.

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "css/value_types.h"
#include "css/font_types.h"

namespace qm::css {

// --- Construction from calc() results ------------------------------------------------------

// The length of an evaluated sum or single dimension; nothing when it holds viewport units.
[[nodiscard]] std::optional<CssLength> length_from_dimension(const LengthSum& sum);
// min() of the arguments, or max() when `largest`.
[[nodiscard]] MathLength math_comparison(bool largest, std::vector<MathLength> arguments);
// `value` limited to at most `max`, then to at least `min` (crossed bounds let `min` win):
// max(min, min(value, max)).
[[nodiscard]] MathLength math_of_clamped(std::optional<Pt> min, std::optional<Pt> max, MathLength value);
// Whether the sum has a viewport part, which no length kept for layout can resolve.
[[nodiscard]] bool has_viewport(const LengthSum& sum);
// The sum's absolute, percentage, em, rem and font-relative parts, its viewport parts left out.
[[nodiscard]] FontRelativeLength font_relative_sum(const LengthSum& sum);
// The length of a min()/max()/clamp() result with absolute bounds.
[[nodiscard]] std::optional<CssLength> length_from_clamped_calc(const CalcClamped& clamped);
// Fixed-point form for font sizes and line heights; percentages fold into em.
[[nodiscard]] LinearLength linear_length_from_calc_sum(const LengthSum& sum);
// f32 factor times 2^32, ties to even, saturated; a non-finite factor gives 0.
[[nodiscard]] I32F32 i32f32_from_f32(float factor);

// --- Whole-value parsers -----------------------------------------------------------------

// One length for the whole text (math functions allowed); a bare number is CSS pixels.
[[nodiscard]] std::optional<CssLength> parse_css_length(std::string_view text);
// The points of a parse_css_length result that is an Absolute length; nothing for relative
// units, percentages and forms that need a context.
[[nodiscard]] std::optional<Pt> parse_absolute_css_length(std::string_view text);
// As parse_css_length, but a bare number must be zero.
[[nodiscard]] std::optional<CssLength> parse_css_length_strict(std::string_view text);
// A sum without math functions other than calc(); a bare zero is the zero sum.
[[nodiscard]] std::optional<LengthSum> parse_calc_length_sum(std::string_view text);
// Channel names replaced by their values, then evaluated to a plain finite number.
[[nodiscard]] std::optional<float> eval_color_channel_expression(
    std::string_view expression, const std::array<std::pair<std::string_view, float>, 4>& channels);
// Every word (a parenthesised group stays one word) that reads as a length, in order.
[[nodiscard]] std::vector<CssLength> parse_length_pair(std::string_view text);

// Whether the length depends on a percentage base: a percentage, a calc or font-relative sum
// whose percentage coefficient exceeds kZeroDivisor in magnitude, or a min(), max() or clamp()
// comparison with such a percentage anywhere in it.
[[nodiscard]] bool length_has_percentage(const CssLength& length);
// Whether a percentage takes part anywhere in the sum or its comparisons.
[[nodiscard]] bool math_has_percentage(const MathLength& math);

// auto, or an Absolute/Percent/Em/Rem/Calc length; nothing means invalid.
[[nodiscard]] std::optional<std::variant<AutoKeyword, CssLength>> parse_auto_or_length(std::string_view text);
// "normal" is 0; otherwise parse_css_length.
[[nodiscard]] std::optional<CssLength> parse_normal_or_length(std::string_view text);
// A length, or the lower-cased raw text of a value that refers to var(); nothing is invalid.
[[nodiscard]] std::optional<std::variant<CssLength, std::string>> parse_spacing_length(std::string_view text);

// An SVG size in CSS pixels ("100", "100px", "100 px"; trailing "px" removed as written, so
// "PX" is refused) as points; nothing unless the number is finite and greater than zero.
[[nodiscard]] std::optional<Pt> parse_px_length(std::string_view text);

// Two optional lengths, such as a flex or grid item's pair of sizes.
using OptionalLengthPair = std::pair<std::optional<CssLength>, std::optional<CssLength>>;
// The second length when present, whatever the first holds.
[[nodiscard]] std::optional<CssLength> length_pair_second(const OptionalLengthPair& pair);

// --- Resolution to points ------------------------------------------------------------------

[[nodiscard]] Pt resolve_length_to_pt(const CssLength& length, Pt percentage_base, Pt font_size,
                                      Pt root_font_size);
[[nodiscard]] Pt eval_calc_length(const CalcLength& length, Pt percentage_base, Pt font_size,
                                  Pt root_font_size);
// The linear part plus each comparison's smallest or largest argument times its factor.
[[nodiscard]] Pt eval_math_length(const MathLength& length, Pt percentage_base, Pt font_size, Pt root_font_size);
// ex and ch are half the font size, cap 0.7 of it, lh 1.2 times it and rlh 1.2 root font sizes.
[[nodiscard]] Pt eval_font_relative_length(const FontRelativeLength& length, Pt percentage_base,
                                           Pt font_size, Pt root_font_size);
[[nodiscard]] Pt line_height_to_pt(const LineHeightValue& value, Pt font_size);

using BoxSideLengths = std::array<std::optional<CssLength>, 4>;  // top, right, bottom, left
// Sides that carry a percentage become Absolute; the others are copied.
[[nodiscard]] BoxSideLengths resolve_side_percentages(const BoxSideLengths& sides, Pt percentage_base,
                                                      Pt font_size, Pt root_font_size);
[[nodiscard]] std::pair<Pt, Pt> page_size_from_inches(float width_in, float height_in);

// Horizontal then vertical radius of each corner: top-left, top-right, bottom-right, bottom-left.
struct CornerRadii {
    Pt top_left_h{}, top_left_v{};
    Pt top_right_h{}, top_right_v{};
    Pt bottom_right_h{}, bottom_right_v{};
    Pt bottom_left_h{}, bottom_left_v{};
    friend bool operator==(const CornerRadii&, const CornerRadii&) = default;
};
// radii: four horizontal radii (TL, TR, BR, BL), then the four vertical ones.
[[nodiscard]] CornerRadii resolve_corner_radii(const std::array<CssLength, 8>& radii, I32F32 h_base,
                                               I32F32 v_base, Pt font_size, Pt root_font_size);

}  // namespace qm::css
