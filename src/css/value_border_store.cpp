#include "css/value_border_store.h"

#include <array>
#include <string>
#include <variant>

namespace qm::css {
namespace {

using style::BorderDeclaration;
using style::BorderDeclarationKind;
using style::CssColorValue;
using style::RevertLayerFlag;
using style::SideKeyword;

struct SideSlots {
    std::optional<CssColorValue>* color;
    style::Cow<std::string>* color_raw;
    std::optional<CssLength>* width;
    style::Cow<style::ScaledRawText>* width_raw;
    std::uint8_t* style;
    RevertLayerFlag color_flag, width_flag, style_flag;
};

// Slots of side codes 1..8.
SideSlots side_slots(style::SpecifiedStyle& s, std::uint8_t side) {
    using namespace style;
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

void append_log(style::SpecifiedStyle& s, BorderDeclaration entry) { s.border_declarations.mut().push_back(std::move(entry)); }

bool is_raw(const CssColorValue& c) { return std::holds_alternative<CssColorValue::Raw>(c.value); }

void prepare_border_color_side(style::SpecifiedStyle& s, std::uint8_t side) {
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

void set_border_color_side(std::uint8_t side, style::SpecifiedStyle& s, const CssColorValue& color) {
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

void set_border_width_side(std::uint8_t side, style::SpecifiedStyle& s, const LengthOrRaw& width) {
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
            slots.width_raw->set(style::ScaledRawText{std::get<std::string>(width), 1.0f});
        }
    }
}

void set_border_style_side(std::uint8_t side, style::SpecifiedStyle& s, std::uint8_t style_code) {
    append_log(s, BorderDeclaration{BorderDeclarationKind::Style, static_cast<SideKeyword>(side), style_code});
    std::size_t n = 0;
    auto targets = sides_of(side, n);
    for (std::size_t i = 0; i < n; ++i) {
        SideSlots slots = side_slots(s, targets[i]);
        s.set_revert_layer(slots.style_flag, false);
        *slots.style = style_code;
    }
}

void revert_layer_border_color_side(style::SpecifiedStyle& s, std::uint8_t side) {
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

void revert_layer_border_width_side(style::SpecifiedStyle& s, std::uint8_t side) {
    std::size_t n = 0;
    auto targets = sides_of(side, n);
    for (std::size_t i = 0; i < n; ++i) {
        SideSlots slots = side_slots(s, targets[i]);
        slots.width->reset();
        slots.width_raw->reset();
        s.set_revert_layer(slots.width_flag, true);
    }
}

}  // namespace qm::css
