#include "story/story_builder.h"

#include <chrono>

#include "html/dom_query.h"
#include "html/tokenizer.h"
#include "story/child_walk.h"
#include "story/element_dispatch.h"
#include "story/engine_attributes.h"
#include "story/inline_runs.h"
#include "story/shared_style_parts.h"
#include "story/story_items.h"
#include "style/container_fields.h"
#include "trace/event_log.h"

namespace qm::story {
namespace {

using Clock = std::chrono::steady_clock;

std::optional<html::NodeRef> first_element(const html::NodeRef& document, std::string_view selector) {
    auto found = html::query_selector_first(document, selector);
    if (found.is_err() || !(*found)->is_element()) return std::nullopt;
    return *found;
}

std::optional<CanvasBackground> background_of(const style::ComputedStyle& style) {
    const std::optional<canvas::Color>& slot = style.background_color_source ? style.background_color_source
                                                                             : style.background;
    if (!slot || !(style.background_alpha > 0.0f)) return std::nullopt;
    return CanvasBackground{*slot, style.background_alpha};
}

style::ComputedStyle resolve(const style::CascadeContext& cascade, const css::ElementInfo& info,
                             const html::NodeRef& element, const style::ComputedStyle& parent,
                             std::span<const css::ElementInfo> ancestors) {
    return style::resolve_element_style(cascade, info, parent, dom_style_attribute(element), ancestors);
}

}  // namespace

CrossReferenceTexts cross_reference_texts(const html::NodeRef& document) {
    CrossReferenceTexts texts;
    html::dom_walk_descendants(document, [&texts](const html::NodeRef& node) {
        if (!node->is_element()) return true;
        const std::optional<std::string_view> id = node->attribute("id");
        if (!id || id->empty() || texts.contains(std::string(*id))) return true;
        std::string text;
        html::Node::text_content(node, text);
        texts.emplace(std::string(*id), collapse_unicode_white_space(text));
        return true;
    });
    return texts;
}

Story parse_html_and_build_story(std::string_view html, const BuildInputs& inputs,
                                 std::shared_ptr<const CrossReferencePages> pages) {
    const auto started = Clock::now();
    const html::NodeRef document = html::parse_html_document(html);
    if (trace::EventLog* log = inputs.event_log) {
        const std::chrono::duration<double, std::milli> elapsed = Clock::now() - started;
        log_document_parse(*log, inputs.doc_id, document, elapsed.count());
    }
    return build_story_from_html(document, inputs, std::move(pages));
}

void log_document_parse(trace::EventLog& log, std::optional<std::size_t> doc_id, const html::NodeRef& document,
                        double parse_ms) {
    log.log_span("story.parse_html", doc_id, parse_ms);
    std::uint64_t nodes = 0;
    std::uint64_t elements = 0;
    html::dom_walk_descendants(document, [&](const html::NodeRef& node) {
        ++nodes;
        if (node->is_element()) ++elements;
        return true;
    });
    log.log_counts("story.nodes", doc_id, {{"nodes", nodes}, {"elements", elements}});
}

Story build_story_from_html(const html::NodeRef& document, const BuildInputs& inputs,
                            std::shared_ptr<const CrossReferencePages> pages) {
    const SharedStyleParts shared_parts;
    BuildEnv env(inputs);
    env.set_table_semantics(
        build_table_semantics(document, inputs.structure_tags ? TableRecords::All : TableRecords::TablesOnly));
    const style::ComputedStyle root = style::root_computed_style(env.cascade());
    StoryBuildContext context;
    context.cross_reference_texts = std::make_shared<const CrossReferenceTexts>(cross_reference_texts(document));
    if (pages) context.cross_reference_pages = std::move(pages);
    context.counter_targets = inputs.counter_targets;

    style::ComputedStyle body_parent = root;
    const std::optional<html::NodeRef> root_element = first_element(document, "html");
    if (root_element) {
        const auto started = Clock::now();
        css::ElementInfo info = env.element_info(*root_element);
        body_parent = env.resolve_style(info, *root_element, root);
        style::set_root_container_fields(info, body_parent, inputs.page_content_width);
        (void)apply_element_counters(*root_element, info, body_parent, env, context);
        env.ancestors().push_back(std::move(info));
        env.log_span("story.style.root", started);
    }

    auto started = Clock::now();
    StoryItems items;
    if (std::optional<html::NodeRef> body = first_element(document, "body"))
        items = html_element_to_story(*body, body_parent, env, context);
    else
        items = collect_child_items(document, body_parent, env, context);
    // The root is no box of the flow, so its named strings go on the flow's first item.
    if (root_element) {
        layout::MetadataPairs root_strings = named_string_pairs(*root_element, body_parent);
        if (!root_strings.empty()) attach_named_strings(items, std::move(root_strings));
    }
    for (StoryItem& fixed : env.take_fixed()) items.push_back(std::move(fixed));
    env.log_span("story.collect", started);
    env.log_count("story.items", "layout_items", items.size());

    started = Clock::now();
    Story story = wrap_inline_runs(std::move(items));
    env.log_span("story.flowables", started);
    env.log_count("story.flowables", "flowables", story.size());
    return story;
}

std::optional<CanvasBackground> html_canvas_background(const html::NodeRef& document,
                                                       const style::CascadeContext& cascade) {
    const style::ComputedStyle root = style::root_computed_style(cascade);
    const std::optional<html::NodeRef> html = first_element(document, "html");
    if (!html) return std::nullopt;
    css::ElementInfo html_info = style::build_element_info(*html, false);
    const style::ComputedStyle html_style = resolve(cascade, html_info, *html, root, {});
    if (auto background = background_of(html_style)) return background;
    style::set_container_fields(html_info, html_style, {});
    const std::optional<html::NodeRef> body = first_element(document, "body");
    if (!body) return std::nullopt;
    const std::vector<css::ElementInfo> ancestors{std::move(html_info)};
    return background_of(resolve(cascade, style::build_element_info(*body, false), *body, html_style, ancestors));
}

}  // namespace qm::story
