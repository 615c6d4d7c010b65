#include "style/setters_border.h"

#include <array>
#include <vector>

#include "css/value_border.h"
#include "css/value_box.h"
#include "css/value_color.h"
#include "css/value_keywords.h"
#include "css/value_length.h"
#include "css/value_shadow.h"
#include "css/value_split.h"
#include "css/value_var.h"
#include "style/value_stores.h"

namespace qm::style {
namespace {

using K = CssLength::Kind;
using V = CssColorValue;
using css::LengthOrRaw;

enum class Component : std::uint8_t { Width, Color, Style };

// One parsed longhand token.
using BorderToken = std::variant<LengthOrRaw, CssColorValue, std::uint8_t>;

std::optional<BorderToken> parse_border_token(Component c, std::string_view token) {
    switch (c) {
        case Component::Width:
            if (auto w = css::parse_border_width_value(token)) return BorderToken{std::move(*w)};
            return std::nullopt;
        case Component::Color:
            if (auto color = css::parse_border_color_value(token)) return BorderToken{std::move(*color)};
            return std::nullopt;
        case Component::Style: {
            const std::uint8_t style = css::parse_border_style_value(token);
            if (style == kNoCode) return std::nullopt;
            return BorderToken{style};
        }
    }
    return std::nullopt;
}

void write_border_token(SpecifiedStyle& s, std::uint8_t side, const BorderToken& token) {
    if (const auto* w = std::get_if<LengthOrRaw>(&token)) set_border_width_side(side, s, *w);
    else if (const auto* c = std::get_if<CssColorValue>(&token)) set_border_color_side(side, s, *c);
    else set_border_style_side(side, s, std::get<std::uint8_t>(token));
}

void revert_layer_border_side(SpecifiedStyle& s, Component c, std::uint8_t side) {
    switch (c) {
        case Component::Width: revert_layer_border_width_side(s, side); break;
        case Component::Color: revert_layer_border_color_side(s, side); break;
        case Component::Style: revert_layer_border_style_side(s, side); break;
    }
}

// The sides a longhand name addresses for one component, or none.
std::optional<std::pair<Component, std::vector<std::uint8_t>>> border_longhand(std::string_view name) {
    static constexpr std::pair<std::string_view, Component> kSuffixes[] = {
        {"width", Component::Width}, {"color", Component::Color}, {"style", Component::Style}};
    for (const auto& [suffix, component] : kSuffixes) {
        if (auto sides = css::border_side_of_property(name, suffix)) return std::pair{component, std::move(*sides)};
    }
    return std::nullopt;
}

std::optional<std::vector<std::uint8_t>> border_shorthand_sides(std::string_view name) {
    if (name == "border") return std::vector<std::uint8_t>{0};
    if (name == "border-block") return std::vector<std::uint8_t>{7, 8};
    if (name == "border-inline") return std::vector<std::uint8_t>{5, 6};
    const std::uint8_t side = css::border_side_code(name);
    if (side == 0) return std::nullopt;
    return std::vector<std::uint8_t>{side};
}

bool set_border_longhand(Component component, const std::vector<std::uint8_t>& sides, const DeclaredValue& value,
                         SpecifiedStyle& s) {
    if (value.is_revert_layer()) {
        for (std::uint8_t side : sides) revert_layer_border_side(s, component, side);
        return true;
    }
    // Over several sides, how many values a var() stands for shows only after substitution.
    if (sides.size() > 1 && value.holds_var()) return false;
    const auto tokens = css::split_top_level_ascii_whitespace(value.text());
    if (tokens.empty() || tokens.size() > sides.size()) return false;
    std::vector<BorderToken> parsed;
    for (const auto& token : tokens) {
        if (tokens.size() > 1 && css::css_wide_keyword(ascii_lowercase(token))) return false;
        auto t = parse_border_token(component, token);
        if (!t) return false;
        parsed.push_back(std::move(*t));
    }
    if (component == Component::Color && sides.size() == 4 && parsed.size() == 1) {
        write_border_token(s, 0, parsed[0]);  // border-color with one value: the all-sides colour
        return true;
    }
    for (std::size_t i = 0; i < sides.size(); ++i) {
        write_border_token(s, sides[i], parsed[side_value_index(parsed.size(), sides.size(), i)]);
    }
    return true;
}

bool set_border_shorthand(const std::vector<std::uint8_t>& sides, const DeclaredValue& value, SpecifiedStyle& s) {
    if (value.is_revert_layer()) {
        for (std::uint8_t side : sides) {
            revert_layer_border_width_side(s, side);
            revert_layer_border_style_side(s, side);
            revert_layer_border_color_side(s, side);
        }
        return true;
    }
    auto parsed = css::parse_border_side_shorthand(value.text());
    if (!parsed) return false;
    for (std::uint8_t side : sides) {
        set_border_width_side(side, s, parsed->width);
        set_border_style_side(side, s, parsed->style);
        set_border_color_side(side, s, parsed->color);
    }
    return true;
}

std::optional<std::uint8_t> corner_code(std::string_view name) {
    static constexpr std::string_view kCorners[] = {
        "border-top-left-radius",    "border-top-right-radius", "border-bottom-right-radius",
        "border-bottom-left-radius", "border-start-start-radius", "border-start-end-radius",
        "border-end-start-radius",   "border-end-end-radius"};
    for (std::uint8_t i = 0; i < 8; ++i) {
        if (kCorners[i] == name) return i;
    }
    return std::nullopt;
}

const CssLength kMediumWidth = CssLength::absolute(canvas::pt_from_f32(css::kMediumBorderPt));

void write_outline_style(SpecifiedStyle& s, std::uint8_t style, std::uint8_t visible) {
    s.outline_style = style;
    s.outline_visible = visible;
    s.set_revert_layer(kFlagOutlineStyle, false);
}

bool set_outline(const DeclaredValue& value, SpecifiedStyle& s) {
    if (value.is_revert_layer()) {
        s.outline_width.reset();
        s.outline_style = kUnsetKeyword;
        s.outline_visible = kUnsetTriState;
        s.outline_color.reset();
        for (auto flag : {kFlagOutlineWidth, kFlagOutlineStyle, kFlagOutlineColor}) s.set_revert_layer(flag, true);
        return true;
    }
    CssLength width = kMediumWidth;
    std::uint8_t style = kUnsetKeyword;
    CssColorValue color{V::CurrentColor{}};
    if (value.is_any_of({"unset", "initial"})) {
        color = V{V::Initial{}};
    } else {
        bool style_seen = false;
        bool width_seen = false;
        bool color_seen = false;
        for (const auto& token : css::split_top_level_ascii_whitespace(value.text())) {
            const DeclaredValue word(token);
            const std::uint8_t code = css::parse_outline_style(word.lowered());
            if (!style_seen && code != 254) {
                style = code;
                style_seen = true;
                continue;
            }
            if (!width_seen && !word.holds_var()) {
                if (auto w = css::parse_border_width_value(token); w && std::holds_alternative<CssLength>(*w)) {
                    width = std::get<CssLength>(*w);
                    width_seen = true;
                    continue;
                }
            }
            // The outline colour keeps no raw text: a var() colour is refused with the rest.
            auto c = css::parse_border_color_value(token);
            if (color_seen || !c || std::holds_alternative<V::Raw>(c->value)) return false;
            color = std::move(*c);
            color_seen = true;
        }
    }
    s.outline_width = width;
    clear_flag(s, kFlagOutlineWidth);
    write_outline_style(s, style, style == kUnsetKeyword ? 0 : 1);
    s.outline_color = std::move(color);
    clear_flag(s, kFlagOutlineColor);
    return true;
}

}  // namespace

bool set_border_property(std::string_view name, std::string_view declared, SpecifiedStyle& s) {
    const DeclaredValue value(declared);
    if (auto longhand = border_longhand(name)) return set_border_longhand(longhand->first, longhand->second, value, s);
    auto sides = border_shorthand_sides(name);
    QM_VERIFY(sides.has_value());
    if (!set_border_shorthand(*sides, value, s)) return false;
    if (name == "border" && !value.is_revert_layer()) {
        // border resets the border image to what an empty border-image shorthand builds.
        BorderImageValue reset;
        reset.shorthand = 1;
        s.border_image.set(reset);
    }
    return true;
}

std::optional<CornerRadiusLengths> parse_border_radius_value(std::string_view text) {
    const auto groups = css::split_top_level_on(trim_white_space(text), U'/');
    if (groups.empty() || groups.size() > 2) return std::nullopt;
    auto horizontal = css::parse_box_shorthand_values(groups[0]);
    if (!horizontal) return std::nullopt;
    auto vertical = groups.size() == 2 ? css::parse_box_shorthand_values(groups[1]) : horizontal;
    if (!vertical) return std::nullopt;
    CornerRadiusLengths radii;
    for (std::size_t i = 0; i < 4; ++i) {
        radii[i] = (*horizontal)[i];
        radii[i + 4] = (*vertical)[i];
    }
    return radii;
}

bool set_border_radius(std::string_view, std::string_view declared, SpecifiedStyle& s) {
    const DeclaredValue value(declared);
    if (auto radii = parse_border_radius_value(value.text())) {
        s.border_radius = *radii;
        s.border_radius_raw.reset();
        s.corner_radius_declarations.mut().push_back(CornerRadiusDeclaration{CornerRadiusDeclaration::Whole{*radii}});
        return true;
    }
    // A whole var() reference resolves in place; any other value with var() is held whole.
    if (!css::parse_var_reference(value.text())) return false;
    store_raw(s.border_radius, s.border_radius_raw, value.lowered());
    return true;
}

bool set_border_corner_radius(std::string_view name, std::string_view declared, SpecifiedStyle& s) {
    const auto tokens = css::split_top_level_ascii_whitespace(declared);
    if (tokens.empty() || tokens.size() > 2) return false;
    auto horizontal = css::parse_corner_radius(tokens[0]);
    auto vertical = tokens.size() == 2 ? css::parse_corner_radius(tokens[1]) : horizontal;
    if (!horizontal || !vertical) return false;
    auto corner = corner_code(name);
    QM_VERIFY(corner.has_value());
    s.border_radius_raw.reset();
    s.corner_radius_declarations.mut().push_back(
        CornerRadiusDeclaration{CornerRadiusDeclaration::Corner{*corner, *horizontal, *vertical}});
    return true;
}

bool set_outline_property(std::string_view name, std::string_view declared, SpecifiedStyle& s) {
    const DeclaredValue value(declared);
    if (name == "outline") return set_outline(value, s);
    if (name == "outline-width") {
        if (value.is_revert_layer()) {
            s.outline_width.reset();
            s.set_revert_layer(kFlagOutlineWidth, true);
            return true;
        }
        auto width = css::parse_border_width_value(value.text());
        if (!width || !std::holds_alternative<CssLength>(*width)) return false;
        s.outline_width = std::get<CssLength>(*width);
        clear_flag(s, kFlagOutlineWidth);
        return true;
    }
    if (name == "outline-style") {
        if (value.is_revert_layer()) {
            s.outline_style = kUnsetKeyword;
            s.outline_visible = kUnsetTriState;
            s.set_revert_layer(kFlagOutlineStyle, true);
            return true;
        }
        if (value.is_any_of({"unset", "initial"})) {
            write_outline_style(s, kUnsetKeyword, 0);
            return true;
        }
        const std::uint8_t style = css::parse_outline_style(value.lowered());
        if (style == 254) return false;
        write_outline_style(s, style, style == kUnsetKeyword ? 0 : 1);
        return true;
    }
    if (name == "outline-color") {
        if (value.is_revert_layer()) {
            s.outline_color.reset();
            s.set_revert_layer(kFlagOutlineColor, true);
            return true;
        }
        auto color = css::parse_border_color_value(value.text());
        if (!color || std::holds_alternative<V::Raw>(color->value)) return false;
        s.outline_color = std::move(*color);
        clear_flag(s, kFlagOutlineColor);
        return true;
    }
    // outline-offset
    if (value.is_revert_layer()) {
        s.outline_offset.reset();
        s.outline_offset_raw.reset();
        s.set_revert_layer(kFlagOutlineOffset, true);
        return true;
    }
    auto offset = css::parse_box_length(value.text(), false, true);
    if (!offset) return false;
    if (const auto* raw = std::get_if<std::string>(&*offset)) {
        store_outline_offset_raw(s, *raw);
    } else {
        store_parsed(s.outline_offset, s.outline_offset_raw, std::get<CssLength>(*offset));
        clear_flag(s, kFlagOutlineOffset);
    }
    return true;
}

bool set_box_shadow(std::string_view, std::string_view declared, SpecifiedStyle& s) {
    const DeclaredValue value(declared);
    if (value.is_revert_layer()) {
        s.box_shadow.reset();
        s.first_box_shadow.reset();
        s.set_revert_layer(kFlagBoxShadow, true);
        return true;
    }
    auto shadows = css::parse_box_shadow_list(value.text());
    if (!shadows) return false;
    if (shadows->empty()) s.first_box_shadow.reset();
    else s.first_box_shadow.set(shadows->front());
    s.box_shadow.set(std::move(*shadows));
    clear_flag(s, kFlagBoxShadow);
    return true;
}

}  // namespace qm::style
