#pragma once
// The physical sides of a box, the logical sides mapped onto them by writing mode and direction,
// and the per-side copies and merges that the computed-value passes make.

#include <array>
#include <cstddef>
#include <cstdint>

#include "style/computed_style.h"

namespace qm::style {

// A physical side. Four-sided groups of the records hold their sides top, right, bottom, left.
enum class Side : std::uint8_t { Left = 0, Top = 1, Right = 2, Bottom = 3 };

// The position of a side in a four-sided group (top 0, right 1, bottom 2, left 3).
[[nodiscard]] std::size_t side_index(Side side);

// The sides a keyword names: one physical side, a logical side mapped by the writing mode and
// direction, or all four (top, right, bottom, left) for all and any other value.
struct SideList {
    std::array<Side, 4> sides{};
    std::size_t count = 0;
    const Side* begin() const { return sides.data(); }
    const Side* end() const { return sides.data() + count; }
};
[[nodiscard]] SideList physical_sides_of_side_keyword(SideKeyword keyword, WritingMode writing_mode,
                                                      Direction direction);
// The physical side of one logical keyword (InlineStart .. BlockEnd).
[[nodiscard]] Side logical_side(SideKeyword keyword, WritingMode writing_mode, Direction direction);

// The element's inset of the side and its held text become the source's.
void revert_inset_side(Side side, ComputedStyle& element, const ComputedStyle& source);
// One side of a margin, padding or border-width group, with the var() text held for it.
void revert_length_side(LengthSides ComputedStyle::*group, Cow<ScaledSideTexts> ComputedStyle::*texts,
                        std::size_t side, ComputedStyle& element, const ComputedStyle& source);
// The currentcolor marks of `bits` (of border_colors_current) become the source's.
void copy_current_border_colors(ComputedStyle& element, const ComputedStyle& source, std::uint8_t bits);
// The element's side colour becomes the source's effective colour of the side (its side colour,
// else its border colour, else its text colour), with the source's alpha of the side and its
// held colour text (of the side, else of the border colour).
void revert_border_side_color(Side side, ComputedStyle& element, const ComputedStyle& source);
// inherit takes the parent's inset of the side, initial gives auto; the held text is dropped.
void apply_inset_side_value(Side side, ComputedStyle& element, const CssLength& value, const ComputedStyle& parent);

enum class PositionAxis : std::uint8_t { X, Y };
// One axis of the positions replaced by the given list, entries repeating cyclically over the
// longer of the two lists; the other axis of a new entry is 0 when there was none.
void merge_background_position_axis(BackgroundPositionList& positions, const PositionComponentList& axis_values,
                                    PositionAxis axis);

// The field of a side among four fields of a record or a const record.
template <typename Style, typename T>
auto& field_of_side(Style& style, Side side, T ComputedStyle::*top, T ComputedStyle::*right, T ComputedStyle::*bottom,
                    T ComputedStyle::*left) {
    switch (side) {
        case Side::Right: return style.*right;
        case Side::Bottom: return style.*bottom;
        case Side::Left: return style.*left;
        case Side::Top: break;
    }
    return style.*top;
}

// The inset field, its held text and the border colour of a side.
template <typename Style>
auto& inset_of(Style& style, Side side) {
    return field_of_side(style, side, &ComputedStyle::inset_top, &ComputedStyle::inset_right,
                         &ComputedStyle::inset_bottom, &ComputedStyle::inset_left);
}
template <typename Style>
auto& inset_text_of(Style& style, Side side) {
    return field_of_side(style, side, &ComputedStyle::inset_top_text, &ComputedStyle::inset_right_text,
                         &ComputedStyle::inset_bottom_text, &ComputedStyle::inset_left_text);
}
// The bits of border_colors_current: 1 << side_index for each side, then the general colour.
inline constexpr std::uint8_t kCurrentSideBorderColors = 0x0f;
inline constexpr std::uint8_t kCurrentGeneralBorderColor = 0x10;

template <typename Style>
auto& border_color_of(Style& style, Side side) {
    return field_of_side(style, side, &ComputedStyle::border_top_color, &ComputedStyle::border_right_color,
                         &ComputedStyle::border_bottom_color, &ComputedStyle::border_left_color);
}

}  // namespace qm::style
