#include "story/table_flowable_path.h"

#include <algorithm>
#include <memory>

#include "layout/container_flowable.h"
#include "layout/flex/flex_flowable.h"
#include "story/child_walk.h"
#include "story/element_dispatch.h"
#include "story/inline_runs.h"
#include "story/style_queries.h"
#include "story/styled_container.h"
#include "story/table_elements.h"
#include "style/container_fields.h"

namespace qm::story {
namespace {

using canvas::Pt;
using css::CssLength;
using layout::FlowableBox;
using style::ComputedStyle;
using Kind = css::CssLength::Kind;

bool is_collapsed(const ComputedStyle& style) { return style.visibility == style::Visibility::Collapse; }

// One flag per declared column: the column or its group has visibility: collapse.
std::vector<bool> collapsed_column_flags(const html::NodeRef& table, const ComputedStyle& table_style, BuildEnv& env) {
    std::vector<bool> flags;
    for (const html::NodeRef& child : table->child_handles()) {
        if (!child->is_element()) continue;
        css::ElementInfo info = env.element_info(child);
        const auto style = env.resolve_element_style_boxed(info, child, table_style);
        if (style->display == DisplayKind::TableColumn) {
            flags.push_back(is_collapsed(*style));
        } else if (style->display == DisplayKind::TableColumnGroup) {
            style::set_container_fields(info, *style, {});
            env.ancestors().push_back(info);
            const std::size_t before = flags.size();
            for (const html::NodeRef& column : child->child_handles()) {
                if (!column->is_element()) continue;
                const auto column_style = env.resolve_element_style_boxed(env.element_info(column), column, *style);
                if (column_style->display == DisplayKind::TableColumn)
                    flags.push_back(is_collapsed(*style) || is_collapsed(*column_style));
            }
            env.ancestors().pop_back();
            if (flags.size() == before) flags.push_back(is_collapsed(*style));
        }
    }
    return flags;
}

// The style of an anonymous cell around text in a row or group: the parent's inherited values
// and no box of its own.
std::unique_ptr<ComputedStyle> anonymous_cell_style(const ComputedStyle& parent) {
    auto style = std::make_unique<ComputedStyle>(parent);
    style->display = DisplayKind::TableCell;
    style->width = CssLength{};
    style->position = style::Position::Static;
    style->transform.reset();
    return style;
}

// The children of an element with their styles, display none left out, and its text that is
// not only white space; the ancestor list ends with the element's record.
std::vector<StyledNode> styled_children(const html::NodeRef& node, const ComputedStyle& style, BuildEnv& env) {
    std::vector<StyledNode> out;
    for (const html::NodeRef& child : node->child_handles()) {
        if (is_visible_text(child)) {
            out.emplace_back(child, anonymous_cell_style(style));
            continue;
        }
        if (!child->is_element()) continue;
        auto child_style = env.resolve_element_style_boxed(env.element_info(child), child, style);
        if (child_style->display == DisplayKind::None) continue;
        out.emplace_back(child, std::move(child_style));
    }
    return out;
}

// The anonymous cell the row's cells end with, opened when they end with another.
TableCellSource& open_anonymous_cell(std::vector<TableCellSource>& cells, const ComputedStyle& row_style) {
    if (cells.empty() || !cells.back().anonymous) cells.push_back(TableCellSource{{}, anonymous_cell_style(row_style), true, {}, nullptr});
    return cells.back();
}

// Adds a child to the row's cells: a table part keeps a cell of its own, text and other boxes
// join the anonymous cell they follow or open one.
void add_cell_child(std::vector<TableCellSource>& cells, StyledNode child, const ComputedStyle& row_style) {
    if (child.first->is_element() && is_table_part(child.second->display)) {
        cells.push_back(TableCellSource{{std::move(child.first)}, std::move(child.second), false, {}, nullptr});
        return;
    }
    open_anonymous_cell(cells, row_style).nodes.push_back(std::move(child.first));
}

// A row or row group's ::before box and its ::after box built ahead, which stand in anonymous
// cells among its children. The ancestor list does not hold the element.
struct GeneratedBoxes {
    StoryItems before;
    AfterBoxAhead after;
};

GeneratedBoxes build_generated_boxes(const css::ElementInfo& info, const ComputedStyle& style, BuildEnv& env,
                                     StoryBuildContext& context) {
    GeneratedBoxes boxes;
    boxes.before = build_pseudo_element_items(info, style, css::PseudoElement::Before, env, context);
    boxes.after = build_after_box_ahead(info, style, env, context);
    return boxes;
}

// The cells of an element's children, led by its ::before box and closed by its ::after box.
std::vector<TableCellSource> cells_with_generated_boxes(GeneratedBoxes& boxes, const ComputedStyle& style) {
    std::vector<TableCellSource> cells;
    if (!boxes.before.empty()) open_anonymous_cell(cells, style).before = std::move(boxes.before);
    return cells;
}

void close_with_after_box(std::vector<TableCellSource>& cells, GeneratedBoxes& boxes, const ComputedStyle& style) {
    if (!boxes.after.items.empty()) open_anonymous_cell(cells, style).after = &boxes.after;
}

// A row element: its cells, and the runs of other children between them in anonymous cells. Its
// counter changes apply whether it is drawn or not; nothing when it, or its group, is collapsed.
std::optional<FlowableBox> build_table_row_element(const html::NodeRef& row, const ComputedStyle& row_style,
                                                   BuildEnv& env, StoryBuildContext& context,
                                                   const std::vector<bool>& collapsed_columns, bool group_collapsed) {
    css::ElementInfo info = env.element_info(row);
    const ElementCounterScope counters(row, info, row_style, env, context);
    if (group_collapsed || is_collapsed(row_style)) return std::nullopt;
    style::set_container_fields(info, row_style, {});
    GeneratedBoxes generated = build_generated_boxes(info, row_style, env, context);
    env.ancestors().push_back(std::move(info));
    std::vector<TableCellSource> cells = cells_with_generated_boxes(generated, row_style);
    for (StyledNode& child : styled_children(row, row_style, env)) add_cell_child(cells, std::move(child), row_style);
    close_with_after_box(cells, generated, row_style);
    std::optional<FlowableBox> out = build_table_cell_row(std::move(cells), row_style, env, context, collapsed_columns);
    env.ancestors().pop_back();
    settle_after_box_changes(generated.after, context);
    return out;
}

StoryItems block_items(std::vector<FlowableBox> flowables) {
    StoryItems items;
    for (FlowableBox& flowable : flowables) items.push_back(StoryItem::block(std::move(flowable)));
    return items;
}

// A height of a length kind moves into min-height (the table grows, it is never cut).
void move_height_to_min_height(ComputedStyle& style) {
    const CssLength height = style.height;
    switch (height.kind()) {
        case Kind::Auto:
        case Kind::Content:
        case Kind::MinContent:
        case Kind::MaxContent:
        case Kind::FitContent:
        case Kind::Inherit:
        case Kind::Initial: return;
        default: break;
    }
    style.height = CssLength{};
    CssLength value = height;
    if (value.is(Kind::Absolute) && style.max_height.is(Kind::Absolute) &&
        style.max_height.absolute_value() < value.absolute_value())
        value = style.max_height;
    const CssLength& min = style.min_height;
    if (min.is(Kind::Absolute) && value.is(Kind::Absolute)) {
        style.min_height = CssLength::absolute(canvas::pt_max(min.absolute_value(), value.absolute_value()));
    } else if (min.is(Kind::Auto) || min.is(Kind::Inherit) || min.is(Kind::Initial)) {
        style.min_height = value;
    }
}

}  // namespace

std::optional<FlowableBox> build_table_cell_row(std::vector<TableCellSource> cells, const ComputedStyle& row_style,
                                                BuildEnv& env, StoryBuildContext& context,
                                                const std::vector<bool>& collapsed_columns) {
    if (cells.empty()) return std::nullopt;
    const std::size_t n = cells.size();
    const float share = 1.0f / static_cast<float>(n);
    const bool some_collapsed =
        std::any_of(collapsed_columns.begin(), collapsed_columns.begin() + std::min(n, collapsed_columns.size()),
                    [](bool flag) { return flag; });
    std::vector<layout::FlexItemInput> inputs;
    for (std::size_t i = 0; i < n; ++i) {
        if (i < collapsed_columns.size() && collapsed_columns[i]) continue;
        TableCellSource& source = cells[i];
        const std::vector<html::NodeRef>& nodes = source.nodes;
        const ComputedStyle& cell_style = *source.style;
        StoryItems items = nodes.size() == 1 ? html_element_to_story(nodes.front(), row_style, env, context)
                                             : collect_run_items(nodes, row_style, env, context);
        // Built once the run is, so that its counters and quotes come first.
        StoryItems after = source.after ? settle_after_box(*source.after, row_style, env, context) : StoryItems{};
        std::vector<FlowableBox> flowables =
            wrap_inline_runs(concat_generated_items(std::move(items), std::move(source.before), std::move(after)));
        FlowableBox content;
        if (flowables.size() == 1) {
            content = std::move(flowables.front());
        } else {
            auto box = std::make_unique<layout::ContainerFlowable>(std::move(flowables), Pt{cell_style.font_size},
                                                                   Pt{cell_style.root_font_size});
            box->record_mut().positioned = cell_style.position != style::Position::Static ||
                              !cell_style.transform.value_or_default().empty();
            box->record_mut().paints_decoration = cell_style.visibility == style::Visibility::Visible;
            content = std::move(box);
        }
        layout::FlexItemInput item;
        item.child = std::move(content);
        item.shrink = 1.0f;
        item.document_position = static_cast<std::uint32_t>(inputs.size());
        if (cell_style.width.is(Kind::Auto)) {
            item.basis = CssLength::percent(share);
            item.grow = some_collapsed ? 0.0f : 1.0f;
        } else {
            item.basis = cell_style.width;
        }
        inputs.push_back(std::move(item));
    }
    if (inputs.empty()) return std::nullopt;
    std::unique_ptr<layout::FlexFlowable> row =
        layout::FlexFlowable::make(std::move(inputs), false, layout::kDistributeStart, layout::kAlignStretch,
                                   layout::kDistributeStart, row_style.gap, false, Pt{row_style.font_size},
                                   Pt{row_style.root_font_size});
    StoryItems items;
    items.push_back(StoryItem::block(row->clone()));
    if (std::optional<FlowableBox> container = build_styled_container(row_style, std::move(items), "TR", false))
        return container;
    return FlowableBox(std::move(row));
}

StoryItems build_flowable_table(ElementBuild& element, BuildEnv& env, StoryBuildContext& context) {
    const ComputedStyle& style = element.style;
    const std::vector<bool> collapsed = collapsed_column_flags(element.node, style, env);
    const bool had_before = !element.before.empty();
    std::vector<FlowableBox> top_captions;
    std::vector<FlowableBox> header_groups;
    std::vector<FlowableBox> body = wrap_inline_runs(std::move(element.before));
    std::vector<FlowableBox> footer_groups;
    std::vector<FlowableBox> bottom_captions;
    bool has_content = false;
    std::vector<TableCellSource> pending;
    auto flush = [&] {
        if (pending.empty()) return;
        if (auto row = build_table_cell_row(std::move(pending), style, env, context, collapsed)) body.push_back(std::move(*row));
        pending.clear();
    };
    // Text and other boxes between the table parts, laid out together as one run.
    std::vector<html::NodeRef> loose;
    auto flush_loose = [&] {
        if (loose.empty()) return;
        for (FlowableBox& flowable : wrap_inline_runs(collect_run_items(loose, style, env, context)))
            body.push_back(std::move(flowable));
        loose.clear();
    };

    for (const html::NodeRef& child : element.node->child_handles()) {
        if (is_visible_text(child)) {
            flush();
            loose.push_back(child);
            has_content = true;
            continue;
        }
        if (!child->is_element()) continue;
        css::ElementInfo info = env.element_info(child);
        auto child_style = env.resolve_element_style_boxed(info, child, style);
        const DisplayKind display = child_style->display;
        if (display == DisplayKind::None) continue;
        has_content = true;
        if (!is_table_part(display)) {
            flush();
            loose.push_back(child);
            continue;
        }
        flush_loose();
        if (display == DisplayKind::TableCell) {
            pending.push_back(TableCellSource{{child}, std::move(child_style), false, {}, nullptr});
            continue;
        }
        flush();
        switch (display) {
            case DisplayKind::TableColumnGroup:
            case DisplayKind::TableColumn: break;
            case DisplayKind::TableRow: {
                if (auto row = build_table_row_element(child, *child_style, env, context, collapsed, false))
                    body.push_back(std::move(*row));
                break;
            }
            case DisplayKind::TableCaption: {
                std::optional<FlowableBox> caption = build_table_caption(child, *child_style, env, context);
                if (!caption) break;
                (child_style->caption_side == style::CaptionSide::Bottom ? bottom_captions : top_captions)
                    .push_back(std::move(*caption));
                break;
            }
            case DisplayKind::TableRowGroup:
            case DisplayKind::TableHeaderGroup:
            case DisplayKind::TableFooterGroup: {
                const ElementCounterScope group_counters(child, info, *child_style, env, context);
                style::set_container_fields(info, *child_style, {});
                GeneratedBoxes generated = build_generated_boxes(info, *child_style, env, context);
                env.ancestors().push_back(std::move(info));
                std::vector<FlowableBox> rows;
                // Anything else in the group stands in anonymous rows, as cells.
                std::vector<TableCellSource> group_cells = cells_with_generated_boxes(generated, *child_style);
                auto close_anonymous_row = [&] {
                    std::vector<TableCellSource> cells = std::move(group_cells);
                    group_cells.clear();
                    if (cells.empty() || is_collapsed(*child_style)) return;
                    if (auto built = build_table_cell_row(std::move(cells), *child_style, env, context, collapsed))
                        rows.push_back(std::move(*built));
                };
                for (StyledNode& row : styled_children(child, *child_style, env)) {
                    const DisplayKind row_display = row.second->display;
                    if (row_display != DisplayKind::TableRow) {
                        if (row_display == DisplayKind::TableCell || !is_table_part(row_display))
                            add_cell_child(group_cells, std::move(row), *child_style);
                        continue;
                    }
                    close_anonymous_row();
                    if (auto built = build_table_row_element(row.first, *row.second, env, context, collapsed,
                                                             is_collapsed(*child_style)))
                        rows.push_back(std::move(*built));
                }
                close_with_after_box(group_cells, generated, *child_style);
                close_anonymous_row();
                env.ancestors().pop_back();
                settle_after_box_changes(generated.after, context);
                if (rows.empty()) break;
                const std::string_view role = display == DisplayKind::TableHeaderGroup   ? "THead"
                                              : display == DisplayKind::TableFooterGroup ? "TFoot"
                                                                                         : "TBody";
                std::optional<FlowableBox> group = build_styled_container(*child_style, block_items(std::move(rows)), role, false);
                if (!group) break;
                (display == DisplayKind::TableHeaderGroup   ? header_groups
                 : display == DisplayKind::TableFooterGroup ? footer_groups
                                                            : body)
                    .push_back(std::move(*group));
                break;
            }
            default: break;
        }
    }
    flush_loose();
    flush();
    if (StoryItems after = settle_after_box(element.after, style, env, context); !after.empty()) {
        for (FlowableBox& flowable : wrap_inline_runs(std::move(after))) body.push_back(std::move(flowable));
    } else if (!had_before) {
        has_content = true;
    }

    std::vector<FlowableBox> list = std::move(top_captions);
    for (auto* part : {&header_groups, &body, &footer_groups, &bottom_captions})
        for (FlowableBox& flowable : *part) list.push_back(std::move(flowable));
    const CssLength zero = CssLength::absolute(Pt{});
    const bool spaced = !(style.border_spacing[0] == zero && style.border_spacing[1] == zero);
    if (!has_content && !list.empty() && style.border_collapse == style::BorderCollapse::Separate && spaced) {
        auto spacing = std::make_unique<layout::ContainerFlowable>(std::move(list), Pt{style.font_size},
                                                                   Pt{style.root_font_size});
        spacing->record_mut().padding = {style.border_spacing[1], style.border_spacing[0], style.border_spacing[1],
                            style.border_spacing[0]};
        spacing->record_mut().paints_decoration = style.visibility == style::Visibility::Visible;
        list.clear();
        list.push_back(std::move(spacing));
    }

    // On the heap, as every record of the walk that recurses per level of nesting.
    const auto table_style = std::make_unique<ComputedStyle>(style);
    move_height_to_min_height(*table_style);
    std::optional<FlowableBox> table = build_styled_container(*table_style, block_items(std::move(list)), "Table", false);
    if (!table) return {};
    return table_story_item(std::move(*table), style);
}

}  // namespace qm::story
