#include "story/anonymous_cell_row.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "base/keyword_text.h"
#include "css/value_length.h"
#include "layout/container_flowable.h"
#include "layout/table/table_flowable.h"
#include "story/counters.h"
#include "story/dom_text.h"
#include "story/element_dispatch.h"
#include "story/generated_content.h"
#include "story/inline_coercion.h"
#include "story/inline_runs.h"
#include "story/style_queries.h"
#include "story/styled_container.h"
#include "story/table_attributes.h"
#include "story/text_filters.h"
#include "story/text_runs.h"

namespace qm::story {
namespace {

using canvas::Pt;
using css::CssLength;
using style::ComputedStyle;

struct CellRecord {
    html::NodeRef node;
    css::ElementInfo info;
    std::unique_ptr<ComputedStyle> style;
};

std::string cell_text(const CellRecord& cell) {
    std::string raw;
    collect_text_content(cell.node, raw);
    const style::WhiteSpace mode = cell.style->white_space;
    std::string text = process_white_space(raw, mode, true);
    if (mode == style::WhiteSpace::Normal || mode == style::WhiteSpace::NoWrap || mode == style::WhiteSpace::PreLine)
        text = std::string(trim_white_space(text));
    return apply_text_transform(text, cell.style->text_transform);
}

// The cell's ::before and ::after content around its text, as one flowable; nothing when it has
// no generated content.
std::optional<layout::FlowableBox> generated_cell_content(const CellRecord& cell, const std::string& text,
                                                          BuildEnv& env, const StoryBuildContext& context) {
    const ComputedStyle& style = *cell.style;
    StoryBuildContext before_context = context;
    StoryItems before = build_pseudo_element_items(cell.info, style, css::PseudoElement::Before, env, before_context);
    StoryBuildContext after_context = context;
    StoryItems after = build_pseudo_element_items(cell.info, style, css::PseudoElement::After, env, after_context);
    if (before.empty() && after.empty()) return std::nullopt;
    StoryItems items = concat_generated_items(build_text_node_items(text, style, true, true, env, true),
                                              std::move(before), std::move(after));
    std::vector<layout::FlowableBox> flowables =
        wrap_inline_runs(coerce_inline_items(std::move(items), VerticalAlign{}, style, env, false),
                         InlineRunOptions::aligned(inline_text_align(style)));
    if (flowables.empty()) return std::nullopt;
    if (flowables.size() == 1) return std::move(flowables.front());
    layout::ContainerFlowable box(std::move(flowables), Pt{style.font_size}, Pt{style.root_font_size});
    box.paints_decoration = style.visibility == style::Visibility::Visible;
    return std::make_unique<layout::ContainerFlowable>(std::move(box));
}

layout::TableCell build_cell(const CellRecord& cell, BuildEnv& env, StoryBuildContext& context) {
    const ComputedStyle& style = *cell.style;
    std::vector<std::string> scopes;
    if (style.display != DisplayKind::None && style.display != DisplayKind::Contents)
        scopes = apply_counter_changes(style, context);
    std::string text = cell_text(cell);
    const text::ParagraphStyle text_style = run_text_style(style);
    std::optional<layout::FlowableBox> content = generated_cell_content(cell, text, env, context);
    if (content) {
        text.clear();
    } else if (!text.empty()) {
        report_text_glyphs(env, text_style, text);
    }
    const Pt height = is_definite(style.height) ? canvas::pt_max(css::resolve_length_to_pt(style.height, Pt{},
                                                                                          Pt{style.font_size},
                                                                                          Pt{style.root_font_size}),
                                                                 Pt{})
                                                : Pt{};
    const style::WhiteSpace ws = style.white_space;
    const bool no_wrap = ws == style::WhiteSpace::Pre || ws == style::WhiteSpace::NoWrap ||
                         style.text_wrap_mode == style::TextWrapMode::NoWrap;
    const SideBorders borders = side_borders(style);
    layout::TableCell out = layout::build_text_table_cell(
        std::make_shared<const text::ParagraphStyle>(text_style), std::move(text), table_cell_text_align(style),
        layout_alignment(resolve_vertical_align(style, Pt{style.font_size})), style.padding, borders.widths,
        borders.colours, "TD", env.fonts(), white_space_keeps_spaces(ws), no_wrap, Pt{style.root_font_size});
    const std::optional<canvas::Color> background =
        style.background_color_source ? style.background_color_source : style.background;
    if (background)
        out.background = canvas::Color{std::clamp(background->r, 0.0f, 1.0f), std::clamp(background->g, 0.0f, 1.0f),
                                       std::clamp(background->b, 0.0f, 1.0f)};
    out.side_border_styles = borders.styles;
    out.side_hidden_flags = borders.hidden;
    out.min_height = height;
    out.visible = style.visibility == style::Visibility::Visible;
    out.overflow_clip = style.overflow != style::Overflow::Visible;
    if (content) out.content = std::move(*content);
    if (is_definite(style.width)) {
        out.width = style.width;
        out.width_font_size = Pt{style.font_size};
        out.width_root_font_size = Pt{style.root_font_size};
    }
    pop_counter_scopes(scopes, context);
    return out;
}

}  // namespace

std::optional<StoryItems> try_anonymous_cell_row(const html::NodeRef& element, const ComputedStyle& style,
                                                 BuildEnv& env, StoryBuildContext& context) {
    std::vector<CellRecord> cells;
    std::vector<html::NodeRef> images;
    for (const html::NodeRef& child : html::Node::children(element)) {
        if (!child->is_element()) continue;
        css::ElementInfo info = env.element_info(child);
        std::unique_ptr<ComputedStyle> child_style = env.resolve_element_style_boxed(info, child, style);
        const DisplayKind display = child_style->display;
        if (display == DisplayKind::None) continue;
        if (child->local_name() == "img" && (display == DisplayKind::Inline || display == DisplayKind::InlineBlock)) {
            images.push_back(child);
            continue;
        }
        if (display != DisplayKind::TableCell || !images.empty() || has_element_child(child)) return std::nullopt;
        cells.push_back(CellRecord{child, std::move(info), std::move(child_style)});
    }
    if (cells.empty()) return std::nullopt;

    layout::TableRow row;
    for (const CellRecord& cell : cells) row.push_back(build_cell(cell, env, context));
    std::vector<layout::TableRow> rows;
    rows.push_back(std::move(row));
    layout::TableFlowable table = layout::TableFlowable::make(std::move(rows));
    table.border_spacing = style.border_spacing;
    table.font_size = Pt{style.font_size};
    table.root_font_size = Pt{style.root_font_size};
    table.direction = style.direction == style::Direction::Rtl ? 1 : 0;
    table = std::move(table).with_table_role();
    const Pt natural = table.natural_width().value_or(Pt{});

    std::vector<layout::FlowableBox> children;
    children.push_back(std::make_unique<layout::TableFlowable>(std::move(table)));
    layout::ContainerFlowable wrapper(std::move(children), Pt{style.font_size}, Pt{style.root_font_size});
    wrapper.width = CssLength::absolute(natural);
    StoryItem item = StoryItem::block(std::make_unique<layout::ContainerFlowable>(std::move(wrapper)));
    item.box.flex_basis = CssLength::absolute(natural);
    StoryItems items;
    items.push_back(std::move(item));
    for (const html::NodeRef& image : images)
        for (StoryItem& image_item : html_element_to_story(image, style, env, context)) items.push_back(std::move(image_item));
    return items;
}

}  // namespace qm::story
