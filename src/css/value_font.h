#pragma once
// Font values: font-size, line-height, font-style, font-weight, font-stretch, font-family, the
// font shorthand, and the resolution of a declared font size to points.

#include <cstdint>
#include <optional>
#include <string_view>

#include "css/value_types.h"
#include "css/font_types.h"

namespace qm::css {

// FontWeightValue tags.
inline constexpr std::uint16_t kWeightAbsolute = 0;
inline constexpr std::uint16_t kWeightInherit = 1;
inline constexpr std::uint16_t kWeightInitial = 2;
inline constexpr std::uint16_t kWeightBolder = 3;
inline constexpr std::uint16_t kWeightLighter = 4;

[[nodiscard]] std::optional<FontSizeValue> parse_font_size(std::string_view text);
// As parse_font_size, but a bare number (zero included) is no size.
[[nodiscard]] std::optional<FontSizeValue> parse_shorthand_font_size(std::string_view text);
[[nodiscard]] std::optional<LineHeightValue> parse_line_height(std::string_view text);
[[nodiscard]] std::optional<FontStyle> parse_font_style(std::string_view text);
// 1..1000.
[[nodiscard]] std::optional<std::uint16_t> parse_font_weight(std::string_view text);
[[nodiscard]] std::optional<FontWeightValue> parse_font_weight_value(std::string_view text);
// Tenths of a percent, 1..10000.
[[nodiscard]] std::optional<std::uint16_t> parse_font_stretch(std::string_view text);
[[nodiscard]] std::optional<FontFamilyValue> parse_font_family_value(std::string_view text);
// The family names of a font-family list, quoted names unquoted; nothing when no name is usable.
[[nodiscard]] std::optional<std::vector<SharedString>> parse_css_font_family(std::string_view text);
// The first family name of a font-family list as written (quoted names unquoted, generic
// keywords kept); nothing when the list names none.
[[nodiscard]] std::optional<std::string> parse_first_listed_font_family(std::string_view text);

// Whether an unquoted family name is a generic family keyword (serif, sans-serif, monospace and
// their ui- and system forms), ASCII case folded.
[[nodiscard]] bool is_generic_font_family(std::string_view name);

[[nodiscard]] bool is_quoted_css_string(std::string_view text);
// 2 for unset, revert and inherit; 3 for initial; 255 otherwise.
[[nodiscard]] std::uint8_t inherited_css_wide_code(std::string_view text);
[[nodiscard]] bool calc_sum_has_only_absolute_part(const LengthSum& sum);

struct FontShorthand {
    FontSizeValue size;
    LineHeightValue line_height;
    FontStyle style;
    FontWeightValue weight;
    FontFamilyValue family;
    friend bool operator==(const FontShorthand&, const FontShorthand&) = default;
};
[[nodiscard]] std::optional<FontShorthand> parse_font_shorthand(std::string_view text);

// Reference sizes of the parent's font for the font-relative units.
struct FontRelativeRefs {
    Pt ex{}, ch{}, cap{}, lh{}, rlh{};
};
// The computed font size; nothing for a negative result.
[[nodiscard]] std::optional<Pt> resolve_style_length(const FontSizeValue& value, Pt parent, Pt root,
                                                     Pt viewport_width, Pt viewport_height,
                                                     const FontRelativeRefs& refs);

}  // namespace qm::css
