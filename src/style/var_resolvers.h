#pragma once
// The resolvers of property values that a setter kept as text because they held var(): each
// takes the raw text and the element's computed style (its custom properties and, for a few
// keywords, the property's current value) and gives the property's typed value, or nothing when
// the text cannot be resolved (the property then keeps its value). Two shapes share one
// pattern: keyword resolvers follow var() chains 12 levels deep; list resolvers 16 levels deep
// with a stack of the names under resolution, so a cycle ends at once.
//
// The "font", "white-space" and "text-wrap" shorthands that held var() leave a marker text in
// each longhand's raw text; the longhand's resolver expands the shorthand and keeps its own part.

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "css/value_font.h"
#include "css/value_var.h"
#include "style/computed_style.h"

namespace qm::style {

// The custom properties of a computed style, for var() substitution.
inline css::CustomPropertyView view_of(const ComputedStyle& style) { return css::custom_property_view(style); }

inline constexpr unsigned kKeywordVarDepth = 12;
inline constexpr unsigned kListVarDepth = 16;

// The lower-cased custom-property names under resolution, outermost first.
using NameStack = std::vector<std::string>;

// A font-weight code (absolute, inherit, initial, bolder, lighter) against the current weight.
[[nodiscard]] std::uint16_t font_weight_from_value(const FontWeightValue& value, std::uint16_t current);

// --- Keyword shape -------------------------------------------------------------------------

[[nodiscard]] std::optional<std::uint8_t> resolve_hyphens_var(std::string_view text, const ComputedStyle& style,
                                                              unsigned depth);
[[nodiscard]] std::optional<std::uint8_t> resolve_line_break_var(std::string_view text, const ComputedStyle& style,
                                                                 unsigned depth);
[[nodiscard]] std::optional<UnderlinePosition> resolve_text_underline_position_var(std::string_view text,
                                                                                   const ComputedStyle& style,
                                                                                   unsigned depth);
// The white-space collapse code (WhiteSpace).
[[nodiscard]] std::optional<std::uint8_t> resolve_white_space_var(std::string_view text, const ComputedStyle& style,
                                                                  unsigned depth);
// 0 wrap, 1 nowrap.
[[nodiscard]] std::optional<std::uint8_t> resolve_text_wrap_mode_var(std::string_view text, const ComputedStyle& style,
                                                                     unsigned depth);
[[nodiscard]] std::optional<std::uint8_t> resolve_text_wrap_style_var(std::string_view text, const ComputedStyle& style,
                                                                      unsigned depth);
[[nodiscard]] std::optional<FontStyle> resolve_font_style_var(std::string_view text, const ComputedStyle& style,
                                                              unsigned depth);
[[nodiscard]] std::optional<std::uint16_t> resolve_font_weight_var(std::string_view text, const ComputedStyle& style,
                                                                   unsigned depth);
[[nodiscard]] std::optional<LineHeightValue> resolve_line_height_var(std::string_view text, const ComputedStyle& style,
                                                                     unsigned depth);
// In points: em and percentages of the style's current font size, viewport units of the given
// viewport, font-relative units at their default ratios.
[[nodiscard]] std::optional<I32F32> resolve_font_size_var(std::string_view text, const ComputedStyle& style,
                                                          unsigned depth, Pt viewport_width, Pt viewport_height);
[[nodiscard]] std::optional<VerticalAlignValue> resolve_vertical_align_var(std::string_view text,
                                                                           const ComputedStyle& style, unsigned depth);
[[nodiscard]] std::optional<HyphenateCharacter> resolve_hyphenate_character_var(std::string_view text,
                                                                                const ComputedStyle& style,
                                                                                unsigned depth);
[[nodiscard]] std::optional<ShadowList> resolve_text_shadow_var(std::string_view text, const ComputedStyle& style,
                                                                unsigned depth);
[[nodiscard]] std::optional<std::variant<AutoKeyword, CssLength>> resolve_text_underline_offset_var(
    std::string_view text, const ComputedStyle& style, unsigned depth);
[[nodiscard]] std::optional<DecorationThickness> resolve_text_decoration_thickness_var(std::string_view text,
                                                                                       const ComputedStyle& style,
                                                                                       unsigned depth);

// (collapse code, wrap mode) of a white-space shorthand text, its marker optional.
[[nodiscard]] std::optional<std::pair<std::uint8_t, std::uint8_t>> resolve_white_space_shorthand_var(
    std::string_view text, const ComputedStyle& style, unsigned depth);
// (wrap mode, wrap style) of a text-wrap shorthand text, its marker optional.
[[nodiscard]] std::optional<std::pair<std::uint8_t, std::uint8_t>> resolve_text_wrap_shorthand_var(
    std::string_view text, const ComputedStyle& style, unsigned depth);

// --- List shape ----------------------------------------------------------------------------

// Eight corner radii (horizontal TL, TR, BR, BL, then vertical).
[[nodiscard]] std::optional<CornerRadiusLengths> resolve_border_radius_var(std::string_view text,
                                                                           const ComputedStyle& style, unsigned depth,
                                                                           NameStack& names);
// A family list, or its inherit or initial form; a list stored parsed is taken as it is.
[[nodiscard]] std::optional<FontFamilyValue> resolve_font_family_list_var(std::string_view text,
                                                                          const ComputedStyle& style, unsigned depth,
                                                                          NameStack& names);
// The font shorthand behind its marker (the text after the marker).
[[nodiscard]] std::optional<css::FontShorthand> resolve_font_shorthand_var(std::string_view text,
                                                                           const ComputedStyle& style, unsigned depth,
                                                                           NameStack& names);
// A font-family raw text: through the font shorthand when it holds the font marker.
[[nodiscard]] std::optional<FontFamilyValue> resolve_font_family_var(const ComputedStyle& style, std::string_view text);

// The `all` keyword: `target` takes every value of `source` except its custom properties, its
// direction and the root font size and line height it carries.
void replace_for_all_keyword(ComputedStyle& target, const ComputedStyle& source);

}  // namespace qm::style
