#include "story/child_walk.h"

#include <algorithm>
#include <span>

#include "base/keyword_text.h"
#include "base/stop_request.h"
#include "story/dom_text.h"
#include "story/element_builders.h"
#include "story/element_dispatch.h"
#include "story/generated_content.h"
#include "story/inline_coercion.h"
#include "story/style_queries.h"
#include "story/subtree_tests.h"
#include "story/table_elements.h"
#include "story/text_filters.h"
#include "story/text_runs.h"
#include "story/vertical_align.h"

namespace qm::story {
namespace {

// A sibling that counts for trimming: text that is not only white space, or an element other
// than style and script.
bool is_meaningful(const html::NodeRef& node) {
    if (node->is_text()) return !trim_white_space(node->text()).empty();
    return node->is_element() && node->local_name() != "style" && node->local_name() != "script";
}

void append_items(StoryItems& to, StoryItems items) {
    for (StoryItem& item : items) to.push_back(std::move(item));
}

}  // namespace

StoryItems collect_child_items(const html::NodeRef& element, const style::ComputedStyle& style, BuildEnv& env,
                               StoryBuildContext& context, ChildStyles* kept) {
    const std::span<const html::NodeRef> children = element->child_handles();
    // Text is set in line boxes with the inline elements beside it; where blocks stand among
    // them, each run of inline content forms one anonymous block box (CSS 2.1 §9.2.1.1). In a
    // flex or grid container each run is an item of its own instead.
    const bool text_in_line_boxes = !is_flex_or_grid(style.display);
    // Text trims at an edge when no meaningful sibling stands between it and that edge.
    std::size_t first_meaningful = children.size();
    std::size_t last_meaningful = 0;
    for (std::size_t i = 0; i < children.size(); ++i) {
        if (!is_meaningful(children[i])) continue;
        if (first_meaningful == children.size()) first_meaningful = i;
        last_meaningful = i;
    }
    const bool trims = style.display != DisplayKind::Inline;
    // A box other than an inline one holds its own line boxes: no word runs into or out of them.
    if (trims) {
        env.inline_text_ends_in_word() = false;
        env.inline_text_after_right_to_left() = false;
    }
    StoryItems items;
    // Table-internal boxes standing here, consecutive but for white space and boxes not shown,
    // make one anonymous table (CSS 2.1 §17.2.1); the white space between them makes nothing.
    std::vector<html::NodeRef> table_parts;
    StoryItems held_after_parts;
    auto close_table_parts = [&] {
        if (!table_parts.empty()) append_items(items, anonymous_table_to_story(table_parts, style, env, context));
        table_parts.clear();
        append_items(items, std::move(held_after_parts));
        held_after_parts.clear();
    };
    // A stop request ends the story where it is; the caller reports it.
    for (std::size_t i = 0; i < children.size() && !stop_requested(); ++i) {
        const html::NodeRef& child = children[i];
        StoryItems child_items;
        bool table_part = false;
        if (text_in_line_boxes && child->is_text()) {
            const bool trim_start = trims && first_meaningful >= i;
            const bool trim_end = trims && last_meaningful <= i;
            const std::optional<BuildEnv::FirstLetterTarget>& letter = env.first_letter_target();
            child_items = letter && letter->text == child.get()
                              ? first_letter_text_items(child->text(), style, trim_start, trim_end, env)
                              : build_text_node_items(child->text(), style, trim_start, trim_end, env, true);
        } else {
            std::unique_ptr<style::ComputedStyle> resolved;
            if (kept != nullptr)
                if (auto found = kept->find(child.get()); found != kept->end()) resolved = std::move(found->second);
            child_items = html_element_to_story(child, style, env, context, &table_part, std::move(resolved));
            if (!all_inline(child_items)) env.inline_text_ends_in_word() = false;
        }
        if (table_part) {
            table_parts.push_back(child);
            held_after_parts.clear();
            continue;
        }
        if (!table_parts.empty() && (child_items.empty() || (child->is_text() && !is_visible_text(child)))) {
            append_items(held_after_parts, std::move(child_items));
            continue;
        }
        close_table_parts();
        append_items(items, std::move(child_items));
    }
    close_table_parts();
    if (trims) {
        env.inline_text_ends_in_word() = false;
        env.inline_text_after_right_to_left() = false;
    }
    return items;
}

StoryItems block_content_items(const html::NodeRef& element, const css::ElementInfo& info,
                               const style::ComputedStyle& style, BuildEnv& env, StoryBuildContext& context) {
    StoryItems before = build_pseudo_element_items(info, style, css::PseudoElement::Before, env, context);
    env.ancestors().push_back(info);
    const auto all_inline = [](const StoryItems& items) {
        return std::all_of(items.begin(), items.end(), [](const StoryItem& i) { return i.is_inline(); });
    };
    ChildStyles child_styles;
    const bool inline_children = all_inline(before) && children_are_inline_content(env, element, style, &child_styles);
    StoryItems children = collect_child_items(element, style, env, context, &child_styles);
    StoryItems after = build_after_box_items(info, style, env, context);
    const bool inline_only = inline_children && all_inline(after);
    StoryItems items = concat_generated_items(std::move(children), std::move(before), std::move(after));
    if (inline_only)
        items = coerce_inline_items(std::move(items), resolve_vertical_align(style, canvas::Pt{style.font_size}), style,
                                    env, false);
    env.ancestors().pop_back();
    return items;
}

bool is_visible_text(const html::NodeRef& node) {
    if (!node->is_text()) return false;
    const std::string_view text = node->text();
    return text.find_first_not_of(" \t\n\r\f") != std::string_view::npos;
}

StoryItems collect_run_items(const std::vector<html::NodeRef>& run, const style::ComputedStyle& style, BuildEnv& env,
                             StoryBuildContext& context) {
    StoryItems items;
    for (std::size_t i = 0; i < run.size(); ++i) {
        const html::NodeRef& node = run[i];
        StoryItems node_items = node->is_text()
                                    ? build_text_node_items(node->text(), style, i == 0, i + 1 == run.size(), env, true)
                                    : html_element_to_story(node, style, env, context);
        for (StoryItem& item : node_items) items.push_back(std::move(item));
    }
    return items;
}

std::string element_text_with_white_space(const html::NodeRef& element, style::WhiteSpace mode) {
    std::string text;
    collect_text_content(element, text);
    return process_white_space(text, mode, true);
}

}  // namespace qm::story
