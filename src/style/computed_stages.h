#pragma once
// The stages of resolve_element_computed_values, split by the families they resolve. Internal
// to the computed-value step.

#include <cmath>
#include <cstdint>
#include <optional>

#include "style/box_sides.h"
#include "style/computed_values.h"

namespace qm::style {

// A keyword byte of `count` keywords: the keyword's code, `count` for inherit, `count` + 1 for
// initial, 255 when not declared.
template <typename E>
void keyword_byte(std::uint8_t declared, std::uint8_t count, E& field, E parent_value, E initial) {
    if (declared == kUnsetKeyword) return;
    if (declared < count) field = static_cast<E>(declared);
    else if (declared == count) field = parent_value;
    else if (declared == count + 1) field = initial;
}

// A flag byte: 0 or 1, 2 inherit, 3 initial.
template <typename E>
void flag_byte(std::uint8_t declared, E& field, E parent_value, E initial) {
    keyword_byte(declared, 2, field, parent_value, initial);
}

// A declared copy-on-write value replaces the field; an undeclared one leaves it.
template <typename T>
void copy_if_declared(const Cow<T>& declared, Cow<T>& field) {
    if (declared.has_value()) field = declared;
}

// An alpha clamped to [0, 1]; NaN becomes 0.
inline float unit_alpha(float alpha) { return std::fmin(std::fmax(alpha, 0.0f), 1.0f); }

// A plain byte, whose CSS-wide keywords the setter resolved: every code but 255 is the value.
template <typename E>
void plain_byte(std::uint8_t declared, E& field) {
    if (declared != kUnsetKeyword) field = static_cast<E>(declared);
}

// The declared parts of a border image or mask border, each replacing the computed part.
void apply_border_image_parts(const BorderImageValue& declared, BorderImageStyle& field);

// Fonts, colour, background, transforms, text, generated content, lists, spacing, breaks and
// writing modes, sizes, alignment and hyphenation.
void apply_text_and_font_values(const SpecifiedStyle& block, ComputedStages stages, ComputedStyle& style,
                                ComputedValueContext& context);
// Margins and paddings with their logical sides.
void apply_margin_padding_values(const SpecifiedStyle& block, ComputedStyle& style, const ComputedStyle& parent);
// Border widths, colours and styles with their logical sides, then the border declarations.
void apply_border_values(const SpecifiedStyle& block, ComputedStyle& style, const ComputedStyle& parent);
// Outline and tables, corner radii, border image and shadows, filters, compositing and display,
// insets, flex, grid and columns, flex factors and overflow.
void apply_box_effect_layout_values(const SpecifiedStyle& block, ComputedStages stages, ComputedStyle& style,
                                    const ComputedValueContext& context);
// The block's margin, padding and border-width sides written with var(), held as text; they are
// resolved by the var() pass once every block is applied.
void hold_side_var_texts(const SpecifiedStyle& block, ComputedStyle& style);
// The held sides resolved with the element's final custom properties; inherit takes the parent's
// side.
void resolve_held_side_texts(ComputedStyle& style, const ComputedStyle& parent);

// A declared colour of the opaque families (decoration, emphasis, outline and column rule).
struct FollowedColor {
    Color rgb;
    bool follows_color = false;  // currentcolor: the element's colour, followed later
};
// The text-decoration and text-emphasis colour rules: nothing for an absent declaration.
[[nodiscard]] std::optional<FollowedColor> decoration_color(const std::optional<CssColorValue>& declared,
                                                            const Color& parent_color, const Color& element_color);
// A declared colour that is fully transparent, or inherits one that is (`parent_transparent`).
[[nodiscard]] bool paints_nothing(const CssColorValue& declared, bool parent_transparent);
// The outline and column-rule colour rules: the colour (absent for initial and currentcolor),
// or nothing for an absent declaration.
[[nodiscard]] std::optional<std::optional<Color>> optional_color(const std::optional<CssColorValue>& declared,
                                                                 const std::optional<Color>& parent_value,
                                                                 const Color& parent_color);

}  // namespace qm::style
