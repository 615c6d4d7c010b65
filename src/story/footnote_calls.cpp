#include "story/footnote_calls.h"

#include <algorithm>
#include <string>

#include "layout/container_flowable.h"
#include "layout/footnote_flowables.h"
#include "layout/hidden_content_flowable.h"
#include "layout/structure_roles.h"
#include "story/child_walk.h"
#include "story/content_values.h"
#include "story/counters.h"
#include "story/inline_coercion.h"
#include "story/inline_runs.h"
#include "story/style_queries.h"
#include "story/subtree_tests.h"
#include "story/text_filters.h"
#include "story/text_runs.h"
#include "style/computed_values.h"

namespace qm::story {
namespace {

using canvas::Pt;
using style::ComputedStyle;

bool names_footnote(const ComputedStyle& style) {
    const auto& increments = style.counter_increment.value_or_default();
    return std::any_of(increments.begin(), increments.end(),
                       [](const style::CounterEntry& entry) { return entry.name == "footnote"; });
}

// The evaluated content of a ::footnote-call or ::footnote-marker style; nothing without a style
// or a content value.
std::optional<std::string> pseudo_text(const std::optional<ComputedStyle>& pseudo, StoryBuildContext& context) {
    if (!pseudo) return std::nullopt;
    return pseudo_content_text(*pseudo, context);
}

// The call and a marker stand in a line (its indent is the line's), a plain body as a block.
enum class TextLevel : std::uint8_t { Inline, Block };

layout::ParagraphFlowable text_paragraph(std::string text, const ComputedStyle& style, std::string_view role,
                                         TextLevel level, BuildEnv& env) {
    text::ParagraphStyle text_style =
        level == TextLevel::Inline ? inline_item_text_style(style) : run_text_style(style);
    report_text_glyphs(env, text_style, text);
    layout::ParagraphFlowable paragraph = style_text_paragraph(std::move(text), std::move(text_style), style, env);
    paragraph.set_role(layout::shared_role(role));
    return paragraph;
}

// The marker paragraph followed by the element's children as inline content: one flowable, or
// a container of several that keeps the element's visibility.
FlowableBox mixed_body(ElementBuild& element, FlowableBox marker, BuildEnv& env, StoryBuildContext& context) {
    const ComputedStyle& style = element.style;
    const VerticalAlign va = resolve_vertical_align(style, Pt{style.font_size});
    StoryItems items;
    items.push_back(StoryItem::inline_item(std::move(marker), va));
    for (StoryItem& item : coerce_inline_items(collect_child_items(element.node, style, env, context), va, style, env, true))
        items.push_back(std::move(item));
    std::vector<FlowableBox> flowables =
        wrap_inline_runs(std::move(items), InlineRunOptions::of(style));
    if (flowables.size() == 1) return std::move(flowables.front());
    auto container = std::make_unique<layout::ContainerFlowable>(std::move(flowables), Pt{style.font_size},
                                                                 Pt{style.root_font_size});
    container->record_mut().paints_decoration = style.visibility == style::Visibility::Visible;
    return container;
}

bool has_non_text_child(const html::NodeRef& node) {
    for (const html::NodeRef& child : node->child_handles())
        if (!child->is_text()) return true;
    return false;
}

}  // namespace

layout::FootnoteEntry footnote_area_entry(const css::FootnoteAreaStyle& area) {
    layout::FootnoteEntry entry;
    entry.area_max_height = area.max_height;
    entry.rule_thickness = area.border_top_width.value_or(Pt{});
    if (area.border_top_color) {
        const css::CssColor& c = *area.border_top_color;
        entry.rule_color = style::flatten_over_white(canvas::Color{c.r, c.g, c.b}, c.a);
    }
    entry.rule_gap = area.padding_top.value_or(Pt{});
    switch (area.border_top_style) {
        case css::FootnoteRuleStyle::None: entry.draw_rule = false; break;
        case css::FootnoteRuleStyle::Drawn: entry.draw_rule = true; break;
        case css::FootnoteRuleStyle::Unset: entry.draw_rule = Pt{} < entry.rule_thickness; break;
    }
    return entry;
}

StoryItems build_footnote_item(ElementBuild& element, BuildEnv& env, StoryBuildContext& context) {
    const ComputedStyle& style = element.style;
    if (!names_footnote(style)) increment_counter("footnote", context, 1);
    const std::string number = std::to_string(lookup_counter_value("footnote", context));

    const std::optional<ComputedStyle> call_style =
        env.pseudo_style(element.info, style, css::PseudoElement::FootnoteCall, true);
    const std::optional<ComputedStyle> marker_style =
        env.pseudo_style(element.info, style, css::PseudoElement::FootnoteMarker, true);
    const std::string call_text = pseudo_text(call_style, context).value_or(number);
    const std::string marker_text = pseudo_text(marker_style, context).value_or(number + ". ");

    FlowableBox call = std::make_unique<layout::ParagraphFlowable>(
        text_paragraph(call_text, call_style ? *call_style : style, "Span", TextLevel::Inline, env));
    const Pt raise = call_style ? Pt{} : canvas::pt_neg(canvas::pt_mul_div(Pt{style.font_size}, 38, 100));

    FlowableBox body;
    if (!marker_style && !has_non_text_child(element.node)) {
        std::string text =
            marker_text + apply_text_transform(element_text_with_white_space(element.node, style.white_space), style);
        body = std::make_unique<layout::ParagraphFlowable>(
            text_paragraph(std::move(text), style, "P", TextLevel::Block, env));
    } else {
        ComputedStyle marker_text_style = marker_style ? *marker_style : style;
        marker_text_style.white_space = style::WhiteSpace::Pre;
        body = mixed_body(element,
                          std::make_unique<layout::ParagraphFlowable>(
                              text_paragraph(marker_text, marker_text_style, "Lbl", TextLevel::Inline, env)),
                          env, context);
    }

    // The body is drawn in the footnote area, apart from the hidden content it belongs to.
    if (env.in_hidden_content()) body = std::make_unique<layout::HiddenContentFlowable>(std::move(body));
    layout::FootnoteEntry entry = footnote_area_entry(env.inputs().footnote_area);
    entry.body = std::move(body);
    entry.footnote_display = static_cast<layout::FootnoteDisplay>(std::min<std::uint8_t>(style.footnote_display, 2));
    entry.footnote_policy = static_cast<layout::FootnotePolicy>(std::min<std::uint8_t>(style.footnote_policy, 2));
    StoryItem item = StoryItem::inline_item(
        std::make_unique<layout::FootnoteCallFlowable>(std::move(entry), std::move(call), raise),
        resolve_vertical_align(call_style ? *call_style : style, Pt{style.font_size}));
    item.box.order = style.order;
    StoryItems items;
    items.push_back(std::move(item));
    return items;
}

}  // namespace qm::story
