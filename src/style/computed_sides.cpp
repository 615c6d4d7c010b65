// The four-sided properties of the computed-value step: margins, paddings, border widths, border
// colours and border styles, physical slots first, then the logical slots mapped by the writing
// mode and direction, then the border declarations in source order; and the sides written with
// var(), held as text until every block of the element is applied, so that they resolve against
// its final custom properties.

#include <array>
#include <cmath>

#include "css/value_var.h"
#include "style/computed_stages.h"

namespace qm::style {

namespace {

using S = SpecifiedStyle;

constexpr std::array<SideKeyword, 4> kLogicalKeywords{SideKeyword::InlineStart, SideKeyword::InlineEnd,
                                                      SideKeyword::BlockStart, SideKeyword::BlockEnd};

// One side of a length group: inherit takes the parent's same side, initial 0 pt.
void apply_side_length(const CssLength& value, CssLength& field, const CssLength& parent_value) {
    if (value.is(CssLength::Kind::Inherit)) field = parent_value;
    else if (value.is(CssLength::Kind::Initial)) field = zero_length();
    else field = value;
}

struct LengthGroup {
    std::array<std::optional<CssLength> S::*, 4> physical;  // top, right, bottom, left
    std::array<std::optional<CssLength> S::*, 4> logical;   // inline-start, inline-end, block-start, block-end
    std::array<Cow<ScaledRawText> S::*, 4> physical_raw;
    std::array<Cow<ScaledRawText> S::*, 4> logical_raw;
    LengthSides ComputedStyle::*field;
    Cow<ScaledSideTexts> ComputedStyle::*texts;
};

constexpr LengthGroup kMargin{
    {&S::margin_top, &S::margin_right, &S::margin_bottom, &S::margin_left},
    {&S::margin_inline_start, &S::margin_inline_end, &S::margin_block_start, &S::margin_block_end},
    {&S::margin_top_raw, &S::margin_right_raw, &S::margin_bottom_raw, &S::margin_left_raw},
    {&S::margin_inline_start_raw, &S::margin_inline_end_raw, &S::margin_block_start_raw, &S::margin_block_end_raw},
    &ComputedStyle::margin, &ComputedStyle::margin_texts};
constexpr LengthGroup kPadding{
    {&S::padding_top, &S::padding_right, &S::padding_bottom, &S::padding_left},
    {&S::padding_inline_start, &S::padding_inline_end, &S::padding_block_start, &S::padding_block_end},
    {&S::padding_top_raw, &S::padding_right_raw, &S::padding_bottom_raw, &S::padding_left_raw},
    {&S::padding_inline_start_raw, &S::padding_inline_end_raw, &S::padding_block_start_raw, &S::padding_block_end_raw},
    &ComputedStyle::padding, &ComputedStyle::padding_texts};
constexpr LengthGroup kBorderWidth{
    {&S::border_top_width, &S::border_right_width, &S::border_bottom_width, &S::border_left_width},
    {&S::border_inline_start_width, &S::border_inline_end_width, &S::border_block_start_width, &S::border_block_end_width},
    {&S::border_top_width_raw, &S::border_right_width_raw, &S::border_bottom_width_raw, &S::border_left_width_raw},
    {&S::border_inline_start_width_raw, &S::border_inline_end_width_raw, &S::border_block_start_width_raw,
     &S::border_block_end_width_raw},
    &ComputedStyle::border_width, &ComputedStyle::border_width_texts};

std::size_t logical_index(std::size_t i, const ComputedStyle& style) {
    return side_index(logical_side(kLogicalKeywords[i], style.writing_mode, style.direction));
}

// The var() text held for one side, or none: a later declaration of the side replaces it.
void hold_side_text(Cow<ScaledSideTexts>& texts, std::size_t side, std::optional<ScaledRawText> text) {
    if (!text && (!texts.has_value() || !(*texts)[side])) return;
    texts.mut()[side] = std::move(text);
}

void apply_side_value(const LengthGroup& group, std::size_t side, const CssLength& value, ComputedStyle& style,
                      const ComputedStyle& parent) {
    apply_side_length(value, (style.*group.field)[side], (parent.*group.field)[side]);
    hold_side_text(style.*group.texts, side, std::nullopt);
}

void apply_length_group(const LengthGroup& group, const S& block, ComputedStyle& style, const ComputedStyle& parent) {
    for (std::size_t i = 0; i < 4; ++i)
        if (const auto& value = block.*group.physical[i]) apply_side_value(group, i, *value, style, parent);
    for (std::size_t i = 0; i < 4; ++i)
        if (const auto& value = block.*group.logical[i]) apply_side_value(group, logical_index(i, style), *value, style, parent);
}

void hold_group_texts(const LengthGroup& group, const S& block, ComputedStyle& style) {
    for (std::size_t i = 0; i < 4; ++i)
        if (const auto& raw = block.*group.physical_raw[i]; raw.has_value()) hold_side_text(style.*group.texts, i, *raw);
    for (std::size_t i = 0; i < 4; ++i)
        if (const auto& raw = block.*group.logical_raw[i]; raw.has_value())
            hold_side_text(style.*group.texts, logical_index(i, style), *raw);
}

// A held side resolved with the element's custom properties and scaled by its factor; a text that
// does not resolve is invalid at computed-value time, and these properties are not inherited, so
// the side takes its initial value.
void resolve_held_group_texts(const LengthGroup& group, ComputedStyle& style, const ComputedStyle& parent) {
    Cow<ScaledSideTexts>& held = style.*group.texts;
    if (!held.has_value()) return;
    const ScaledSideTexts texts = *held;
    held.reset();
    for (std::size_t side = 0; side < 4; ++side) {
        if (!texts[side]) continue;
        css::VarResolution state;
        const auto length = css::resolve_length_var(css::custom_property_view(style), texts[side]->text, 0, state);
        CssLength& field = (style.*group.field)[side];
        if (length) apply_side_length(css::scale_length(*length, texts[side]->factor), field, (parent.*group.field)[side]);
        else field = zero_length();
    }
}

// --- Border colours ----------------------------------------------------------------------------

// The parent's colour of a side: its side colour, else its border colour, else its text colour.
Color effective_side_color(const ComputedStyle& style, Side side) {
    return border_color_of(style, side).value_or(style.border_color.value_or(style.color));
}

struct ResolvedBorderColor {
    Color rgb;
    float alpha = 1.0f;
};

// A declared colour of one side (or of the general slot, whose inherit reads `inherit_rgb`).
ResolvedBorderColor border_color_value(const CssColorValue& declared, const Color& inherit_rgb, float inherit_alpha,
                                       const Color& element_color) {
    return std::visit(
        [&](const auto& v) -> ResolvedBorderColor {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, CssColorValue::Opaque>) return {v.rgb, 1.0f};
            if constexpr (std::is_same_v<T, CssColorValue::Translucent>) return {v.rgb, unit_alpha(v.alpha)};
            if constexpr (std::is_same_v<T, CssColorValue::Inherit>) return {inherit_rgb, unit_alpha(inherit_alpha)};
            if constexpr (std::is_same_v<T, CssColorValue::CurrentColor>) return {element_color, 1.0f};
            return {Color{}, 1.0f};  // initial
        },
        declared.value);
}

bool is_current_color(const CssColorValue& declared) {
    return std::holds_alternative<CssColorValue::CurrentColor>(declared.value);
}

void store_side_color_text(Side side, ComputedStyle& style, const std::string& text) {
    style.border_side_color_texts.mut()[side_index(side)] = text;
}

void apply_border_side_color(Side side, ComputedStyle& style, const CssColorValue& declared, const ComputedStyle& parent) {
    const std::size_t index = side_index(side);
    const ResolvedBorderColor resolved = border_color_value(declared, effective_side_color(parent, side),
                                                            parent.border_side_alpha[index], style.color);
    border_color_of(style, side) = resolved.rgb;
    style.border_side_alpha[index] = resolved.alpha;
    const auto bit = static_cast<std::uint8_t>(1u << index);
    if (is_current_color(declared)) style.border_colors_current |= bit;
    else style.border_colors_current &= static_cast<std::uint8_t>(~bit);
}

void apply_general_border_color(const CssColorValue& declared, ComputedStyle& style, const ComputedStyle& parent) {
    const ResolvedBorderColor resolved = border_color_value(declared, parent.border_color.value_or(parent.color),
                                                            parent.border_side_alpha[0], style.color);
    style.border_color = resolved.rgb;
    for (Side side : {Side::Top, Side::Right, Side::Bottom, Side::Left}) border_color_of(style, side) = resolved.rgb;
    style.border_side_alpha = {resolved.alpha, resolved.alpha, resolved.alpha, resolved.alpha};
    style.border_side_color_texts.reset();
    style.border_colors_current =
        is_current_color(declared) ? static_cast<std::uint8_t>(kCurrentGeneralBorderColor | kCurrentSideBorderColors) : 0;
}

void apply_border_colors(const S& block, ComputedStyle& style, const ComputedStyle& parent) {
    if (block.border_color) {
        if (!std::holds_alternative<CssColorValue::Raw>(block.border_color->value))
            apply_general_border_color(*block.border_color, style, parent);
    } else if (block.border_color_raw.has_value()) {
        style.border_color_text = block.border_color_raw;
    }
    static constexpr std::array<std::optional<CssColorValue> S::*, 4> kPhysical{
        &S::border_top_color, &S::border_right_color, &S::border_bottom_color, &S::border_left_color};
    static constexpr std::array<Cow<std::string> S::*, 4> kPhysicalRaw{
        &S::border_top_color_raw, &S::border_right_color_raw, &S::border_bottom_color_raw, &S::border_left_color_raw};
    static constexpr std::array<std::optional<CssColorValue> S::*, 4> kLogical{
        &S::border_inline_start_color, &S::border_inline_end_color, &S::border_block_start_color,
        &S::border_block_end_color};
    static constexpr std::array<Cow<std::string> S::*, 4> kLogicalRaw{
        &S::border_inline_start_color_raw, &S::border_inline_end_color_raw, &S::border_block_start_color_raw,
        &S::border_block_end_color_raw};
    static constexpr std::array<Side, 4> kSides{Side::Top, Side::Right, Side::Bottom, Side::Left};
    for (std::size_t i = 0; i < 4; ++i)
        if (const auto& color = block.*kPhysical[i]) apply_border_side_color(kSides[i], style, *color, parent);
    for (std::size_t i = 0; i < 4; ++i)
        if (const auto& raw = block.*kPhysicalRaw[i]; raw.has_value()) store_side_color_text(kSides[i], style, *raw);
    for (std::size_t i = 0; i < 4; ++i) {
        const Side side = logical_side(kLogicalKeywords[i], style.writing_mode, style.direction);
        if (const auto& color = block.*kLogical[i]) apply_border_side_color(side, style, *color, parent);
    }
    for (std::size_t i = 0; i < 4; ++i) {
        const Side side = logical_side(kLogicalKeywords[i], style.writing_mode, style.direction);
        if (const auto& raw = block.*kLogicalRaw[i]; raw.has_value()) store_side_color_text(side, style, *raw);
    }
}

void apply_border_styles(const S& block, ComputedStyle& style) {
    static constexpr std::array<std::uint8_t S::*, 4> kPhysical{&S::border_top_style, &S::border_right_style,
                                                                &S::border_bottom_style, &S::border_left_style};
    static constexpr std::array<std::uint8_t S::*, 4> kLogical{&S::border_inline_start_style, &S::border_inline_end_style,
                                                               &S::border_block_start_style, &S::border_block_end_style};
    for (std::size_t i = 0; i < 4; ++i) plain_byte(block.*kPhysical[i], style.border_style[i]);
    for (std::size_t i = 0; i < 4; ++i) plain_byte(block.*kLogical[i], style.border_style[logical_index(i, style)]);
}

// One border declaration of the block's log, applied to each side its keyword names.
void apply_border_declaration(const BorderDeclaration& entry, ComputedStyle& style, const ComputedStyle& parent) {
    for (const Side side : physical_sides_of_side_keyword(entry.side, style.writing_mode, style.direction)) {
        const std::size_t index = side_index(side);
        switch (entry.kind) {
            case BorderDeclarationKind::Color:
                if (const auto* color = std::get_if<CssColorValue>(&entry.value))
                    apply_border_side_color(side, style, *color, parent);
                else if (const auto* text = std::get_if<std::string>(&entry.value))
                    store_side_color_text(side, style, *text);
                break;
            case BorderDeclarationKind::Style:
                if (const auto* code = std::get_if<std::uint8_t>(&entry.value))
                    plain_byte(*code, style.border_style[index]);
                break;
            case BorderDeclarationKind::Width:
                if (const auto* width = std::get_if<CssLength>(&entry.value))
                    apply_side_value(kBorderWidth, index, *width, style, parent);
                else if (const auto* text = std::get_if<std::string>(&entry.value))
                    hold_side_text(style.border_width_texts, index, ScaledRawText{*text, 1.0f});
                break;
        }
    }
}

}  // namespace

