#include "style/value_stores.h"

#include <algorithm>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "base/keyword_text.h"
#include "css/value_color.h"
#include "css/value_font.h"
#include "css/value_grid.h"
#include "css/value_length.h"

namespace qm::style {
namespace {

void store_length_or_raw(std::optional<CssLength>& slot, Cow<std::string>& raw, const LengthOrRaw& value) {
    if (const auto* l = std::get_if<CssLength>(&value)) {
        slot = *l;
        raw.reset();
    } else {
        slot.reset();
        raw.set(std::get<std::string>(value));
    }
}

void store_edge(SpecifiedStyle& s, std::optional<CssLength>& slot, Cow<ScaledRawText>& raw,
                RevertLayerFlag flag, const std::optional<CssLength>& value) {
    if (!value) return;
    slot = *value;
    raw.reset();
    s.set_revert_layer(flag, false);
}

struct SideSlots {
    std::optional<CssColorValue>* color;
    Cow<std::string>* color_raw;
    std::optional<CssLength>* width;
    Cow<ScaledRawText>* width_raw;
    std::uint8_t* style;
    RevertLayerFlag color_flag, width_flag, style_flag;
};

// Slots of side codes 1..8.
SideSlots side_slots(SpecifiedStyle& s, std::uint8_t side) {
    switch (side) {
        case 1: return {&s.border_top_color, &s.border_top_color_raw, &s.border_top_width, &s.border_top_width_raw,
                        &s.border_top_style, kFlagBorderTopColor, kFlagBorderTopWidth, kFlagBorderTopStyle};
        case 2: return {&s.border_right_color, &s.border_right_color_raw, &s.border_right_width,
                        &s.border_right_width_raw, &s.border_right_style, kFlagBorderRightColor,
                        kFlagBorderRightWidth, kFlagBorderRightStyle};
        case 3: return {&s.border_bottom_color, &s.border_bottom_color_raw, &s.border_bottom_width,
                        &s.border_bottom_width_raw, &s.border_bottom_style, kFlagBorderBottomColor,
                        kFlagBorderBottomWidth, kFlagBorderBottomStyle};
        case 4: return {&s.border_left_color, &s.border_left_color_raw, &s.border_left_width,
                        &s.border_left_width_raw, &s.border_left_style, kFlagBorderLeftColor, kFlagBorderLeftWidth,
                        kFlagBorderLeftStyle};
        case 5: return {&s.border_inline_start_color, &s.border_inline_start_color_raw, &s.border_inline_start_width,
                        &s.border_inline_start_width_raw, &s.border_inline_start_style,
                        kFlagBorderInlineStartColor, kFlagBorderInlineStartWidth, kFlagBorderInlineStartStyle};
        case 6: return {&s.border_inline_end_color, &s.border_inline_end_color_raw, &s.border_inline_end_width,
                        &s.border_inline_end_width_raw, &s.border_inline_end_style, kFlagBorderInlineEndColor,
                        kFlagBorderInlineEndWidth, kFlagBorderInlineEndStyle};
        case 7: return {&s.border_block_start_color, &s.border_block_start_color_raw, &s.border_block_start_width,
                        &s.border_block_start_width_raw, &s.border_block_start_style, kFlagBorderBlockStartColor,
                        kFlagBorderBlockStartWidth, kFlagBorderBlockStartStyle};
        case 8: return {&s.border_block_end_color, &s.border_block_end_color_raw, &s.border_block_end_width,
                        &s.border_block_end_width_raw, &s.border_block_end_style, kFlagBorderBlockEndColor,
                        kFlagBorderBlockEndWidth, kFlagBorderBlockEndStyle};
        default: QM_PANIC("border side code out of range");
    }
}

// The sides a code addresses: 0 is the four physical sides.
std::array<std::uint8_t, 4> sides_of(std::uint8_t side, std::size_t& count) {
    if (side == 0) {
        count = 4;
        return {1, 2, 3, 4};
    }
    QM_VERIFY(side <= 8);
    count = 1;
    return {side, 0, 0, 0};
}

void append_log(SpecifiedStyle& s, BorderDeclaration entry) { s.border_declarations.mut().push_back(std::move(entry)); }

bool is_raw(const CssColorValue& c) { return std::holds_alternative<CssColorValue::Raw>(c.value); }

void prepare_border_color_side(SpecifiedStyle& s, std::uint8_t side) {
    if (s.border_color) {
        for (std::uint8_t i = 1; i <= 4; ++i) {
            SideSlots slots = side_slots(s, i);
            if (!*slots.color) *slots.color = *s.border_color;
        }
        s.border_color.reset();
    }
    if (s.border_color_raw.has_value()) {
        for (std::uint8_t i = 1; i <= 4; ++i) {
            SideSlots slots = side_slots(s, i);
            if (!slots.color_raw->has_value()) *slots.color_raw = s.border_color_raw;
        }
        s.border_color_raw.reset();
    }
    std::size_t n = 0;
    auto targets = sides_of(side, n);
    for (std::size_t i = 0; i < n; ++i) {
        SideSlots slots = side_slots(s, targets[i]);
        slots.color->reset();
        slots.color_raw->reset();
    }
}

}  // namespace

bool set_size_property_value(std::string_view name, const LengthOrRaw& value, SpecifiedStyle& s) {
    struct Size {
        std::string_view name;
        std::optional<CssLength> SpecifiedStyle::*slot;
        Cow<std::string> SpecifiedStyle::*raw;
    };
    using S = SpecifiedStyle;
    static const Size kSizes[] = {
        {"width", &S::width, &S::width_raw},
        {"height", &S::height, &S::height_raw},
        {"min-width", &S::min_width, &S::min_width_raw},
        {"max-width", &S::max_width, &S::max_width_raw},
        {"min-height", &S::min_height, &S::min_height_raw},
        {"max-height", &S::max_height, &S::max_height_raw},
        {"block-size", &S::block_size, &S::block_size_raw},
        {"inline-size", &S::inline_size, &S::inline_size_raw},
        {"min-block-size", &S::min_block_size, &S::min_block_size_raw},
        {"max-block-size", &S::max_block_size, &S::max_block_size_raw},
        {"min-inline-size", &S::min_inline_size, &S::min_inline_size_raw},
        {"max-inline-size", &S::max_inline_size, &S::max_inline_size_raw},
    };
    for (const auto& size : kSizes) {
        if (size.name != name) continue;
        store_length_or_raw(s.*size.slot, s.*size.raw, value);
        if (name == "width") s.set_revert_layer(kFlagWidth, false);
        if (name == "height") s.set_revert_layer(kFlagHeight, false);
        return true;
    }
    return false;
}

void store_flex_values(SpecifiedStyle& s, float grow, float shrink, const LengthOrRaw& basis) {
    s.flex_grow = grow;
    s.flex_shrink = shrink;
    store_length_or_raw(s.flex_basis, s.flex_basis_raw, basis);
}

void store_inline_start_end_lengths(bool margin, SpecifiedStyle& s, const std::optional<CssLength>& start,
                                    const std::optional<CssLength>& end) {
    if (margin) {
        store_edge(s, s.margin_inline_start, s.margin_inline_start_raw, kFlagMarginInlineStart, start);
        store_edge(s, s.margin_inline_end, s.margin_inline_end_raw, kFlagMarginInlineEnd, end);
    } else {
        store_edge(s, s.padding_inline_start, s.padding_inline_start_raw, kFlagPaddingInlineStart, start);
        store_edge(s, s.padding_inline_end, s.padding_inline_end_raw, kFlagPaddingInlineEnd, end);
    }
}

void store_block_start_end_lengths(bool margin, SpecifiedStyle& s, const std::optional<CssLength>& start,
                                   const std::optional<CssLength>& end) {
    if (margin) {
        store_edge(s, s.margin_block_start, s.margin_block_start_raw, kFlagMarginBlockStart, start);
        store_edge(s, s.margin_block_end, s.margin_block_end_raw, kFlagMarginBlockEnd, end);
    } else {
        store_edge(s, s.padding_block_start, s.padding_block_start_raw, kFlagPaddingBlockStart, start);
        store_edge(s, s.padding_block_end, s.padding_block_end_raw, kFlagPaddingBlockEnd, end);
    }
}

void store_outline_offset_raw(SpecifiedStyle& s, std::string_view text) {
    s.outline_offset.reset();
    s.outline_offset_raw.set(std::string(text));
    s.set_revert_layer(kFlagOutlineOffset, false);
}

void clear_box_side_value(BoxSideSlots sides, std::uint8_t side) {
    for (int i = 0; i < 4; ++i) {
        if (side >= 1 && side <= 4 && i != side - 1) continue;
        *sides.values[i] = std::nullopt;
        sides.raw_texts[i]->reset();
    }
}

void set_border_color_side(std::uint8_t side, SpecifiedStyle& s, const CssColorValue& color) {
    BorderDeclaration entry{BorderDeclarationKind::Color, static_cast<SideKeyword>(side), color};
    if (const auto* raw = std::get_if<CssColorValue::Raw>(&color.value)) entry.value = raw->text;
    append_log(s, std::move(entry));
    prepare_border_color_side(s, side);
    std::size_t n = 0;
    auto targets = sides_of(side, n);
    for (std::size_t i = 0; i < n; ++i) {
        SideSlots slots = side_slots(s, targets[i]);
        s.set_revert_layer(slots.color_flag, false);
        if (is_raw(color)) {
            slots.color_raw->set(std::get<CssColorValue::Raw>(color.value).text);
        } else {
            *slots.color = color;
        }
    }
    if (side == 0) {
        if (is_raw(color)) {
            s.border_color_raw.set(std::get<CssColorValue::Raw>(color.value).text);
        } else {
            s.border_color = color;
        }
    }
}

void set_border_width_side(std::uint8_t side, SpecifiedStyle& s, const LengthOrRaw& width) {
    BorderDeclaration entry{BorderDeclarationKind::Width, static_cast<SideKeyword>(side), {}};
    if (const auto* l = std::get_if<CssLength>(&width)) {
        entry.value = *l;
    } else {
        entry.value = std::get<std::string>(width);
    }
    append_log(s, std::move(entry));
    std::size_t n = 0;
    auto targets = sides_of(side, n);
    for (std::size_t i = 0; i < n; ++i) {
        SideSlots slots = side_slots(s, targets[i]);
        slots.width->reset();
        slots.width_raw->reset();
        s.set_revert_layer(slots.width_flag, false);
        if (const auto* l = std::get_if<CssLength>(&width)) {
            *slots.width = *l;
        } else {
            slots.width_raw->set(ScaledRawText{std::get<std::string>(width), 1.0f});
        }
    }
}

void set_border_style_side(std::uint8_t side, SpecifiedStyle& s, std::uint8_t style_code) {
    append_log(s, BorderDeclaration{BorderDeclarationKind::Style, static_cast<SideKeyword>(side), style_code});
    std::size_t n = 0;
    auto targets = sides_of(side, n);
    for (std::size_t i = 0; i < n; ++i) {
        SideSlots slots = side_slots(s, targets[i]);
        s.set_revert_layer(slots.style_flag, false);
        *slots.style = style_code;
    }
}

void revert_layer_border_color_side(SpecifiedStyle& s, std::uint8_t side) {
    if (side >= 5) {
        SideSlots slots = side_slots(s, side);
        slots.color->reset();
        slots.color_raw->reset();
        s.set_revert_layer(slots.color_flag, true);
        return;
    }
    prepare_border_color_side(s, side);
    std::size_t n = 0;
    auto targets = sides_of(side, n);
    for (std::size_t i = 0; i < n; ++i) s.set_revert_layer(side_slots(s, targets[i]).color_flag, true);
}

void revert_layer_border_width_side(SpecifiedStyle& s, std::uint8_t side) {
    std::size_t n = 0;
    auto targets = sides_of(side, n);
    for (std::size_t i = 0; i < n; ++i) {
        SideSlots slots = side_slots(s, targets[i]);
        slots.width->reset();
        slots.width_raw->reset();
        s.set_revert_layer(slots.width_flag, true);
    }
}

void revert_layer_border_style_side(SpecifiedStyle& s, std::uint8_t side) {
    std::size_t n = 0;
    auto targets = sides_of(side, n);
    for (std::size_t i = 0; i < n; ++i) {
        SideSlots slots = side_slots(s, targets[i]);
        *slots.style = kUnsetKeyword;
        s.set_revert_layer(slots.style_flag, true);
    }
}

void apply_grid_template(SpecifiedStyle& s, css::GridTemplate t) {
    // Track lists hold at most kMaxGridTracks entries, far inside the count's range.
    s.grid_columns = static_cast<std::int32_t>(std::min(t.columns.size(), css::kMaxGridTracks));
    s.grid_rows = static_cast<std::int32_t>(std::min(t.rows.size(), css::kMaxGridTracks));
    s.grid_template_columns.set(std::move(t.columns));
    s.grid_template_rows.set(std::move(t.rows));
    s.grid_column_line_names.set(std::move(t.column_names));
    s.grid_row_line_names.set(std::move(t.row_names));
    if (t.areas) s.grid_template_areas.set(std::move(*t.areas));
    else s.grid_template_areas.reset();
    s.grid_template_columns_raw.set(NoneKeyword{});
    s.grid_template_rows_raw.set(NoneKeyword{});
    s.grid_template_columns_auto_repeat.set(NoneKeyword{});
    s.grid_template_rows_auto_repeat.set(NoneKeyword{});
}

void file_custom_property(CustomMapRefs maps, std::string_view name, std::string_view value) {
    const std::string key = ascii_lowercase(name);
    maps.erase(key);
    const std::string_view v = trim_white_space(value);
    insert_custom(maps.custom_declared, key, std::string(v));
    if (auto c = css::parse_css_color(v)) {
        float a = std::min(std::max(c->a, 0.0f), 1.0f);
        insert_custom(maps.custom_colors, key, canvas::Color{c->r, c->g, c->b});
        insert_custom(maps.custom_alphas, key, a);
        return;
    }
    if (auto rgb = css::parse_rgb_triplet(v)) {
        insert_custom(maps.custom_colors, key, *rgb);
        insert_custom(maps.custom_alphas, key, 1.0f);
        return;
    }
    const std::string lower = ascii_lowercase(v);
    if (lower.find("var(") != std::string::npos) {
        insert_custom(maps.custom_unparsed, key, lower);
        return;
    }
    if (auto l = css::parse_css_length(v)) {
        insert_custom(maps.custom_lengths, key, *l);
        return;
    }
    if (auto families = css::parse_css_font_family(v)) {
        insert_custom(maps.custom_font_families, key, std::move(*families));
        return;
    }
    insert_custom(maps.custom_unparsed, key, lower);
}

}  // namespace qm::style
