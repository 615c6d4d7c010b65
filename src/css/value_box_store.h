#pragma once
// Writing size, flex and logical box-edge values into a declaration block.

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "css/value_border.h"
#include "style/specified_style.h"

namespace qm::css {

// One of the twelve width/height properties (name already lower-cased); false for any other.
[[nodiscard]] bool set_size_property_value(std::string_view name, const LengthOrRaw& value, style::SpecifiedStyle& s);
void store_flex_values(style::SpecifiedStyle& s, float grow, float shrink, const LengthOrRaw& basis);
// `margin` selects margins, otherwise paddings; an absent value leaves that property alone.
void store_inline_start_end_lengths(bool margin, style::SpecifiedStyle& s, const std::optional<CssLength>& start,
                                    const std::optional<CssLength>& end);
void store_block_start_end_lengths(bool margin, style::SpecifiedStyle& s, const std::optional<CssLength>& start,
                                   const std::optional<CssLength>& end);
void store_outline_offset_raw(style::SpecifiedStyle& s, std::string_view text);

// The four sides of a margin, padding or border-width group and their raw texts.
struct BoxSideSlots {
    std::array<std::optional<CssLength>*, 4> values;             // top, right, bottom, left
    std::array<style::Cow<style::ScaledRawText>*, 4> raw_texts;  // same order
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

}  // namespace qm::css