std::optional<FollowedColor> decoration_color(const std::optional<CssColorValue>& declared, const Color& parent_color,
                                              const Color& element_color) {
    if (!declared) return std::nullopt;
    return std::visit(
        [&](const auto& v) -> std::optional<FollowedColor> {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, CssColorValue::Opaque>) return FollowedColor{v.rgb, false};
            if constexpr (std::is_same_v<T, CssColorValue::Translucent>)
                return FollowedColor{flatten_over_white(v.rgb, v.alpha), false};
            if constexpr (std::is_same_v<T, CssColorValue::Inherit>) return FollowedColor{parent_color, false};
            if constexpr (std::is_same_v<T, CssColorValue::Raw>) return std::nullopt;
            return FollowedColor{element_color, true};  // initial and currentcolor
        },
        declared->value);
}

bool paints_nothing(const CssColorValue& declared, bool parent_transparent) {
    if (const auto* translucent = std::get_if<CssColorValue::Translucent>(&declared.value))
        return !(translucent->alpha > 0.0f);
    return std::holds_alternative<CssColorValue::Inherit>(declared.value) && parent_transparent;
}

std::optional<std::optional<Color>> optional_color(const std::optional<CssColorValue>& declared,
                                                   const std::optional<Color>& parent_value, const Color& parent_color) {
    if (!declared) return std::nullopt;
    return std::visit(
        [&](const auto& v) -> std::optional<std::optional<Color>> {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, CssColorValue::Opaque>) return std::optional<Color>(v.rgb);
            if constexpr (std::is_same_v<T, CssColorValue::Translucent>)
                return std::optional<Color>(flatten_over_white(v.rgb, v.alpha));
            if constexpr (std::is_same_v<T, CssColorValue::Inherit>)
                return std::optional<Color>(parent_value.value_or(parent_color));
            if constexpr (std::is_same_v<T, CssColorValue::Raw>) return std::nullopt;
            return std::optional<Color>{};  // initial and currentcolor: drawn in the element's colour
        },
        declared->value);
}

void apply_margin_padding_values(const SpecifiedStyle& block, ComputedStyle& style, const ComputedStyle& parent) {
    apply_length_group(kMargin, block, style, parent);
    apply_length_group(kPadding, block, style, parent);
}

void apply_border_values(const SpecifiedStyle& block, ComputedStyle& style, const ComputedStyle& parent) {
    apply_length_group(kBorderWidth, block, style, parent);
    apply_border_colors(block, style, parent);
    apply_border_styles(block, style);
    if (!block.border_declarations.has_value()) return;
    for (const BorderDeclaration& entry : *block.border_declarations) apply_border_declaration(entry, style, parent);
}

void hold_side_var_texts(const SpecifiedStyle& block, ComputedStyle& style) {
    hold_group_texts(kMargin, block, style);
    hold_group_texts(kPadding, block, style);
    hold_group_texts(kBorderWidth, block, style);
}

void resolve_held_side_texts(ComputedStyle& style, const ComputedStyle& parent) {
    resolve_held_group_texts(kMargin, style, parent);
    resolve_held_group_texts(kPadding, style, parent);
    resolve_held_group_texts(kBorderWidth, style, parent);
}

}  // namespace qm::style
