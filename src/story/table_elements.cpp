#include "story/table_elements.h"

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

#include "css/value_length.h"
#include "layout/container_flowable.h"
#include "layout/expanded_width_flowable.h"
#include "layout/length_kinds.h"
#include "layout/paragraph_flowable.h"
#include "layout/structure_roles.h"
#include "layout/table/collapsed_borders.h"
#include "story/child_walk.h"
#include "story/counters.h"
#include "story/image_alternatives.h"
#include "story/style_queries.h"
#include "story/styled_container.h"
#include "story/subtree_tests.h"
#include "story/table_attributes.h"
#include "story/table_builder.h"
#include "story/table_flowable_path.h"
#include "story/text_filters.h"
#include "story/text_runs.h"
#include "story/vertical_align.h"
#include "style/cascade.h"

namespace qm::story {
namespace {

using canvas::Pt;
using css::CssLength;
using layout::FlowableBox;
using layout::TableFlowable;
using style::ComputedStyle;
using Kind = css::CssLength::Kind;

struct Captions {
    std::vector<FlowableBox> top;
    std::vector<FlowableBox> bottom;
    bool empty() const { return top.empty() && bottom.empty(); }
};

void add_caption(Captions& captions, const html::NodeRef& node, const ComputedStyle& style, BuildEnv& env,
                 StoryBuildContext& context) {
    std::optional<FlowableBox> caption = build_table_caption(node, style, env, context);
    if (!caption) return;
    (style.caption_side == style::CaptionSide::Bottom ? captions.bottom : captions.top).push_back(std::move(*caption));
}

// The fields both table builders copy from the table element's computed style.
void set_table_box_fields(TableFlowable& table, const ComputedStyle& style) {
    const SideBorders borders = side_borders(style);
    table.border_spacing = style.border_spacing;
    table.border_widths = borders.widths;
    table.side_hidden_flags = borders.hidden;
    table.side_border_styles = borders.styles;
    table.side_border_colours = borders.colours;
    table.font_size = Pt{style.font_size};
    table.root_font_size = Pt{style.root_font_size};
    table.height = is_definite(style.height)
                       ? canvas::pt_max(css::resolve_length_to_pt(style.height, Pt{}, Pt{style.font_size},
                                                                  Pt{style.root_font_size}),
                                        Pt{})
                       : Pt{};
    table.separate_borders = style.border_collapse == style::BorderCollapse::Separate;
    // table-layout: fixed needs a table width.
    table.fixed_layout = style.table_layout == style::TableLayout::Fixed && is_definite(style.width);
    table.direction = style.direction == style::Direction::Rtl ? 1 : 0;
    table.lang = style.part_lang;
}

// Captions of a fixed-layout table with collapsed borders and an absolute width are widened by
// the table's grid extent.
void widen_captions(Captions& captions, const TableFlowable& table, const ComputedStyle& style) {
    if (captions.empty() || !style.width.is(Kind::Absolute)) return;
    const Pt extent = table_simple_extent(table, style.width.absolute_value());
    if (extent == Pt{}) return;
    const layout::ExpandedWidthSettings settings{1, canvas::pt_max(extent, Pt{}), Pt{}, 1, 1};
    for (auto* list : {&captions.top, &captions.bottom})
        for (FlowableBox& caption : *list)
            caption = std::make_unique<layout::ExpandedWidthFlowable>(std::move(caption), settings);
}

// `widest` widened to the captions' min-content widths: a caption widens its table only as far
// as its longest word needs and wraps at the table's width otherwise (CSS Tables: CAPMIN).
std::optional<Pt> widened_by_captions(std::optional<Pt> widest, const Captions& captions) {
    for (const auto* list : {&captions.top, &captions.bottom})
        for (const FlowableBox& caption : *list)
            if (const std::optional<Pt> width = caption->min_content_width(Pt{}))
                widest = widest ? canvas::pt_max(*widest, *width) : *width;
    return widest;
}

// The largest natural width of the table and what its captions need; nothing when none reports one.
std::optional<Pt> widest_natural_width(const Captions& captions, const TableFlowable& table) {
    return widened_by_captions(table.natural_width(), captions);
}

// The table box: the element's box around the table, its width decided by the caller, and no
// border of its own when the table collapses its borders (the table draws them).
std::unique_ptr<layout::ContainerFlowable> table_box(TableFlowable table, const ComputedStyle& style,
                                                     const CssLength& width) {
    std::vector<FlowableBox> children;
    children.push_back(std::make_unique<TableFlowable>(std::move(table)));
    auto box = std::make_unique<layout::ContainerFlowable>(std::move(children), Pt{style.font_size},
                                                           Pt{style.root_font_size});
    apply_element_box_style(*box, style);
    box->record_mut().width = width;
    // An automatic table width is the table's widest content but no wider than the containing
    // block (CSS 2.1 §17.5.2.2); the table's narrowest layout may still overflow it.
    if (!is_definite(style.width)) {
        box->record_mut().width_from_content = true;
        if (layout::is_auto_like(box->record().max_width)) box->record_mut().max_width = CssLength::percent(1.0f);
    }
    if (style.border_collapse == style::BorderCollapse::Collapse) box->record_mut().border_widths = layout::kZeroSideLengths;
    return box;
}

// The table box, alone or with its captions in the table wrapper box (CSS 2.1 §17.4). The
// wrapper takes the table's margins and its break values, the table box keeps the rest of the
// box: the table's border, padding and background enclose the table, not its captions.
FlowableBox with_captions(std::unique_ptr<layout::ContainerFlowable> box, Captions captions, bool auto_width) {
    if (captions.empty()) return box;
    // As wide as the widest of the table box and the captions; a table box whose width waits for
    // the containing block (a percentage) hands that width to the wrapper and fills it.
    const layout::SideLengths margin = box->record().margin;
    box->record_mut().margin = layout::kZeroSideLengths;
    CssLength width;
    if (const std::optional<Pt> table_width = box->natural_width()) {
        width = CssLength::absolute(*widened_by_captions(table_width, captions));
    } else {
        width = std::exchange(box->record_mut().width, CssLength{});
    }
    const layout::BreakHints hints = std::exchange(box->record_mut().own_break_hints, layout::BreakHints{});
    const bool shown = box->record().paints_decoration;
    const layout::LineBaseline line_baseline = box->record().line_baseline;
    const Pt font_size = box->record().font_size;
    const Pt root_font_size = box->record().root_font_size;
    const std::size_t top_captions = captions.top.size();
    std::vector<FlowableBox> children = std::move(captions.top);
    children.push_back(std::move(box));
    for (FlowableBox& caption : captions.bottom) children.push_back(std::move(caption));
    auto wrapper = std::make_unique<layout::ContainerFlowable>(std::move(children), font_size, root_font_size);
    wrapper->record_mut().margin = margin;
    // The wrapper is a formatting context: a caption's margins stay inside it.
    wrapper->record_mut().establishes_formatting_context = true;
    wrapper->record_mut().own_break_hints = hints;
    wrapper->record_mut().paints_decoration = shown;
    // A line aligns an inline-table by the table box, below the captions above it.
    wrapper->record_mut().line_baseline = line_baseline;
    wrapper->record_mut().first_baseline_child = top_captions;
    wrapper->record_mut().width = width;
    // An automatic table width stops at the containing block (table_box), and so does its
    // wrapper, which would otherwise carry a wide table's natural width past the page.
    if (auto_width) {
        wrapper->record_mut().width_from_content = true;
        wrapper->record_mut().max_width = CssLength::percent(1.0f);
    }
    return wrapper;
}

// A caption of text alone: one paragraph.
std::optional<FlowableBox> text_caption(const html::NodeRef& caption, const ComputedStyle& style, const BuildEnv& env) {
    std::string text = element_text_with_white_space(caption, style.white_space);
    const std::string_view trimmed = trim_white_space(text);
    if (trimmed.empty()) return build_styled_container(style, {}, "Caption", false);
    if (!white_space_keeps_spaces(style.white_space)) text = std::string(trimmed);
    text = apply_text_transform(text, style);
    text::ParagraphStyle text_style = run_text_style(style);
    report_text_glyphs(env, text_style, text);
    layout::ParagraphFlowable paragraph = style_text_paragraph(std::move(text), std::move(text_style), style, env);
    // The Caption element is the container; its text is a paragraph in it.
    paragraph.set_role(layout::shared_role("P"));
    StoryItems items;
    items.push_back(StoryItem::block(std::make_unique<layout::ParagraphFlowable>(std::move(paragraph))));
    return build_styled_container(style, std::move(items), "Caption", false);
}

// A caption with elements or generated content, built as any block: its ::before and ::after
// boxes and its children.
std::optional<FlowableBox> built_caption(const html::NodeRef& caption, const css::ElementInfo& info,
                                         const ComputedStyle& style, BuildEnv& env, StoryBuildContext& context) {
    return build_styled_container(style, block_content_items(caption, info, style, env, context), "Caption", false);
}

}  // namespace

StoryItems table_story_item(FlowableBox flowable, const ComputedStyle& style) {
    StoryItem item;
    if (style.display == DisplayKind::InlineTable)
        item = StoryItem::inline_item(nullptr, resolve_vertical_align(style, Pt{style.font_size}));
    item.box = element_item_box(style, std::move(flowable), 0);
    StoryItems items;
    items.push_back(std::move(item));
    return items;
}

std::optional<FlowableBox> build_table_caption(const html::NodeRef& caption, const ComputedStyle& style,
                                               BuildEnv& env, StoryBuildContext& context) {
    const css::ElementInfo info = env.element_info(caption);
    const std::vector<std::string> scopes = apply_counter_changes(style, context);
    std::optional<FlowableBox> box = has_element_children(caption) || has_generated_content(env, info, style)
                                         ? built_caption(caption, info, style, env, context)
                                         : text_caption(caption, style, env);
    pop_counter_scopes(scopes, context);
    return box;
}

Pt table_simple_extent(const TableFlowable& table, Pt width) {
    if (table.separate_borders || !table.fixed_layout) return Pt{};
    return layout::table_grid_extent(table, width, table.data->shape().column_count);
}

namespace {

// An element or anonymous box displayed as a table: the table beside its captions in one wrapper
// of the box's style.
StoryItems css_table_items(TableFlowable table, bool table_semantics, Captions captions, const ComputedStyle& style) {
    table = std::move(table).with_table_role(table_semantics);
    set_table_box_fields(table, style);
    widen_captions(captions, table, style);
    CssLength width = style.width;
    if (!is_definite(style.width))
        if (const std::optional<Pt> widest = widest_natural_width(captions, table)) width = CssLength::absolute(*widest);
    // The height is the table's; the box keeps only the minimum and maximum heights.
    const auto box_style = std::make_unique<ComputedStyle>(style);
    box_style->height = CssLength{};
    return table_story_item(with_captions(table_box(std::move(table), *box_style, width), std::move(captions), !is_definite(style.width)),
                            style);
}

}  // namespace

StoryItems table_element_to_story(ElementBuild& element, BuildEnv& env, StoryBuildContext& context) {
    const ComputedStyle& style = element.style;
    Captions captions;
    for (const html::NodeRef& child : element.node->child_handles()) {
        if (!child->is_element() || child->local_name() != "caption") continue;
        const auto caption_style = env.resolve_element_style_boxed(env.element_info(child), child, style);
        if (caption_style->display == DisplayKind::None) continue;
        add_caption(captions, child, *caption_style, env, context);
    }

    TableFlowable table =
        build_html_table(element.node, style, env, context, {std::move(element.before), &element.after});
    set_table_box_fields(table, style);
    // A table takes two CSS pixels of spacing unless its own border-spacing, or the cellspacing
    // that stands for it, gives one.
    const CssLength zero = CssLength::absolute(Pt{});
    if (!style.border_spacing_declared && style.border_spacing[0] == zero && style.border_spacing[1] == zero) {
        const CssLength two_pixels = CssLength::absolute(canvas::pt_from_milli(1500));
        table.border_spacing = {two_pixels, two_pixels};
    }
    table = std::move(table).with_table_role(!has_presentational_role(element.node));
    widen_captions(captions, table, style);
    const bool has_captions = !captions.empty();
    const bool separate = table.separate_borders;
    const std::array<CssLength, 4> borders = table.border_widths;
    const std::array<canvas::Color, 4> colours = table.side_border_colours;
    const layout::SideBytes styles = table.side_border_styles;

    CssLength width = style.width;
    if (!is_definite(style.width)) {
        if (const std::optional<Pt> widest = widest_natural_width(captions, table)) {
            Pt total = *widest;
            if (style.box_sizing == style::BoxSizing::BorderBox) {
                auto add = [&](const CssLength& length) {
                    total = canvas::pt_add(total, css::resolve_length_to_pt(length, *widest, Pt{style.font_size},
                                                                            Pt{style.root_font_size}));
                };
                add(style.padding[1]);
                add(style.padding[3]);
                if (separate) {
                    add(borders[1]);
                    add(borders[3]);
                }
            }
            width = CssLength::absolute(total);
        }
    } else if (has_captions && !separate && style.width.is(Kind::Absolute)) {
        // Measured only here: measuring a long table walks every cell.
        if (const std::optional<Pt> table_width = table.natural_width())
            width = CssLength::absolute(canvas::pt_max(style.width.absolute_value(), *table_width));
    }

    std::unique_ptr<layout::ContainerFlowable> box = table_box(std::move(table), style, width);
    if (separate) {
        // The table box draws the table's border, the legacy one included.
        box->record_mut().border_widths = borders;
        box->record_mut().border_colors = colours;
        box->record_mut().border_styles = 0;
        for (std::size_t side = 0; side < 4; ++side)
            box->record_mut().border_styles |= static_cast<std::uint32_t>(styles[side]) << (8 * side);
    }
    return table_story_item(with_captions(std::move(box), std::move(captions), !is_definite(style.width)), style);
}

StoryItems html_table_to_story(ElementBuild& element, BuildEnv& env, StoryBuildContext& context) {
    const ComputedStyle& style = element.style;
    if (!element.before.empty() || !element.after.items.empty()) return build_flowable_table(element, env, context);

    bool has_parts = false;
    Captions captions;
    for (const html::NodeRef& child : element.node->child_handles()) {
        if (!child->is_element()) continue;
        const auto child_style = env.resolve_element_style_boxed(env.element_info(child), child, style);
        const DisplayKind display = child_style->display;
        has_parts = has_parts || is_table_part(display);
        if (display == DisplayKind::TableCaption) add_caption(captions, child, *child_style, env, context);
    }
    if (!has_parts) return build_flowable_table(element, env, context);
    return css_table_items(build_html_table(element.node, style, env, context),
                           !has_presentational_role(element.node), std::move(captions), style);
}

StoryItems anonymous_table_to_story(const std::vector<html::NodeRef>& parts, const ComputedStyle& parent,
                                    BuildEnv& env, StoryBuildContext& context) {
    // An anonymous box matches no selector: it inherits what inherits and keeps the initial
    // values of the rest.
    static const style::CompiledStyleRule* const kNoRules[] = {nullptr};
    const css::ElementInfo no_element;
    const auto style = std::make_unique<ComputedStyle>(
        style::resolve_element_style(env.cascade(), no_element, parent, std::nullopt, env.ancestors(), kNoRules));
    style->display = parent.display == DisplayKind::Inline ? DisplayKind::InlineTable : DisplayKind::Table;
    Captions captions;
    for (const html::NodeRef& part : parts) {
        const auto part_style = env.resolve_element_style_boxed(env.element_info(part), part, *style);
        if (part_style->display == DisplayKind::TableCaption) add_caption(captions, part, *part_style, env, context);
    }
    return css_table_items(build_anonymous_table(parts, *style, env, context), true, std::move(captions), *style);
}

}  // namespace qm::story
