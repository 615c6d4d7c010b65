#include "css/value_box_store.h"

#include <string>

namespace qm::css {
namespace {

using style::Cow;
using style::ScaledRawText;

void store_length_or_raw(std::optional<CssLength>& slot, Cow<std::string>& raw, const LengthOrRaw& value) {
    if (const auto* l = std::get_if<CssLength>(&value)) {
        slot = *l;
        raw.reset();
    } else {
        slot.reset();
        raw.set(std::get<std::string>(value));
    }
}

void store_edge(style::SpecifiedStyle& s, std::optional<CssLength>& slot, Cow<ScaledRawText>& raw,
                style::RevertLayerFlag flag, const std::optional<CssLength>& value) {
    if (!value) return;
    slot = *value;
    raw.reset();
    s.set_revert_layer(flag, false);
}

}  // namespace

bool set_size_property_value(std::string_view name, const LengthOrRaw& value, style::SpecifiedStyle& s) {
    struct Size {
        std::string_view name;
        std::optional<CssLength> style::SpecifiedStyle::*slot;
        Cow<std::string> style::SpecifiedStyle::*raw;
    };
    using S = style::SpecifiedStyle;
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
        if (name == "width") s.set_revert_layer(style::kFlagWidth, false);
        if (name == "height") s.set_revert_layer(style::kFlagHeight, false);
        return true;
    }
    return false;
}

void store_flex_values(style::SpecifiedStyle& s, float grow, float shrink, const LengthOrRaw& basis) {
    s.flex_grow = grow;
    s.flex_shrink = shrink;
    store_length_or_raw(s.flex_basis, s.flex_basis_raw, basis);
}

void store_inline_start_end_lengths(bool margin, style::SpecifiedStyle& s, const std::optional<CssLength>& start,
                                    const std::optional<CssLength>& end) {
    if (margin) {
        store_edge(s, s.margin_inline_start, s.margin_inline_start_raw, style::kFlagMarginInlineStart, start);
        store_edge(s, s.margin_inline_end, s.margin_inline_end_raw, style::kFlagMarginInlineEnd, end);
    } else {
        store_edge(s, s.padding_inline_start, s.padding_inline_start_raw, style::kFlagPaddingInlineStart, start);
        store_edge(s, s.padding_inline_end, s.padding_inline_end_raw, style::kFlagPaddingInlineEnd, end);
    }
}

void store_block_start_end_lengths(bool margin, style::SpecifiedStyle& s, const std::optional<CssLength>& start,
                                   const std::optional<CssLength>& end) {
    if (margin) {
        store_edge(s, s.margin_block_start, s.margin_block_start_raw, style::kFlagMarginBlockStart, start);
        store_edge(s, s.margin_block_end, s.margin_block_end_raw, style::kFlagMarginBlockEnd, end);
    } else {
        store_edge(s, s.padding_block_start, s.padding_block_start_raw, style::kFlagPaddingBlockStart, start);
        store_edge(s, s.padding_block_end, s.padding_block_end_raw, style::kFlagPaddingBlockEnd, end);
    }
}

void store_outline_offset_raw(style::SpecifiedStyle& s, std::string_view text) {
    s.outline_offset.reset();
    s.outline_offset_raw.set(std::string(text));
    s.set_revert_layer(style::kFlagOutlineOffset, false);
}

void clear_box_side_value(BoxSideSlots sides, std::uint8_t side) {
    for (int i = 0; i < 4; ++i) {
        if (side >= 1 && side <= 4 && i != side - 1) continue;
        *sides.values[i] = std::nullopt;
        sides.raw_texts[i]->reset();
    }
}

}  // namespace qm::css
