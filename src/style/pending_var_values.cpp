#include "style/pending_var_values.h"

#include <algorithm>
#include <cmath>

#include "base/decimal_text.h"
#include "base/keyword_text.h"
#include "css/value_grid.h"
#include "css/value_grid_template.h"
#include "css/value_image.h"
#include "css/value_keywords.h"
#include "css/value_split.h"
#include "css/value_var.h"
#include "style/box_sides.h"
#include "style/computed_stages.h"
#include "style/computed_values.h"
#include "style/setters_flex_grid.h"
#include "style/transform_properties.h"
#include "style/var_resolvers.h"

namespace qm::style {

namespace {

// The held text, taken out of its slot.
std::optional<std::string> take(Cow<std::string>& slot) {
    if (!slot.has_value()) return std::nullopt;
    std::string text = *slot;
    slot.reset();
    return text;
}

std::optional<css::CssColor> resolve_color(const ComputedStyle& style, std::string_view text) {
    return css::resolve_color_value(view_of(style), text, 0);
}

Color rgb_of(const css::CssColor& color) { return Color{color.r, color.g, color.b}; }

void resolve_track_axis(ComputedStyle& style, Cow<std::string>& text_slot, Cow<TrackList>& tracks,
                        std::optional<std::uint32_t>& count, Cow<LineNameLists>& names, Cow<GridAutoRepeat>& repeat) {
    const auto text = take(text_slot);
    if (!text) return;
    const auto expanded = css::substitute_var_text(view_of(style), *text, 0);
    if (!expanded) return;
    auto list = css::parse_grid_track_list_or_none(*expanded);
    if (!list) return;
    count = list->empty() ? std::nullopt : std::optional<std::uint32_t>(static_cast<std::uint32_t>(list->size()));
    tracks.set(std::move(*list));
    names.set(css::parse_grid_line_names(*expanded));
    if (auto auto_repeat = parse_grid_auto_repeat(*expanded)) repeat.set(std::move(*auto_repeat));
    else repeat.reset();
}

void resolve_length_text(ComputedStyle& style, Cow<std::string>& text_slot, CssLength& field) {
    const auto text = take(text_slot);
    if (!text) return;
    css::VarResolution state;
    if (auto length = css::resolve_length_var(view_of(style), *text, 0, state)) field = *length;
}

void resolve_lengths(ComputedStyle& s) {
    resolve_length_text(s, s.width_text, s.width);
    resolve_length_text(s, s.max_width_text, s.max_width);
    resolve_length_text(s, s.height_text, s.height);
    resolve_length_text(s, s.min_width_text, s.min_width);
    resolve_length_text(s, s.min_height_text, s.min_height);
    resolve_length_text(s, s.max_height_text, s.max_height);
    for (Side side : {Side::Left, Side::Top, Side::Right, Side::Bottom})
        resolve_length_text(s, inset_text_of(s, side), inset_of(s, side));
    resolve_length_text(s, s.flex_basis_text, s.flex_basis);
    resolve_length_text(s, s.gap_text, s.gap);
    resolve_length_text(s, s.row_gap_text, s.row_gap);
    if (const auto text = take(s.outline_offset_text)) {
        css::VarResolution state;
        const auto length = css::resolve_length_var(view_of(s), *text, 0, state);
        if (length && length->is(CssLength::Kind::Initial)) s.outline_offset = zero_length();
        else if (length && !length->is(CssLength::Kind::Inherit)) s.outline_offset = *length;
    }
    if (const auto text = take(s.border_radius_text)) {
        NameStack names;
        if (auto radii = resolve_border_radius_var(*text, s, 0, names)) s.border_radius = *radii;
    }
}

void resolve_text_colors(ComputedStyle& s) {
    if (const auto text = take(s.color_text))
        if (const auto color = resolve_color(s, *text)) {
            s.color = flatten_over_white(rgb_of(*color), color->a);
            s.color_transparent = !(color->a > 0.0f);
        }
    if (const auto text = take(s.text_decoration_color_text)) {
        if (const auto color = resolve_color(s, *text)) {
            s.text_decoration_color = flatten_over_white(rgb_of(*color), color->a);
            s.text_decoration_color_is_current = false;
            s.text_decoration_color_transparent = !(color->a > 0.0f);
        }
    }
}

void resolve_text_values(ComputedStyle& s) {
    if (const auto text = take(s.text_decoration_thickness_text)) {
        if (auto thickness = resolve_text_decoration_thickness_var(*text, s, 0)) {
            if (const auto* length = std::get_if<CssLength>(&*thickness)) s.text_decoration_thickness = usable_thickness(*length);
            else if (std::holds_alternative<FromFontKeyword>(*thickness)) s.text_decoration_thickness = FromFontKeyword{};
            else s.text_decoration_thickness = AutoKeyword{};
        }
    }
    if (const auto text = take(s.text_underline_offset_text)) {
        if (auto offset = resolve_text_underline_offset_var(*text, s, 0)) {
            if (const auto* length = std::get_if<CssLength>(&*offset)) s.text_underline_offset = *length;
            else s.text_underline_offset.reset();
        }
    }
    if (const auto text = take(s.text_underline_position_text))
        if (auto position = resolve_text_underline_position_var(*text, s, 0)) s.text_underline_position = *position;
    if (const auto text = take(s.text_shadow_text))
        if (auto shadows = resolve_text_shadow_var(*text, s, 0)) s.text_shadow.set(std::move(*shadows));
    if (const auto text = take(s.line_break_text))
        if (const auto code = resolve_line_break_var(*text, s, 0)) s.line_break = static_cast<LineBreak>(*code);
    if (const auto text = take(s.text_justify_text)) {
        const std::uint8_t code = css::resolve_text_justify_var(view_of(s), *text, 0);
        if (code != css::kNoKeyword) s.text_justify = static_cast<TextJustify>(code);
    }
    if (const auto text = take(s.hyphens_text))
        if (const auto code = resolve_hyphens_var(*text, s, 0)) s.hyphens = static_cast<Hyphens>(*code);
    if (const auto text = take(s.hyphenate_character_text)) {
        if (auto character = resolve_hyphenate_character_var(*text, s, 0)) {
            if (const auto* string = std::get_if<std::string>(&*character)) s.hyphenate_character.set(*string);
            else s.hyphenate_character.reset();
        }
    }
    if (const auto text = take(s.text_wrap_mode_text))
        if (const auto mode = resolve_text_wrap_mode_var(*text, s, 0)) s.text_wrap_mode = static_cast<TextWrapMode>(*mode);
    if (const auto text = take(s.text_wrap_style_text))
        if (const auto wrap = resolve_text_wrap_style_var(*text, s, 0)) s.text_wrap_style = static_cast<TextWrapStyle>(*wrap);
    if (const auto text = take(s.white_space_text))
        if (const auto collapse = resolve_white_space_var(*text, s, 0)) s.white_space = static_cast<WhiteSpace>(*collapse);
    if (const auto text = take(s.vertical_align_text))
        if (auto align = resolve_vertical_align_var(*text, s, 0)) s.vertical_align = *align;
    if (const auto text = take(s.font_weight_text))
        if (const auto weight = resolve_font_weight_var(*text, s, 0)) s.font_weight = *weight;
    if (const auto text = take(s.font_style_text))
        if (const auto style = resolve_font_style_var(*text, s, 0)) s.font_style = *style;
    if (const auto text = take(s.opacity_text))
        if (const auto opacity = css::resolve_number_var(view_of(s), *text, 0)) s.opacity = unit_alpha(*opacity);
}

// The text with each currentcolor keyword written as the element's colour, which a gradient
// stop then reads like any other: fully transparent when that colour paints nothing. The
// keyword's letters in a string or an address stay as they are.
std::string with_current_color(std::string_view text, const ComputedStyle& style) {
    constexpr std::string_view kKeyword = "currentcolor";
    const auto percent = [](float channel) { return format_fixed_f32(channel * 100.0f, 4) + "%"; };
    const std::string colour = "rgb(" + percent(style.color.r) + " " + percent(style.color.g) + " " +
                               percent(style.color.b) + (style.color_transparent ? " / 0)" : ")");
    std::string out;
    std::size_t from = 0;
    for (const std::size_t at : css::keyword_offsets(text, kKeyword)) {
        out.append(text.substr(from, at - from)).append(colour);
        from = at + kKeyword.size();
    }
    return out.append(text.substr(from));
}

void resolve_background(ComputedStyle& s) {
    const auto text = take(s.background_text);
    if (!text) return;
    // The held text is lowered but for its strings and addresses; one without var() waits only
    // for its currentcolor.
    std::optional<std::string> expanded = css::substitute_var_text(view_of(s), *text, 0);
    if (!expanded && text->find("var(") == std::string::npos) expanded = *text;
    if (expanded) {
        auto layers = css::parse_image_value(with_current_color(*expanded, s));
        if (!layers.empty()) {
            s.background_paint.set(layers.front());
            s.background_layers.set(std::move(layers));
            return;
        }
    }
    const auto color = resolve_color(s, *text);
    if (!color) return;
    if (color->a > 0.0f) {
        s.background = flatten_over_white(rgb_of(*color), color->a);
        s.background_color_source = rgb_of(*color);
    } else {
        s.background.reset();
        s.background_color_source.reset();
    }
    s.background_alpha = unit_alpha(color->a);
}

void resolve_border_colors(ComputedStyle& s) {
    static constexpr Side kSides[] = {Side::Top, Side::Right, Side::Bottom, Side::Left};
    if (const auto text = take(s.border_color_text)) {
        if (const auto color = resolve_color(s, *text)) {
            s.border_color = rgb_of(*color);
            for (Side side : kSides) border_color_of(s, side) = rgb_of(*color);
            s.border_side_alpha.fill(unit_alpha(color->a));
        }
    }
    if (!s.border_side_color_texts.has_value()) return;
    const SideTexts texts = *s.border_side_color_texts;
    s.border_side_color_texts.reset();
    for (Side side : kSides) {
        const std::size_t index = side_index(side);
        if (!texts[index]) continue;
        if (const auto color = resolve_color(s, *texts[index])) {
            border_color_of(s, side) = rgb_of(*color);
            s.border_side_alpha[index] = unit_alpha(color->a);
        }
    }
}

void resolve_font_family(ComputedStyle& s) {
    const auto text = take(s.font_family_text);
    if (!text) return;
    const auto family = resolve_font_family_var(s, *text);
    if (!family) return;
    if (const auto* list = std::get_if<SharedStringList>(&family->value)) s.replace_font_families(*list);
    else if (std::holds_alternative<FontFamilyValue::Initial>(family->value)) s.replace_font_families({default_font_name()});
}

// A shadow whose colour was held as text: the colour through var(), its alpha multiplied in; a
// colour that does not resolve makes the shadow transparent.
void resolve_shadow_color(CssShadow& shadow, const std::optional<css::CssColor>& color) {
    if (color) {
        shadow.color = rgb_of(*color);
        shadow.alpha = unit_alpha(shadow.alpha * color->a);
    } else {
        shadow.alpha = 0.0f;
    }
    shadow.color_raw.reset();
}

void resolve_shadow_list(ComputedStyle& s, Cow<ShadowList>& list) {
    if (!list.has_value()) return;
    const bool held = std::any_of(list->begin(), list->end(), [](const CssShadow& shadow) { return shadow.color_raw.has_value(); });
    if (!held) return;
    std::vector<std::optional<css::CssColor>> colors;
    for (const CssShadow& shadow : *list)
        colors.push_back(shadow.color_raw ? resolve_color(s, *shadow.color_raw) : std::nullopt);
    ShadowList& shadows = list.mut();
    for (std::size_t i = 0; i < shadows.size(); ++i)
        if (shadows[i].color_raw) resolve_shadow_color(shadows[i], colors[i]);
}

void resolve_shadows(ComputedStyle& s) {
    if (s.first_box_shadow.has_value() && s.first_box_shadow->color_raw) {
        const auto color = resolve_color(s, *s.first_box_shadow->color_raw);
        resolve_shadow_color(s.first_box_shadow.mut(), color);
    }
    resolve_shadow_list(s, s.box_shadow);
    if (s.box_shadow.has_value() && !s.box_shadow->empty()) s.first_box_shadow.set(s.box_shadow->front());
    resolve_shadow_list(s, s.text_shadow);
}

}  // namespace

void resolve_pending_var_values(ComputedStyle& s, const ComputedStyle& parent) {
    resolve_held_side_texts(s, parent);
    resolve_track_axis(s, s.grid_template_columns_text, s.grid_template_columns, s.grid_columns,
                       s.grid_column_line_names, s.grid_column_auto_repeat);
    resolve_track_axis(s, s.grid_template_rows_text, s.grid_template_rows, s.grid_rows, s.grid_row_line_names,
                       s.grid_row_auto_repeat);
    resolve_lengths(s);
    if (resolve_held_transform_texts(s)) rebuild_effective_transform(s);
    resolve_text_colors(s);
    resolve_text_values(s);
    follow_current_color(s);
    resolve_background(s);
    resolve_border_colors(s);
    resolve_font_family(s);
    resolve_shadows(s);
}

}  // namespace qm::style
