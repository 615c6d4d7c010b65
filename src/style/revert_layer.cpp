#include "style/revert_layer.h"

#include <algorithm>
#include <cstring>

#include "style/box_sides.h"
#include "style/computed_values.h"
#include "style/post_cascade.h"

namespace qm::style {

namespace {

using Computed = ComputedStyle;
using CopyFields = void (*)(Computed&, const Computed&);

template <auto... Members>
void copy_fields(Computed& to, const Computed& from) {
    ((to.*Members = from.*Members), ...);
}

// The fields each flag from 1 to 59 restores, indexed by flag.
constexpr CopyFields kSimpleCopies[] = {
    nullptr,  // 0: color, with its followers
    copy_fields<&Computed::background, &Computed::background_color_source, &Computed::background_alpha, &Computed::background_text>,
    copy_fields<&Computed::width, &Computed::width_text>,
    copy_fields<&Computed::height, &Computed::height_text>,
    copy_fields<&Computed::box_sizing>,
    copy_fields<&Computed::display>,
    copy_fields<&Computed::visibility>,
    copy_fields<&Computed::position, &Computed::running_element_name>,
    copy_fields<&Computed::float_side>,
    copy_fields<&Computed::footnote_policy>,
    copy_fields<&Computed::footnote_display>,
    copy_fields<&Computed::clear_side>,
    copy_fields<&Computed::z_index>,
    copy_fields<&Computed::perspective>,
    copy_fields<&Computed::direction>,
    copy_fields<&Computed::unicode_bidi>,
    copy_fields<&Computed::writing_mode>,
    copy_fields<&Computed::text_orientation>,
    copy_fields<&Computed::opacity, &Computed::opacity_text>,
    copy_fields<&Computed::paint_filter, &Computed::paint_filter_present>,
    copy_fields<&Computed::backdrop_filter>,
    copy_fields<&Computed::will_change_backdrop_root>,
    copy_fields<&Computed::mask_backdrop_root>,
    copy_fields<&Computed::clip_path, &Computed::clip_path_box, &Computed::clip_path_inset>,
    copy_fields<&Computed::clip>,
    copy_fields<&Computed::box_shadow, &Computed::first_box_shadow>,
    copy_fields<&Computed::text_shadow, &Computed::text_shadow_text>,
    copy_fields<&Computed::text_decoration>,
    copy_fields<&Computed::text_decoration_color, &Computed::text_decoration_color_is_current,
                &Computed::text_decoration_color_transparent, &Computed::text_decoration_color_text>,
    copy_fields<&Computed::text_decoration_thickness, &Computed::text_decoration_thickness_text>,
    copy_fields<&Computed::text_decoration_style>,
    copy_fields<&Computed::text_decoration_skip_ink>,
    copy_fields<&Computed::text_emphasis_style>,
    copy_fields<&Computed::text_emphasis_color, &Computed::text_emphasis_color_is_current>,
    copy_fields<&Computed::text_emphasis_position>,
    copy_fields<&Computed::text_underline_offset, &Computed::text_underline_offset_text>,
    copy_fields<&Computed::text_underline_position, &Computed::text_underline_position_text>,
    copy_fields<&Computed::text_overflow>,
    copy_fields<&Computed::text_indent, &Computed::text_indent_hanging, &Computed::text_indent_each_line>,
    copy_fields<&Computed::letter_spacing, &Computed::letter_spacing_relative>,
    copy_fields<&Computed::word_spacing, &Computed::word_spacing_relative>,
    copy_fields<&Computed::tab_size>,
    copy_fields<&Computed::text_align>,
    copy_fields<&Computed::text_align_last>,
    copy_fields<&Computed::text_justify, &Computed::text_justify_text>,
    copy_fields<&Computed::text_transform>,
    copy_fields<&Computed::white_space, &Computed::white_space_text>,
    copy_fields<&Computed::text_wrap_mode, &Computed::text_wrap_mode_text>,
    copy_fields<&Computed::text_wrap_style, &Computed::text_wrap_style_text>,
    copy_fields<&Computed::vertical_align, &Computed::vertical_align_text>,
    copy_fields<&Computed::list_style_type, &Computed::list_style_marker, &Computed::list_style_symbols>,
    copy_fields<&Computed::list_style_image, &Computed::list_style_image_value>,
    copy_fields<&Computed::list_style_position>,
    copy_fields<&Computed::word_break>,
    copy_fields<&Computed::overflow_wrap>,
    copy_fields<&Computed::line_break, &Computed::line_break_text>,
    copy_fields<&Computed::hyphens, &Computed::hyphens_text>,
    copy_fields<&Computed::hyphenate_character, &Computed::hyphenate_character_text>,
    copy_fields<&Computed::mix_blend_mode>,
    copy_fields<&Computed::isolation>,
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

// Every element asks this of its style attribute's blocks: one search of bytes.
bool has_revert_requests(const RevertLayerRequests& requests, RevertRequest kind) {
    return std::memchr(requests.data(), kind, requests.size()) != nullptr;
}

void apply_revert_requests(ComputedStyle& e, const RevertLayerRequests& requests, RevertRequest kind,
                           const ComputedStyle& snapshot) {
    if (!has_revert_requests(requests, kind)) return;
    const auto requested = [&](int flag) { return requests[static_cast<std::size_t>(flag)] == kind; };

    if (requested(kFlagFontSize)) copy_fields<&Computed::font_size, &Computed::font_size_text>(e, snapshot);
    if (requested(kFlagFontStyle)) copy_fields<&Computed::font_style, &Computed::font_style_text>(e, snapshot);
    if (requested(kFlagFontWeight))
        copy_fields<&Computed::font_weight, &Computed::font_weight_text, &Computed::author_font_weight>(e, snapshot);
    if (requested(kFlagColor)) {
        copy_fields<&Computed::color, &Computed::color_transparent, &Computed::color_text>(e, snapshot);
        follow_current_color(e);
    }
    for (int flag = 1; flag < static_cast<int>(std::size(kSimpleCopies)); ++flag)
        if (requested(flag)) kSimpleCopies[flag](e, snapshot);
#define QM_REVERT_FIELD(flag, field) \
    if (requested(flag)) e.field = snapshot.field;
#include "style/revert_groups.def"
    if (requested(kFlagTransform) || requested(kFlagTranslate) || requested(kFlagRotate) || requested(kFlagScale))
        rebuild_effective_transform(e);
    if (requested(kFlagTextDecorationColor) && e.text_decoration_color_is_current) {
        e.text_decoration_color = e.color;
        e.text_decoration_color_transparent = e.color_transparent;
    }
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

    // Logical sizes land on the physical size the restored writing mode gives.
#define QM_REVERT_LOGICAL_SIZE(flag, h, v)                                                  \
    if (requested(flag)) {                                                                  \
        if (!vertical) copy_fields<&Computed::h, &Computed::h##_text>(e, snapshot);         \
        else copy_fields<&Computed::v, &Computed::v##_text>(e, snapshot);                   \
    }
#include "style/revert_groups.def"

    const WritingMode mode = e.writing_mode;
    const Direction direction = e.direction;
    for (std::size_t i = 0; i < 4; ++i)
        if (requested(kFlagTop + static_cast<int>(i))) revert_inset_side(kPhysicalOrder[i], e, snapshot);
    for (std::size_t i = 0; i < 4; ++i)
        if (requested(kFlagInsetInlineStart + static_cast<int>(i)))
            revert_inset_side(logical_side(kLogicalOrder[i], mode, direction), e, snapshot);

    if (requested(kFlagOutlineWidth)) e.outline_width = snapshot.outline_width;
    if (requested(kFlagOutlineStyle)) copy_fields<&Computed::outline_style, &Computed::outline_visible>(e, snapshot);
    if (requested(kFlagOutlineColor))
        copy_fields<&Computed::outline_color, &Computed::outline_color_transparent>(e, snapshot);
    if (requested(kFlagOutlineOffset)) copy_fields<&Computed::outline_offset, &Computed::outline_offset_text>(e, snapshot);

    // Physical, then logical sides of the four-sided groups.
    const auto revert_group = [&](LengthSides Computed::*group, Cow<ScaledSideTexts> Computed::*texts, int physical_flag,
                                  int logical_flag) {
        for (std::size_t i = 0; i < 4; ++i)
            if (requested(physical_flag + static_cast<int>(i))) revert_length_side(group, texts, i, e, snapshot);
        for (std::size_t i = 0; i < 4; ++i) {
            if (!requested(logical_flag + static_cast<int>(i))) continue;
            const std::size_t side = side_index(logical_side(kLogicalOrder[i], mode, direction));
            revert_length_side(group, texts, side, e, snapshot);
        }
    };
    revert_group(&Computed::margin, &Computed::margin_texts, kFlagMarginTop, kFlagMarginInlineStart);
    revert_group(&Computed::padding, &Computed::padding_texts, kFlagPaddingTop, kFlagPaddingInlineStart);

    const bool all_colors = requested(kFlagBorderTopColor) && requested(kFlagBorderRightColor) &&
                            requested(kFlagBorderBottomColor) && requested(kFlagBorderLeftColor);
    if (all_colors) {
        copy_fields<&Computed::border_color, &Computed::border_color_text>(e, snapshot);
        copy_current_border_colors(e, snapshot, kCurrentGeneralBorderColor);
    }
    for (std::size_t i = 0; i < 4; ++i)
        if (requested(kFlagBorderTopColor + static_cast<int>(i))) revert_border_side_color(kPhysicalOrder[i], e, snapshot);
    for (std::size_t i = 0; i < 4; ++i)
        if (requested(kFlagBorderInlineStartColor + static_cast<int>(i)))
            revert_border_side_color(logical_side(kLogicalOrder[i], mode, direction), e, snapshot);

    revert_group(&Computed::border_width, &Computed::border_width_texts, kFlagBorderTopWidth, kFlagBorderInlineStartWidth);
    for (std::size_t i = 0; i < 4; ++i)
        if (requested(kFlagBorderTopStyle + static_cast<int>(i))) e.border_style[i] = snapshot.border_style[i];
    for (std::size_t i = 0; i < 4; ++i) {
        if (!requested(kFlagBorderInlineStartStyle + static_cast<int>(i))) continue;
        const std::size_t side = side_index(logical_side(kLogicalOrder[i], mode, direction));
        e.border_style[side] = snapshot.border_style[side];
    }
    const auto any_requested = [&](int first, int end) {
        for (int flag = first; flag < end; ++flag)
            if (requested(flag)) return true;
        return false;
    };
    const bool borders_changed = any_requested(kFlagBorderTopWidth, kFlagTop) ||
                                 any_requested(kFlagBorderInlineStartWidth, kFlagInsetInlineStart);
    if (borders_changed) normalize_border_widths(e);
}

}  // namespace qm::style
