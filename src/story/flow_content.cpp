// The flow-content builders: grouping and sectioning elements (and block-level elements of other
// tags) get a box of their own, holding one paragraph of plain text or the items of their
// children; definition lists group their terms and descriptions into list items. Other inline
// elements get no box.

#include <chrono>

#include "layout/container_flowable.h"
#include "layout/structure_roles.h"
#include "story/child_walk.h"
#include "story/element_builders.h"
#include "story/element_dispatch.h"
#include "story/flex_grid_builder.h"
#include "story/inline_coercion.h"
#include "story/inline_runs.h"
#include "story/style_queries.h"
#include "story/styled_container.h"
#include "story/subtree_tests.h"
#include "story/table_elements.h"
#include "story/text_filters.h"
#include "story/text_runs.h"

namespace qm::story {
namespace {

using style::ComputedStyle;

struct FlowRoles {
    std::string_view text;
    std::optional<std::string_view> box;            // in every form
    std::optional<std::string_view> container_box;  // in the container form only
};

FlowRoles flow_roles(std::string_view tag, DisplayKind display) {
    // An inline-block of phrasing content stays a span in the line that holds it.
    if (tag == "i" || tag == "span" || (display == DisplayKind::InlineBlock && is_phrasing_tag(tag)))
        return {"Span", std::nullopt, std::nullopt};
    if (tag == "dl") return {"LBody", "L", "L"};
    if (tag == "dt") return {"Lbl", std::nullopt, "Lbl"};
    if (tag == "dd") return {"LBody", std::nullopt, "LBody"};
    if (tag == "li") return {"LI", std::nullopt, "LI"};
    if (tag == "blockquote") return {"BlockQuote", std::nullopt, "BlockQuote"};
    if (tag == "figcaption") return {"Caption", std::nullopt, std::nullopt};
    return {"P", std::nullopt, std::nullopt};
}

StoryItems single_paragraph_form(ElementBuild& element, const FlowRoles& roles, BuildEnv& env,
                                 StoryBuildContext& context) {
    const ComputedStyle& style = element.style;
    std::string text = text_with_generated(element, element_text_with_white_space(element.node, style.white_space), env,
                                           context);
    if (text.empty()) return styled_container_item({}, style, roles.box, element.parent_difference);
    text = apply_text_transform(text, style);
    text::ParagraphStyle text_style = run_text_style(style);
    const bool round_baseline = line_box_rounds_baseline(env, text_style);
    report_text_glyphs(env, text_style, text);
    layout::ParagraphFlowable paragraph = style_text_paragraph(std::move(text), std::move(text_style), style, env);
    paragraph.set_role(layout::shared_role(roles.text));
    return styled_container_item(paragraph_line_box_item(std::move(paragraph), round_baseline), style, roles.box,
                                 element.parent_difference);
}

// A box of no style of its own that tags the items with `role`.
StoryItem role_box(StoryItems items, const ComputedStyle& style, std::string_view role) {
    const InlineRunOptions runs = InlineRunOptions::of(style);
    layout::ContainerFlowable box(wrap_inline_runs(std::move(items), runs), canvas::Pt{style.font_size},
                                  canvas::Pt{style.root_font_size});
    box.record_mut().paints_decoration = style.visibility == style::Visibility::Visible;
    box.with_role(role);
    box.record_mut().lang = style.part_lang;
    return StoryItem::block(std::make_unique<layout::ContainerFlowable>(std::move(box)));
}

// One "LI" box around a group of terms and descriptions.
void close_group(StoryItems& group, const ComputedStyle& style, StoryItems& out) {
    if (group.empty()) return;
    out.push_back(role_box(std::move(group), style, "LI"));
    group.clear();
}

// Consecutive dt share a group, each dd joins the terms before it, a dt after a dd starts a new
// group; any other child closes the group and stands on its own.
StoryItems definition_list_items(const ElementBuild& element, BuildEnv& env, StoryBuildContext& context) {
    StoryItems out;
    StoryItems group;
    bool group_has_description = false;
    for (const html::NodeRef& child : element.node->child_handles()) {
        StoryItems items = html_element_to_story(child, element.style, env, context);
        const bool term = child->is_element_named("dt");
        const bool description = child->is_element_named("dd");
        if (term && group_has_description) {
            close_group(group, element.style, out);
            group_has_description = false;
        }
        if (term || description) {
            for (StoryItem& item : items) group.push_back(std::move(item));
            group_has_description = group_has_description || description;
            continue;
        }
        close_group(group, element.style, out);
        group_has_description = false;
        for (StoryItem& item : items) out.push_back(std::move(item));
    }
    close_group(group, element.style, out);
    return out;
}

StoryItems container_form(ElementBuild& element, StoryItems children, bool inline_only, const FlowRoles& roles,
                          BuildEnv& env, StoryBuildContext& context) {
    StoryItems after = settle_after_box(element.after, element.style, env, context);
    StoryItems items = concat_generated_items(std::move(children), std::move(element.before), std::move(after));
    items = coerce_block_content(std::move(items), inline_only,
                                 resolve_vertical_align(element.style, canvas::Pt{element.style.font_size}),
                                 element.style, env, true);
    // A block whose content is one run of phrasing content holding text is tagged with the role
    // its text would have alone, so that the pieces of its lines stand in one element.
    const DisplayKind display = element.style.display;
    const bool paragraph = inline_only && !roles.container_box &&
                           (display == DisplayKind::Block || display == DisplayKind::FlowRoot) &&
                           is_phrasing_text(element.node);
    // An li that is no list item has no marker, and its content is the body of its "LI".
    if (element.info.tag == "li" && !items.empty()) {
        StoryItem body = role_box(std::move(items), element.style, "LBody");
        items.clear();
        items.push_back(std::move(body));
    }
    return styled_container_item(std::move(items), element.style, paragraph ? roles.text : roles.container_box,
                                 element.parent_difference);
}

}  // namespace

StoryItems build_flow_content_element(ElementBuild& element, BuildEnv& env, StoryBuildContext& context) {
    const DisplayKind display = element.style.display;
    const FlowRoles roles = flow_roles(element.info.tag, display);
    if (is_table(display)) return html_table_to_story(element, env, context);
    if (is_flex_or_grid(display)) return build_grid_container(element, env, context);
    const bool boxed_display =
        display == DisplayKind::Block || display == DisplayKind::FlowRoot || display == DisplayKind::InlineBlock;
    ChildStyles child_styles;
    if (boxed_display && !element.has_generated &&
        children_are_plain_text(env, element.node, element.style, &child_styles))
        return single_paragraph_form(element, roles, env, context);
    if (element.info.tag == "dl")
        return container_form(element, definition_list_items(element, env, context), false, roles, env, context);
    const bool inline_only = all_inline(element.before) && all_inline(element.after.items) &&
                             children_are_inline_content(env, element.node, element.style, &child_styles);
    return container_form(element, collect_child_items(element.node, element.style, env, context, &child_styles),
                          inline_only, roles, env, context);
}

StoryItems build_generic_element(ElementBuild& element, BuildEnv& env, StoryBuildContext& context) {
    if (is_table(element.style.display)) return html_table_to_story(element, env, context);
    if (is_flex_or_grid(element.style.display)) return build_grid_container(element, env, context);
    StoryItems children = collect_child_items(element.node, element.style, env, context);
    StoryItems after = settle_after_box(element.after, element.style, env, context);
    return concat_generated_items(std::move(children), std::move(element.before), std::move(after));
}

}  // namespace qm::story
