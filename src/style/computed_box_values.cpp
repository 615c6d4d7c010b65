// The box, effect and layout stages of the computed-value step: borders, outline and tables,
// corner radii, border image and shadows, filters, compositing and display, insets, flex, grid
// and columns, flex factors, overflow and object fitting.

#include <algorithm>
#include <cmath>
#include <variant>

#include "css/value_filter.h"
#include "style/computed_stages.h"

namespace qm::style {

namespace {

using S = SpecifiedStyle;

template <typename T>
void tri_state(std::uint8_t declared, T& field) {
    if (declared != kUnsetTriState) field = static_cast<T>(declared);
}

void apply_length_slot(const std::optional<CssLength>& declared, CssLength& field, const CssLength& parent_value,
                       const CssLength& initial) {
    if (!declared) return;
    if (declared->is(CssLength::Kind::Inherit)) field = parent_value;
    else if (declared->is(CssLength::Kind::Initial)) field = initial;
    else field = *declared;
}

// --- Outline, tables and corner radii ---------------------------------------------------------

// The physical corner of a logical one (4 start-start .. 7 end-end) by writing mode and direction;
// corners are numbered 0 top-left, 1 top-right, 2 bottom-right, 3 bottom-left.
std::size_t physical_corner(std::uint8_t corner, WritingMode mode, Direction direction) {
    if (corner < 4) return corner;
    // Rows: start-start, start-end, end-start, end-end; columns: ltr, rtl.
    static constexpr std::uint8_t kHorizontal[4][2] = {{0, 1}, {1, 0}, {3, 2}, {2, 3}};
    static constexpr std::uint8_t kRightToLeftBlocks[4][2] = {{1, 2}, {2, 1}, {0, 3}, {3, 0}};  // vertical-rl, sideways-rl
    static constexpr std::uint8_t kVerticalLr[4][2] = {{0, 3}, {3, 0}, {1, 2}, {2, 1}};
    static constexpr std::uint8_t kSidewaysLr[4][2] = {{3, 0}, {0, 3}, {2, 1}, {1, 2}};
    const std::size_t row = corner - 4u;
    const std::size_t column = direction == Direction::Rtl ? 1 : 0;
    switch (mode) {
        case WritingMode::HorizontalTb: return kHorizontal[row][column];
        case WritingMode::VerticalRl:
        case WritingMode::SidewaysRl: return kRightToLeftBlocks[row][column];
        case WritingMode::VerticalLr: return kVerticalLr[row][column];
        case WritingMode::SidewaysLr: return kSidewaysLr[row][column];
    }
    return kHorizontal[row][column];
}

void apply_corner_radii(const S& block, ComputedStyle& style) {
    const bool has_log = block.corner_radius_declarations.has_value() && !block.corner_radius_declarations->empty();
    if (has_log) {
        for (const CornerRadiusDeclaration& entry : *block.corner_radius_declarations) {
            if (const auto* whole = std::get_if<CornerRadiusDeclaration::Whole>(&entry.value)) {
                style.border_radius = whole->radii;
            } else {
                const auto& corner = std::get<CornerRadiusDeclaration::Corner>(entry.value);
                const std::size_t index = physical_corner(corner.corner, style.writing_mode, style.direction);
                style.border_radius[index] = corner.horizontal;
                style.border_radius[index + 4] = corner.vertical;
            }
        }
        style.border_radius_text.reset();
    } else if (block.border_radius) {
        style.border_radius = *block.border_radius;
        style.border_radius_text.reset();
    } else if (block.border_radius_raw.has_value()) {
        style.border_radius_text = block.border_radius_raw;
    }
}

void apply_outline_and_tables(const S& block, ComputedStyle& style, const ComputedStyle& parent) {
    apply_length_slot(block.outline_width, style.outline_width, parent.outline_width, zero_length());
    if (block.outline_offset) {
        apply_length_slot(block.outline_offset, style.outline_offset, parent.outline_offset, zero_length());
        style.outline_offset_text.reset();
    } else if (block.outline_offset_raw.has_value()) {
        style.outline_offset_text = block.outline_offset_raw;
    }
    // 255 is both none and not declared; outline_visible tells them apart.
    if (block.outline_style < static_cast<std::uint8_t>(BorderStyle::None))
        style.outline_style = static_cast<BorderStyle>(block.outline_style);
    if (const auto color = optional_color(block.outline_color, parent.outline_color, parent.color)) {
        style.outline_color = *color;
        style.outline_color_transparent =
            paints_nothing(*block.outline_color, paints_nothing(parent.outline_color, parent.outline_color_transparent, parent));
    }
    tri_state(block.outline_visible, style.outline_visible);
    tri_state(block.border_collapse, style.border_collapse);
    tri_state(block.caption_side, style.caption_side);
    tri_state(block.table_layout, style.table_layout);
    tri_state(block.empty_cells, style.empty_cells);
    if (block.border_spacing) {
        style.border_spacing = *block.border_spacing;
        style.border_spacing_declared = true;
    }
    apply_corner_radii(block, style);
    tri_state(block.box_decoration_break, style.box_decoration_break);
}

// --- Border image, shadows and filters ------------------------------------------------------------

void apply_shadows(const S& block, ComputedStyle& style) {
    if (block.box_shadow.has_value()) {
        style.box_shadow = block.box_shadow;
        if (block.box_shadow->empty()) style.first_box_shadow.reset();
        else style.first_box_shadow.set(block.box_shadow->front());
    } else if (block.first_box_shadow.has_value()) {
        style.first_box_shadow = block.first_box_shadow;
    }
}

bool is_identity(const canvas::PaintFilterSpec& f) {
    const auto near = [](float value, float neutral) { return std::fabs(value - neutral) <= 1e-6f; };
    const bool references = std::any_of(f.operations.begin(), f.operations.end(), [](const canvas::FilterOperation& op) {
        return std::holds_alternative<canvas::FilterOperation::Url>(op.value) ||
               std::holds_alternative<canvas::FilterOperation::Svg>(op.value);
    });
    return near(f.saturate, 1) && near(f.brightness, 1) && near(f.contrast, 1) && near(f.invert, 0) &&
           near(f.sepia, 0) && near(f.hue_rotate, 0) && near(f.opacity, 1) && f.blur_radius.raw() == 0 &&
           f.drop_shadows.empty() && !references;
}

// The chain of a filter property, its lengths at the element's font size; drop shadows in
// currentcolor take the element's colour.
std::optional<canvas::PaintFilterSpec> element_filter(const Cow<canvas::PaintFilterSpec>& declared,
                                                      const Cow<std::string>& text, const ComputedStyle& style) {
    std::optional<canvas::PaintFilterSpec> chain;
    if (text.has_value()) chain = css::parse_filter_list(*text, style.font_size, style.root_font_size);
    if (!chain && declared.has_value()) chain = *declared;
    if (!chain) return std::nullopt;
    const auto to_current = [&](canvas::FilterDropShadowSpec& shadow) {
        if (!shadow.color_is_current_color) return;
        shadow.color = style.color;
        shadow.opacity = style.color_transparent ? 0.0f : 1.0f;
        shadow.color_is_current_color = false;
    };
    for (canvas::FilterDropShadowSpec& shadow : chain->drop_shadows) to_current(shadow);
    for (canvas::FilterOperation& op : chain->operations)
        if (auto* drop = std::get_if<canvas::FilterOperation::DropShadow>(&op.value)) to_current(drop->shadow);
    return chain;
}

void apply_filters(const S& block, ComputedStyle& style) {
    if (block.filter.has_value() || block.filter_text.has_value()) {
        if (auto chain = element_filter(block.filter, block.filter_text, style)) {
            if (is_identity(*chain)) style.paint_filter.reset();
            else style.paint_filter.set(std::move(*chain));
        }
        style.paint_filter_present = block.filter_text.has_value()
                                         ? !css::eq_ignore_ascii_case(trim_white_space(*block.filter_text), "none")
                                         : style.paint_filter.has_value();
    }
    if (block.backdrop_filter.has_value() || block.backdrop_filter_text.has_value()) {
        if (auto chain = element_filter(block.backdrop_filter, block.backdrop_filter_text, style)) {
            if (is_identity(*chain)) style.backdrop_filter.reset();
            else style.backdrop_filter.set(std::move(*chain));
        }
    }
}

// --- Compositing and display ---------------------------------------------------------------------

bool declares_mask(const S& block) {
    return block.mask_image.has_value() || block.mask_size.has_value() || block.mask_position.has_value() ||
           block.mask_repeat.has_value() || block.mask_origin.has_value() || block.mask_clip.has_value() ||
           block.mask_mode.has_value() || block.mask_composite.has_value() || block.mask_border.has_value();
}

bool computed_mask_has_image(const ComputedStyle& style) {
    const ImageList& images = style.mask_images.value_or_default();
    const bool layer = std::any_of(images.begin(), images.end(), [](const CssImage& image) {
        return !std::holds_alternative<CssImage::None>(image.value);
    });
    return layer || style.mask_border.source.has_value();
}

// An inset() shape's insets and radii, for the readers that take only a rectangle.
std::optional<InsetShape> inset_of_shape(const css::BasicShape& shape) {
    const auto* inset = std::get_if<css::BasicShape::Inset>(&shape.value);
    if (inset == nullptr) return std::nullopt;
    InsetShape out{{inset->top, inset->right, inset->bottom, inset->left}, std::nullopt};
    if (inset->round) {
        std::array<CssLength, 8> radii;
        for (std::size_t i = 0; i < 4; ++i) {
            radii[i] = inset->round->horizontal[i];
            radii[i + 4] = inset->round->vertical[i];
        }
        out.radii = radii;
    }
    return out;
}

void apply_clip_path(const S& block, ComputedStyle& style, const ComputedStyle& parent) {
    if (!block.clip_path.has_value()) return;
    const ClipPathValue& declared = *block.clip_path;
    switch (declared.kind) {
        case ClipPathValue::Kind::Shape:
            style.clip_path = declared.shape;
            style.clip_path_box = declared.box;
            break;
        case ClipPathValue::Kind::Inherit:
            style.clip_path = parent.clip_path;
            style.clip_path_box = parent.clip_path_box;
            break;
        case ClipPathValue::Kind::None:
        case ClipPathValue::Kind::Initial:
            style.clip_path = nullptr;
            style.clip_path_box = GeometryBox::BorderBox;
            break;
    }
    const auto inset = style.clip_path ? inset_of_shape(*style.clip_path) : std::nullopt;
    if (inset) style.clip_path_inset.set(*inset);
    else style.clip_path_inset.reset();
}

void apply_compositing_and_display(const S& block, ComputedStyle& style, const ComputedStyle& parent) {
    tri_state(block.will_change, style.will_change_backdrop_root);
    if (block.mask_has_image != kUnsetTriState) style.mask_backdrop_root = block.mask_has_image != 0;
    else if (declares_mask(block)) style.mask_backdrop_root = computed_mask_has_image(style);
    plain_byte(block.mix_blend_mode, style.mix_blend_mode);
    flag_byte(block.isolation, style.isolation, parent.isolation, false);
    if (!block.opacity.is_unset()) {
        style.opacity_text.reset();
        if (block.opacity.kind == 0) style.opacity = std::fmin(std::fmax(block.opacity.value, 0.0f), 1.0f);
        else if (block.opacity.kind == 1) style.opacity = parent.opacity;
        else style.opacity = 1.0f;
    } else if (block.opacity_raw.has_value()) {
        style.opacity_text = block.opacity_raw;
    }
    if (block.container_name.has_value()) {
        if (const auto* names = std::get_if<NameList>(&*block.container_name)) style.container_name.set(*names);
        else if (std::holds_alternative<InheritKeyword>(*block.container_name)) style.container_name = parent.container_name;
        else style.container_name.reset();
    }
    keyword_byte(block.container_type, 4, style.container_type, parent.container_type, ContainerTypeKeyword::Normal);
    apply_clip_path(block, style, parent);
    if (block.clip) {
        if (block.clip->kind == ClipValue::Kind::Rect) style.clip = *block.clip;
        else if (block.clip->kind == ClipValue::Kind::Inherit) style.clip = parent.clip;
        else style.clip.reset();
    }
    if (block.white_space_collapse != kUnsetKeyword) {
        keyword_byte(block.white_space_collapse, 7, style.white_space, parent.white_space, WhiteSpace::Normal);
        style.white_space_text.reset();
    } else if (block.white_space_collapse_raw.has_value()) {
        style.white_space_text = block.white_space_collapse_raw;
    }
    keyword_byte(block.display, kDisplayKindCount, style.display, parent.display, DisplayKind::Inline);
    keyword_byte(block.visibility, 3, style.visibility, parent.visibility, Visibility::Visible);
    plain_byte(block.position, style.position);
    if (block.running_name.state == RunningName::State::Named) style.running_element_name = block.running_name.name;
    if (block.string_set.has_value()) {
        if (const auto* entries = std::get_if<StringSetList>(&*block.string_set)) style.string_set.set(*entries);
        else if (std::holds_alternative<InheritKeyword>(*block.string_set)) style.string_set = parent.string_set;
        else style.string_set.reset();
    }
    plain_byte(block.float_side, style.float_side);
    plain_byte(block.clear_side, style.clear_side);
    keyword_byte(block.footnote_policy, 3, style.footnote_policy, parent.footnote_policy, std::uint8_t{0});
    keyword_byte(block.footnote_display, 3, style.footnote_display, parent.footnote_display, std::uint8_t{0});
    if (!block.z_index.is_unset()) style.z_index = block.z_index.kind == 2 ? parent.z_index : block.z_index;
    if (block.perspective) {
        if (const auto* length = std::get_if<CssLength>(&*block.perspective)) style.perspective = *length;
        else if (std::holds_alternative<InheritKeyword>(*block.perspective)) style.perspective = parent.perspective;
        else style.perspective.reset();
    }
    tri_state(block.box_sizing, style.box_sizing);
}

// --- Insets ------------------------------------------------------------------------------------

void apply_insets(const S& block, ComputedStyle& style, const ComputedStyle& parent) {
    struct Inset {
        std::optional<CssLength> S::*declared;
        Cow<std::string> S::*raw;
        Side side;
    };
    static constexpr Inset kPhysical[] = {{&S::left, &S::left_raw, Side::Left},
                                          {&S::top, &S::top_raw, Side::Top},
                                          {&S::right, &S::right_raw, Side::Right},
                                          {&S::bottom, &S::bottom_raw, Side::Bottom}};
    static constexpr std::pair<std::optional<CssLength> S::*, Cow<std::string> S::*> kLogical[] = {
        {&S::inset_inline_start, &S::inset_inline_start_raw},
        {&S::inset_inline_end, &S::inset_inline_end_raw},
        {&S::inset_block_start, &S::inset_block_start_raw},
        {&S::inset_block_end, &S::inset_block_end_raw}};
    static constexpr SideKeyword kLogicalKeywords[] = {SideKeyword::InlineStart, SideKeyword::InlineEnd,
                                                       SideKeyword::BlockStart, SideKeyword::BlockEnd};
    for (const Inset& inset : kPhysical)
        if (const auto& value = block.*inset.declared) apply_inset_side_value(inset.side, style, *value, parent);
    for (std::size_t i = 0; i < 4; ++i)
        if (const auto& value = block.*kLogical[i].first)
            apply_inset_side_value(logical_side(kLogicalKeywords[i], style.writing_mode, style.direction), style, *value,
                                   parent);
    for (std::size_t i = 0; i < 4; ++i)
        if (const auto& raw = block.*kLogical[i].second; raw.has_value())
            inset_text_of(style, logical_side(kLogicalKeywords[i], style.writing_mode, style.direction)) = raw;
    for (const Inset& inset : kPhysical)
        if (const auto& raw = block.*inset.raw; raw.has_value()) inset_text_of(style, inset.side) = raw;
}

// --- Flex, grid and columns ---------------------------------------------------------------------

struct TrackAxis {
    std::optional<std::int32_t> S::*count;
    Cow<TrackList> S::*tracks;
    std::uint8_t S::*subgrid;
    Cow<GridTemplateRaw> S::*raw;
    Cow<LineNameLists> S::*names;
    Cow<GridAutoRepeatSlot> S::*auto_repeat;
    std::optional<std::uint32_t> ComputedStyle::*computed_count;
    Cow<TrackList> ComputedStyle::*computed_tracks;
    bool ComputedStyle::*computed_subgrid;
    Cow<std::string> ComputedStyle::*text;
    Cow<LineNameLists> ComputedStyle::*computed_names;
    Cow<GridAutoRepeat> ComputedStyle::*computed_auto_repeat;
};

constexpr TrackAxis kColumns{&S::grid_columns, &S::grid_template_columns, &S::grid_template_columns_subgrid,
                             &S::grid_template_columns_raw, &S::grid_column_line_names,
                             &S::grid_template_columns_auto_repeat, &ComputedStyle::grid_columns,
                             &ComputedStyle::grid_template_columns, &ComputedStyle::grid_template_columns_subgrid,
                             &ComputedStyle::grid_template_columns_text, &ComputedStyle::grid_column_line_names,
                             &ComputedStyle::grid_column_auto_repeat};
constexpr TrackAxis kRows{&S::grid_rows, &S::grid_template_rows, &S::grid_template_rows_subgrid,
                          &S::grid_template_rows_raw, &S::grid_row_line_names, &S::grid_template_rows_auto_repeat,
                          &ComputedStyle::grid_rows, &ComputedStyle::grid_template_rows,
                          &ComputedStyle::grid_template_rows_subgrid, &ComputedStyle::grid_template_rows_text,
                          &ComputedStyle::grid_row_line_names, &ComputedStyle::grid_row_auto_repeat};

std::optional<std::uint32_t> track_count(std::size_t count) {
    if (count == 0) return std::nullopt;
    return static_cast<std::uint32_t>(std::min<std::size_t>(count, UINT32_MAX));
}

void apply_track_axis(const TrackAxis& axis, const S& block, ComputedStyle& style) {
    if (const auto& count = block.*axis.count)
        style.*axis.computed_count = *count > 0 ? std::optional<std::uint32_t>(static_cast<std::uint32_t>(*count)) : std::nullopt;
    if (const auto& tracks = block.*axis.tracks; tracks.has_value()) {
        style.*axis.computed_tracks = tracks;
        style.*axis.computed_count = track_count(tracks->size());
    }
    tri_state(block.*axis.subgrid, style.*axis.computed_subgrid);
    if (const auto& raw = block.*axis.raw; raw.has_value()) {
        if (const auto* text = std::get_if<std::string>(&*raw)) (style.*axis.text).set(*text);
        else (style.*axis.text).reset();
    }
    copy_if_declared(block.*axis.names, style.*axis.computed_names);
    if (const auto& repeat = block.*axis.auto_repeat; repeat.has_value()) {
        if (const auto* value = std::get_if<GridAutoRepeat>(&*repeat)) (style.*axis.computed_auto_repeat).set(*value);
        else (style.*axis.computed_auto_repeat).reset();
    }
}

void apply_grid_line(const Cow<GridLine>& declared, GridLine& field) {
    if (declared.has_value()) field = *declared;
}

void apply_gap(const std::optional<CssLength>& declared, const Cow<std::string>& raw, CssLength& field,
               Cow<std::string>& text, const CssLength& parent_value) {
    if (declared) {
        apply_length_slot(declared, field, parent_value, zero_length());
        text.reset();
    } else if (raw.has_value()) {
        text = raw;
    }
}

void apply_flex_grid_columns(const S& block, ComputedStyle& style, const ComputedStyle& parent) {
    plain_byte(block.flex_direction, style.flex_direction);
    plain_byte(block.flex_wrap, style.flex_wrap);
    plain_byte(block.justify_content, style.justify_content);
    plain_byte(block.align_items, style.align_items);
    plain_byte(block.align_self, style.align_self);
    plain_byte(block.align_content, style.align_content);
    plain_byte(block.justify_items, style.justify_items);
    plain_byte(block.justify_self, style.justify_self);
    if (block.flex_basis) {
        apply_length_slot(block.flex_basis, style.flex_basis, parent.flex_basis, CssLength{});
        style.flex_basis_text.reset();
    } else if (block.flex_basis_raw.has_value()) {
        style.flex_basis_text = block.flex_basis_raw;
    }
    if (block.order) style.order = *block.order;
    if (block.column_count) style.column_count = std::clamp<std::uint32_t>(*block.column_count, 1, 256);
    tri_state(block.column_count_auto, style.column_count_auto);
    // An initial column width is auto: a 0 pt width would make every block multi-column.
    apply_length_slot(block.column_width, style.column_width, parent.column_width, CssLength{});
    plain_byte(block.column_fill, style.column_fill);
    if (block.column_span == 2) style.column_span = parent.column_span;
    else plain_byte(block.column_span, style.column_span);
    apply_length_slot(block.column_rule_width, style.column_rule_width, parent.column_rule_width, zero_length());
    if (block.column_rule_style != kUnsetKeyword) {
        const bool drawn = block.column_rule_style < static_cast<std::uint8_t>(BorderStyle::None);
        style.column_rule_style_set = drawn;
        style.column_rule_style = drawn ? static_cast<BorderStyle>(block.column_rule_style) : BorderStyle::None;
    }
    if (const auto color = optional_color(block.column_rule_color, parent.column_rule_color, parent.color)) {
        style.column_rule_color = *color;
        style.column_rule_color_transparent =
            paints_nothing(*block.column_rule_color,
                           paints_nothing(parent.column_rule_color, parent.column_rule_color_transparent, parent));
    }
    apply_track_axis(kColumns, block, style);
    apply_track_axis(kRows, block, style);
    copy_if_declared(block.grid_auto_columns, style.grid_auto_columns);
    copy_if_declared(block.grid_auto_rows, style.grid_auto_rows);
    copy_if_declared(block.grid_template_areas, style.grid_template_areas);
    plain_byte(block.grid_auto_flow, style.grid_auto_flow);
    apply_grid_line(block.grid_column_start, style.grid_column_start_line);
    apply_grid_line(block.grid_column_end, style.grid_column_end_line);
    apply_grid_line(block.grid_row_start, style.grid_row_start_line);
    apply_grid_line(block.grid_row_end, style.grid_row_end_line);
    if (block.grid_area.has_value()) {
        if (const auto* name = std::get_if<std::string>(&*block.grid_area)) style.grid_area.set(*name);
        else style.grid_area.reset();
    }
    const auto line_number = [](std::int32_t n) { return static_cast<std::uint32_t>(std::max(n, 0)); };
    if (block.grid_column_start_number) style.grid_column_start = line_number(*block.grid_column_start_number);
    if (block.grid_row_start_number) style.grid_row_start = line_number(*block.grid_row_start_number);
    apply_gap(block.row_gap, block.row_gap_raw, style.row_gap, style.row_gap_text, parent.row_gap);
    apply_gap(block.column_gap, block.column_gap_raw, style.gap, style.gap_text, parent.gap);
    tri_state(block.column_gap_normal, style.column_gap_normal);
}

// --- Flex factors, overflow and object fitting -----------------------------------------------------

float non_negative_factor(float value) { return std::isnan(value) ? 0.0f : std::fmax(value, 0.0f); }

void apply_overflow_and_objects(const S& block, ComputedStyle& style, const ComputedStyle& parent) {
    if (block.flex_grow) style.flex_grow = non_negative_factor(*block.flex_grow);
    if (block.flex_shrink) style.flex_shrink = non_negative_factor(*block.flex_shrink);
    const bool vertical = style.writing_mode != WritingMode::HorizontalTb;
    plain_byte(block.overflow_x, style.overflow_x);
    plain_byte(block.overflow_y, style.overflow_y);
    plain_byte(block.overflow_inline, vertical ? style.overflow_y : style.overflow_x);
    plain_byte(block.overflow_block, vertical ? style.overflow_x : style.overflow_y);
    const bool overflow_declared = block.overflow_x != kUnsetKeyword || block.overflow_y != kUnsetKeyword ||
                                   block.overflow_inline != kUnsetKeyword || block.overflow_block != kUnsetKeyword;
    if (overflow_declared) {
        const auto hidden = static_cast<std::uint8_t>(Overflow::Hidden), clip = static_cast<std::uint8_t>(Overflow::Clip);
        style.overflow = style.overflow_x == hidden || style.overflow_y == hidden ? Overflow::Hidden
                         : style.overflow_x == clip || style.overflow_y == clip   ? Overflow::Clip
                                                                                   : Overflow::Visible;
    }
    apply_length_slot(block.overflow_clip_margin, style.overflow_clip_margin, parent.overflow_clip_margin, zero_length());
    plain_byte(block.scrollbar_gutter, style.scrollbar_gutter);
    if (block.line_clamp.kind == 0) style.line_clamp.reset();
    if (block.line_clamp.kind == 1) style.line_clamp = block.line_clamp.count;
    keyword_byte(block.object_fit, 5, style.object_fit, parent.object_fit, ObjectFit::Fill);
    flag_byte(block.image_rendering, style.image_rendering, parent.image_rendering, std::uint8_t{0});
    if (block.object_position) {
        if (const auto* position = std::get_if<BackgroundPosition>(&*block.object_position)) style.object_position = *position;
        else if (std::holds_alternative<InheritKeyword>(*block.object_position)) style.object_position = parent.object_position;
        else style.object_position = centered_position();
    }
}

}  // namespace

void apply_border_image_parts(const BorderImageValue& declared, BorderImageStyle& field) {
    if (declared.slice) field.slice = *declared.slice;
    if (declared.fill) field.fill = *declared.fill != 0;
    if (declared.source) field.source = *declared.source;
    if (declared.outset) field.outset = *declared.outset;
    if (declared.width) field.width = *declared.width;
    if (declared.repeat) field.repeat = *declared.repeat;
}

void apply_box_effect_layout_values(const SpecifiedStyle& block, ComputedStages stages, ComputedStyle& style,
                                    const ComputedValueContext& context) {
    const ComputedStyle& parent = context.parent;
    if (stages & kStageBorderValues) apply_border_values(block, style, parent);
    if (stages & kStageOutlineAndTables) apply_outline_and_tables(block, style, parent);
    if ((stages & kStageBorderImage) && block.border_image.has_value())
        apply_border_image_parts(*block.border_image, style.border_image);
    if (stages & kStageShadows) apply_shadows(block, style);
    if (stages & kStageFilters) apply_filters(block, style);
    if (stages & kStageCompositingAndDisplay) apply_compositing_and_display(block, style, parent);
    if (stages & kStageInsets) apply_insets(block, style, parent);
    if (stages & kStageFlexGridColumns) apply_flex_grid_columns(block, style, parent);
    if (stages & kStageOverflowAndObjects) apply_overflow_and_objects(block, style, parent);
}

}  // namespace qm::style
