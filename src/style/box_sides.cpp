#include "style/box_sides.h"

#include <cmath>

namespace qm::style {

namespace {

constexpr std::array<Side, 4> kAllSides{Side::Top, Side::Right, Side::Bottom, Side::Left};

bool is_vertical_like(WritingMode mode) { return mode != WritingMode::HorizontalTb; }

float clamp_unit(float value) { return std::fmin(std::fmax(value, 0.0f), 1.0f); }

}  // namespace

std::size_t side_index(Side side) {
    switch (side) {
        case Side::Top: return 0;
        case Side::Right: return 1;
        case Side::Bottom: return 2;
        case Side::Left: return 3;
    }
    return 0;
}

Side logical_side(SideKeyword keyword, WritingMode writing_mode, Direction direction) {
    const bool rtl = direction == Direction::Rtl;
    switch (keyword) {
        case SideKeyword::InlineStart:
        case SideKeyword::InlineEnd: {
            const bool start = (keyword == SideKeyword::InlineStart) != rtl;
            if (!is_vertical_like(writing_mode)) return start ? Side::Left : Side::Right;
            if (writing_mode == WritingMode::SidewaysLr) return start ? Side::Bottom : Side::Top;
            return start ? Side::Top : Side::Bottom;
        }
        case SideKeyword::BlockStart:
        case SideKeyword::BlockEnd: {
            const bool start = keyword == SideKeyword::BlockStart;
            switch (writing_mode) {
                case WritingMode::HorizontalTb: return start ? Side::Top : Side::Bottom;
                case WritingMode::VerticalRl:
                case WritingMode::SidewaysRl: return start ? Side::Right : Side::Left;
                case WritingMode::VerticalLr:
                case WritingMode::SidewaysLr: return start ? Side::Left : Side::Right;
            }
            return Side::Top;
        }
        case SideKeyword::Top: return Side::Top;
        case SideKeyword::Right: return Side::Right;
        case SideKeyword::Bottom: return Side::Bottom;
        case SideKeyword::Left: return Side::Left;
        case SideKeyword::All: break;
    }
    return Side::Top;
}

SideList physical_sides_of_side_keyword(SideKeyword keyword, WritingMode writing_mode, Direction direction) {
    if (keyword == SideKeyword::All || static_cast<std::uint8_t>(keyword) > static_cast<std::uint8_t>(SideKeyword::BlockEnd))
        return SideList{kAllSides, 4};
    return SideList{{logical_side(keyword, writing_mode, direction)}, 1};
}

void revert_inset_side(Side side, ComputedStyle& element, const ComputedStyle& source) {
    inset_of(element, side) = inset_of(source, side);
    inset_text_of(element, side) = inset_text_of(source, side);
}

void revert_length_side(LengthSides ComputedStyle::*group, Cow<ScaledSideTexts> ComputedStyle::*texts,
                        std::size_t side, ComputedStyle& element, const ComputedStyle& source) {
    (element.*group)[side] = (source.*group)[side];
    const Cow<ScaledSideTexts>& from = source.*texts;
    std::optional<ScaledRawText> text = from.has_value() ? (*from)[side] : std::nullopt;
    Cow<ScaledSideTexts>& to = element.*texts;
    if (text || (to.has_value() && (*to)[side])) to.mut()[side] = std::move(text);
}

void copy_current_border_colors(ComputedStyle& element, const ComputedStyle& source, std::uint8_t bits) {
    element.border_colors_current =
        static_cast<std::uint8_t>((element.border_colors_current & ~bits) | (source.border_colors_current & bits));
}

void revert_border_side_color(Side side, ComputedStyle& element, const ComputedStyle& source) {
    const std::size_t index = side_index(side);
    const Color fallback = source.border_color.value_or(source.color);
    border_color_of(element, side) = border_color_of(source, side).value_or(fallback);
    element.border_side_alpha[index] = clamp_unit(source.border_side_alpha[index]);
    copy_current_border_colors(element, source, static_cast<std::uint8_t>(1u << index));
    std::optional<std::string> text;
    if (source.border_side_color_texts.has_value()) text = (*source.border_side_color_texts)[index];
    if (!text && source.border_color_text.has_value()) text = *source.border_color_text;
    if (text || element.border_side_color_texts.has_value()) element.border_side_color_texts.mut()[index] = std::move(text);
}

void apply_inset_side_value(Side side, ComputedStyle& element, const CssLength& value, const ComputedStyle& parent) {
    CssLength resolved = value;
    if (value.is(CssLength::Kind::Inherit)) resolved = inset_of(parent, side);
    if (value.is(CssLength::Kind::Initial)) resolved = CssLength{};
    inset_of(element, side) = resolved;
    inset_text_of(element, side).reset();
}

void merge_background_position_axis(BackgroundPositionList& positions, const PositionComponentList& axis_values,
                                    PositionAxis axis) {
    if (axis_values.empty()) return;
    const std::size_t n = axis_values.size();
    const std::size_t m = positions.size();
    const PositionComponent zero{PositionComponent::Kind::Start, zero_length()};
    BackgroundPositionList merged(std::max(n, m));
    for (std::size_t i = 0; i < merged.size(); ++i) {
        const PositionComponent other_x = m == 0 ? zero : positions[i % m].x;
        const PositionComponent other_y = m == 0 ? zero : positions[i % m].y;
        merged[i] = axis == PositionAxis::X ? BackgroundPosition{axis_values[i % n], other_y}
                                            : BackgroundPosition{other_x, axis_values[i % n]};
    }
    positions = std::move(merged);
}

}  // namespace qm::style
