#pragma once
// Writing parsed values into a declaration block: sizes, flex and logical box edges, the border
// sides with their declaration log, a grid template, and custom properties filed into the six
// custom-property maps.

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "css/value_border.h"
#include "css/value_grid_template.h"
#include "style/custom_maps.h"
#include "style/specified_style.h"

namespace qm::style {

using css::LengthOrRaw;

// --- Sizes, flex and box edges -------------------------------------------------------------

// One of the twelve width/height properties (name already lower-cased); false for any other.
[[nodiscard]] bool set_size_property_value(std::string_view name, const LengthOrRaw& value, SpecifiedStyle& s);
void store_flex_values(SpecifiedStyle& s, float grow, float shrink, const LengthOrRaw& basis);
// `margin` selects margins, otherwise paddings; an absent value leaves that property alone.
void store_inline_start_end_lengths(bool margin, SpecifiedStyle& s, const std::optional<CssLength>& start,
                                    const std::optional<CssLength>& end);
void store_block_start_end_lengths(bool margin, SpecifiedStyle& s, const std::optional<CssLength>& start,
                                   const std::optional<CssLength>& end);
void store_outline_offset_raw(SpecifiedStyle& s, std::string_view text);

// The four sides of a margin, padding or border-width group and their raw texts.
struct BoxSideSlots {
    std::array<std::optional<CssLength>*, 4> values;  // top, right, bottom, left
    std::array<Cow<ScaledRawText>*, 4> raw_texts;     // same order
};
// Side codes 1..4 clear that side's value and raw text; any other code clears all four.
void clear_box_side_value(BoxSideSlots sides, std::uint8_t side);

template <typename Record>
BoxSideSlots margin_sides(Record& r) {
    return {{&r.margin_top, &r.margin_right, &r.margin_bottom, &r.margin_left},
            {&r.margin_top_raw, &r.margin_right_raw, &r.margin_bottom_raw, &r.margin_left_raw}};
}
template <typename Record>
BoxSideSlots padding_sides(Record& r) {
    return {{&r.padding_top, &r.padding_right, &r.padding_bottom, &r.padding_left},
            {&r.padding_top_raw, &r.padding_right_raw, &r.padding_bottom_raw, &r.padding_left_raw}};
}
template <typename Record>
BoxSideSlots border_width_sides(Record& r) {
    return {{&r.border_top_width, &r.border_right_width, &r.border_bottom_width, &r.border_left_width},
            {&r.border_top_width_raw, &r.border_right_width_raw, &r.border_bottom_width_raw, &r.border_left_width_raw}};
}

// --- Border sides --------------------------------------------------------------------------
// The eight side slots, the all-sides border-color slot, the per-side revert-layer flags and the
// declaration log that the cascade replays in order. Side 0 addresses the four physical sides
// at once.

// `color` may be a Raw text, which the cascade resolves.
void set_border_color_side(std::uint8_t side, SpecifiedStyle& s, const CssColorValue& color);
void set_border_width_side(std::uint8_t side, SpecifiedStyle& s, const LengthOrRaw& width);
void set_border_style_side(std::uint8_t side, SpecifiedStyle& s, std::uint8_t style_code);
void revert_layer_border_color_side(SpecifiedStyle& s, std::uint8_t side);
void revert_layer_border_width_side(SpecifiedStyle& s, std::uint8_t side);
void revert_layer_border_style_side(SpecifiedStyle& s, std::uint8_t side);

// --- Grid template -------------------------------------------------------------------------

// Replaces the block's explicit grid with the template.
void apply_grid_template(SpecifiedStyle& s, css::GridTemplate t);

// --- Custom properties ---------------------------------------------------------------------

// Files `value` under the lower-cased `name`, replacing what the name held: the declared text
// always, plus the one typed reading that applies (colour, length, font-family list) or the
// lower-cased text for later substitution. A translucent colour keeps its channels as declared
// and its alpha: it is flattened over white once, where a colour field is resolved.
void file_custom_property(CustomMapRefs maps, std::string_view name, std::string_view value);

}  // namespace qm::style
