#include "style/revert_layer.h"

#include <algorithm>

#include "style/box_sides.h"
#include "style/post_cascade.h"

namespace qm::style {

namespace {

using S = ComputedStyle;
using CopyFields = void (*)(S&, const S&);

template <auto... Members>
void copy_fields(S& to, const S& from) {
    ((to.*Members = from.*Members), ...);
}

// The fields each flag from 1 to 59 restores, indexed by flag.
constexpr CopyFields kSimpleCopies[] = {
    nullptr,  // 0: color, with its followers
    copy_fields<&S::background, &S::background_color_source, &S::background_alpha, &S::background_text>,
    copy_fields<&S::width, &S::width_text>,
    copy_fields<&S::height, &S::height_text>,
    copy_fields<&S::box_sizing>,
    copy_fields<&S::display>,
    copy_fields<&S::visibility>,
    copy_fields<&S::position, &S::running_element_name>,
    copy_fields<&S::float_side>,
    copy_fields<&S::footnote_policy>,
    copy_fields<&S::footnote_display>,
    copy_fields<&S::clear_side>,
    copy_fields<&S::z_index>,
    copy_fields<&S::perspective>,
    copy_fields<&S::direction>,
    copy_fields<&S::unicode_bidi>,
    copy_fields<&S::writing_mode>,
    copy_fields<&S::text_orientation>,
    copy_fields<&S::opacity, &S::opacity_text>,
    copy_fields<&S::paint_filter, &S::paint_filter_present>,
    copy_fields<&S::backdrop_filter>,
    copy_fields<&S::will_change_backdrop_root>,
    copy_fields<&S::mask_backdrop_root>,
    copy_fields<&S::clip_path, &S::clip_path_box, &S::clip_path_inset>,
    copy_fields<&S::clip>,
    copy_fields<&S::box_shadow, &S::first_box_shadow>,
    copy_fields<&S::text_shadow, &S::text_shadow_text>,
    copy_fields<&S::text_decoration>,
    copy_fields<&S::text_decoration_color, &S::text_decoration_color_is_current, &S::text_decoration_color_text>,
    copy_fields<&S::text_decoration_thickness, &S::text_decoration_thickness_text>,
    copy_fields<&S::text_decoration_style>,
    copy_fields<&S::text_decoration_skip_ink>,
    copy_fields<&S::text_emphasis_style>,
    copy_fields<&S::text_emphasis_color, &S::text_emphasis_color_is_current>,
    copy_fields<&S::text_emphasis_position>,
    copy_fields<&S::text_underline_offset, &S::text_underline_offset_text>,
    copy_fields<&S::text_underline_position, &S::text_underline_position_text>,
    copy_fields<&S::text_overflow>,
    copy_fields<&S::text_indent, &S::text_indent_hanging, &S::text_indent_each_line>,
    copy_fields<&S::letter_spacing>,
    copy_fields<&S::word_spacing>,
    copy_fields<&S::tab_size>,
    copy_fields<&S::text_align>,
    copy_fields<&S::text_align_last>,
    copy_fields<&S::text_justify, &S::text_justify_text>,
    copy_fields<&S::text_transform>,
    copy_fields<&S::white_space, &S::white_space_text>,
    copy_fields<&S::text_wrap_mode, &S::text_wrap_mode_text>,
    copy_fields<&S::text_wrap_style, &S::text_wrap_style_text>,
    copy_fields<&S::vertical_align, &S::vertical_align_text>,
    copy_fields<&S::list_style_type, &S::list_style_marker, &S::list_style_symbols>,
    copy_fields<&S::list_style_image, &S::list_style_image_value>,
    copy_fields<&S::list_style_position>,
    copy_fields<&S::word_break>,
    copy_fields<&S::overflow_wrap>,
    copy_fields<&S::line_break, &S::line_break_text>,
    copy_fields<&S::hyphens, &S::hyphens_text>,
    copy_fields<&S::hyphenate_character, &S::hyphenate_character_text>,
    copy_fields<&S::mix_blend_mode>,
    copy_fields<&S::isolation>,
};
static_assert(std::size(kSimpleCopies) == 60);

constexpr std::array<Side, 4> kPhysicalOrder{Side::Top, Side::Right, Side::Bottom, Side::Left};
constexpr std::array<SideKeyword, 4> kLogicalOrder{SideKeyword::InlineStart, SideKeyword::InlineEnd,
                                                   SideKeyword::BlockStart, SideKeyword::BlockEnd};

Overflow overflow_of_axes(std::uint8_t x, std::uint8_t y) {
    const auto hidden = static_cast<std::uint8_t>(Overflow::Hidden);
    const auto clip = static_cast<std::uint8_t>(Overflow::Clip);
    if (x == hidden || y == hidden) return Overflow::Hidden;
    if (x == clip || y == clip) return Overflow::Clip;
    return Overflow::Visible;
}

}  // namespace

bool revert_layer_requests_empty(const RevertLayerRequests& requests) {
    return std::all_of(requests.begin(), requests.end(), [](std::uint8_t flag) { return flag == 0; });
}

void apply_revert_layer_requests(ComputedStyle& e, const RevertLayerRequests& requests, const ComputedStyle& snapshot) {
    if (revert_layer_requests_empty(requests)) return;
    const auto requested = [&](int flag) { return requests[static_cast<std::size_t>(flag)] != 0; };

    if (requested(kFlagColor)) {
        copy_fields<&S::color, &S::color_text>(e, snapshot);
        if (e.text_decoration_color_is_current) e.text_decoration_color = e.color;
        if (e.text_emphasis_color_is_current) e.text_emphasis_color = e.color;
    }
    for (int flag = 1; flag < static_cast<int>(std::size(kSimpleCopies)); ++flag)
        if (requested(flag)) kSimpleCopies[flag](e, snapshot);
    if (requested(kFlagTextDecorationColor) && e.text_decoration_color_is_current) e.text_decoration_color = e.color;
    if (requested(kFlagTextEmphasisColor) && e.text_emphasis_color_is_current) e.text_emphasis_color = e.color;

    // Overflow axes; the logical ones map by the writing mode restored above.
    const bool vertical = e.writing_mode != WritingMode::HorizontalTb;
    if (requested(kFlagOverflowX)) e.overflow_x = snapshot.overflow_x;
    if (requested(kFlagOverflowY)) e.overflow_y = snapshot.overflow_y;
    if (requested(kFlagOverflowInline)) {
        std::uint8_t& axis = vertical ? e.overflow_y : e.overflow_x;
        axis = vertical ? snapshot.overflow_y : snapshot.overflow_x;
    }
    if (requested(kFlagOverflowBlock)) {
        std::uint8_t& axis = vertical ? e.overflow_x : e.overflow_y;
        axis = vertical ? snapshot.overflow_x : snapshot.overflow_y;
    }
    if (requested(kFlagOverflowX) || requested(kFlagOverflowY) || requested(kFlagOverflowInline) ||
        requested(kFlagOverflowBlock))
        e.overflow = overflow_of_axes(e.overflow_x, e.overflow_y);

    const WritingMode mode = e.writing_mode;
    const Direction direction = e.direction;
    for (std::size_t i = 0; i < 4; ++i)
        if (requested(kFlagTop + static_cast<int>(i))) revert_inset_side(kPhysicalOrder[i], e, snapshot);
    for (std::size_t i = 0; i < 4; ++i)
        if (requested(kFlagInsetInlineStart + static_cast<int>(i)))
            revert_inset_side(logical_side(kLogicalOrder[i], mode, direction), e, snapshot);

    if (requested(kFlagOutlineWidth)) e.outline_width = snapshot.outline_width;
    if (requested(kFlagOutlineStyle)) copy_fields<&S::outline_style, &S::outline_visible>(e, snapshot);
    if (requested(kFlagOutlineColor)) e.outline_color = snapshot.outline_color;
    if (requested(kFlagOutlineOffset)) copy_fields<&S::outline_offset, &S::outline_offset_text>(e, snapshot);

    // Physical, then logical sides of the four-sided groups.
    const auto revert_group = [&](LengthSides S::*group, Cow<ScaledSideTexts> S::*texts, int physical_flag,
                                  int logical_flag) {
        for (std::size_t i = 0; i < 4; ++i)
            if (requested(physical_flag + static_cast<int>(i))) revert_length_side(group, texts, i, e, snapshot);
        for (std::size_t i = 0; i < 4; ++i) {
            if (!requested(logical_flag + static_cast<int>(i))) continue;
            const std::size_t side = side_index(logical_side(kLogicalOrder[i], mode, direction));
            revert_length_side(group, texts, side, e, snapshot);
        }
    };
    revert_group(&S::margin, &S::margin_texts, kFlagMarginTop, kFlagMarginInlineStart);
    revert_group(&S::padding, &S::padding_texts, kFlagPaddingTop, kFlagPaddingInlineStart);

    const bool all_colors = requested(kFlagBorderTopColor) && requested(kFlagBorderRightColor) &&
                            requested(kFlagBorderBottomColor) && requested(kFlagBorderLeftColor);
    if (all_colors) copy_fields<&S::border_color, &S::border_color_text>(e, snapshot);
    for (std::size_t i = 0; i < 4; ++i)
        if (requested(kFlagBorderTopColor + static_cast<int>(i))) revert_border_side_color(kPhysicalOrder[i], e, snapshot);
    for (std::size_t i = 0; i < 4; ++i)
        if (requested(kFlagBorderInlineStartColor + static_cast<int>(i)))
            revert_border_side_color(logical_side(kLogicalOrder[i], mode, direction), e, snapshot);

    revert_group(&S::border_width, &S::border_width_texts, kFlagBorderTopWidth, kFlagBorderInlineStartWidth);
    for (std::size_t i = 0; i < 4; ++i)
        if (requested(kFlagBorderTopStyle + static_cast<int>(i))) e.border_style[i] = snapshot.border_style[i];
    for (std::size_t i = 0; i < 4; ++i) {
        if (!requested(kFlagBorderInlineStartStyle + static_cast<int>(i))) continue;
        const std::size_t side = side_index(logical_side(kLogicalOrder[i], mode, direction));
        e.border_style[side] = snapshot.border_style[side];
    }
    const bool borders_changed = std::any_of(requests.begin() + kFlagBorderTopWidth, requests.begin() + kFlagTop,
                                             [](std::uint8_t f) { return f != 0; }) ||
                                 std::any_of(requests.begin() + kFlagBorderInlineStartWidth,
                                             requests.begin() + kFlagInsetInlineStart, [](std::uint8_t f) { return f != 0; });
    if (borders_changed) normalize_border_widths(e);
}

}  // namespace qm::style
