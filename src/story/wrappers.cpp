#include "story/wrappers.h"

#include <algorithm>

#include "layout/clear_float_flowables.h"
#include "layout/positioned_flowables.h"
#include "layout/small_flowables.h"
#include "story/inline_runs.h"
#include "story/style_queries.h"
#include "story/styled_container.h"

namespace qm::story {
namespace {

using css::CssLength;
using style::ComputedStyle;

StoryItems one_block_item(const ComputedStyle& style, FlowableBox flowable, std::int32_t order) {
    StoryItems out;
    StoryItem item;
    item.box = element_item_box(style, std::move(flowable), order);
    out.push_back(std::move(item));
    return out;
}

std::optional<CssLength> unless_auto(const CssLength& length) {
    if (length.is(CssLength::Kind::Auto)) return std::nullopt;
    return length;
}

layout::BoxInsets insets_of(const ComputedStyle& s) {
    return {unless_auto(s.inset_left), unless_auto(s.inset_top), unless_auto(s.inset_right), unless_auto(s.inset_bottom)};
}

std::int32_t z_index_of(const ComputedStyle& s) { return s.z_index.kind == 1 ? s.z_index.value : 0; }

layout::LengthContext lengths_of(const ComputedStyle& s) {
    return {canvas::Pt{s.font_size}, canvas::Pt{s.root_font_size}};
}

bool has_grid_placement(const ComputedStyle& s) {
    using K = style::GridLine::Kind;
    return s.grid_row_start_line.kind != K::Auto || s.grid_row_end_line.kind != K::Auto ||
           s.grid_column_start_line.kind != K::Auto || s.grid_column_end_line.kind != K::Auto ||
           !s.grid_area.value_or_default().empty();
}

// The line height lies above a whole number of CSS pixels by less than half a pixel.
bool line_height_just_above_pixel_grid(const ComputedStyle& s) {
    const canvas::Pt line_height = run_text_style(s).line_height;
    const std::int64_t milli = canvas::pt_to_milli(line_height);
    const std::int64_t remainder = ((milli % 750) + 750) % 750;
    return remainder > 0 && remainder < 375;
}

}  // namespace

StoryItems wrap_float(StoryItems items, const ComputedStyle& style) {
    if (items.empty()) return items;
    layout::FloatSide side;
    if (style.float_side == style::FloatSide::Left) side = layout::FloatSide::Left;
    else if (style.float_side == style::FloatSide::Right) side = layout::FloatSide::Right;
    else return items;
    FlowableBox inner = *single_flowable(std::move(items), style);
    return one_block_item(style, std::make_unique<layout::FloatFlowable>(std::move(inner), side), style.order);
}

StoryItems wrap_clear(StoryItems items, const ComputedStyle& style) {
    if (items.empty()) return items;
    layout::ClearSide side;
    switch (style.clear_side) {
        case style::ClearSide::Left: side = layout::ClearSide::Left; break;
        case style::ClearSide::Right: side = layout::ClearSide::Right; break;
        case style::ClearSide::Both: side = layout::ClearSide::Both; break;
        default: return items;
    }
    FlowableBox inner = *single_flowable(std::move(items), style);
    return one_block_item(style, std::make_unique<layout::ClearFlowable>(std::move(inner), side), style.order);
}

StoryItems clearing_spacer(const ComputedStyle& style) {
    StoryItems items;
    items.push_back(StoryItem::block(std::make_unique<layout::Spacer>(break_hints_of(style), canvas::Pt{})));
    return items;
}

StoryItems wrap_relative_positioned(StoryItems items, const ComputedStyle& style, bool own_bands) {
    layout::RelativePositionedSettings settings{break_hints_of(style), insets_of(style), z_index_of(style),
                                                lengths_of(style)};
    const bool holds_positioned = std::any_of(items.begin(), items.end(), is_absolutely_positioned);
    // An inline box is shifted where its lines put it: each of its items moves on its own line,
    // and the lines are broken as if it did not move. The absolutely positioned boxes in it stay
    // among its items, placed against its box (CSS 2.1 §10.1). A block inside it splits it into
    // the lines before and after the block, and moves with it (CSS 2.1 §9.2.1.1).
    if (style.position == style::Position::Relative && style.display == style::DisplayKind::Inline &&
        !items.empty()) {
        if (holds_positioned) settings.inline_box = std::make_shared<const layout::InlineBoxIdentity>();
        settings.own_bands = own_bands;
        for (StoryItem& item : items) {
            // A positioned box stands among the element's items in its line, at its own
            // stacking level.
            layout::RelativePositionedSettings item_settings = settings;
            if (is_absolutely_positioned(item)) {
                item.kind = StoryItem::Kind::Inline;
                item_settings.z_index = item.box.flowable->z_index();
            }
            item_settings.inline_level = item.is_inline();
            item.box.flowable =
                std::make_unique<layout::RelativePositionedFlowable>(std::move(item.box.flowable), std::move(item_settings));
        }
        return items;
    }
    std::optional<FlowableBox> inner = single_flowable(std::move(items), style);
    if (!inner) return {};
    return one_block_item(style, std::make_unique<layout::RelativePositionedFlowable>(std::move(*inner), settings), 0);
}

StoryItems wrap_absolute_positioned(StoryItems items, const ComputedStyle& style) {
    std::optional<FlowableBox> inner = single_flowable(std::move(items), style);
    if (!inner) return {};
    FlowableBox content = std::move(*inner);
    FlowableBox pixel_variant;
    const bool bottom_anchored = !style.inset_bottom.is(CssLength::Kind::Auto) &&
                                 style.inset_top.is(CssLength::Kind::Auto) && style.height.is(CssLength::Kind::Auto);
    if (bottom_anchored && line_height_just_above_pixel_grid(style)) pixel_variant = content->variant_copy_c();
    layout::AbsolutePositionedSettings settings;
    settings.break_hints = break_hints_of(style);
    settings.insets = insets_of(style);
    settings.width = unless_auto(style.width);
    settings.height = unless_auto(style.height);
    settings.z_index = z_index_of(style);
    settings.lengths = lengths_of(style);
    settings.fixed = style.position == style::Position::Fixed;
    settings.grid_placed = has_grid_placement(style);
    return one_block_item(
        style, std::make_unique<layout::AbsolutePositionedFlowable>(std::move(content), std::move(pixel_variant), settings),
        0);
}

}  // namespace qm::story
