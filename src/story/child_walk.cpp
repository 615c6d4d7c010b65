#include "story/child_walk.h"

#include <algorithm>

#include "base/keyword_text.h"
#include "base/stop_request.h"
#include "base/utf8.h"
#include "story/anonymous_cell_row.h"
#include "story/dom_text.h"
#include "story/element_dispatch.h"
#include "story/style_queries.h"
#include "story/subtree_tests.h"
#include "story/text_filters.h"
#include "story/text_runs.h"

namespace qm::story {
namespace {

bool contains_white_space(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        const DecodedCodePoint cp = decode_utf8_lossy_at(text, i);
        if (is_unicode_white_space(cp.code_point)) return true;
        i += cp.length;
    }
    return false;
}

// A sibling that counts for trimming: text that is not only white space, or an element other
// than style and script.
bool is_meaningful(const html::NodeRef& node) {
    if (node->is_text()) return !trim_white_space(node->text()).empty();
    return node->is_element() && node->local_name() != "style" && node->local_name() != "script";
}

bool inline_content_flag(BuildEnv& env, const html::NodeRef& element, const std::vector<html::NodeRef>& children,
                         const style::ComputedStyle& style) {
    if (is_flex_or_grid(style.display)) return false;
    if (style.display != DisplayKind::Inline) {
        const bool text_with_white_space = std::any_of(children.begin(), children.end(), [](const html::NodeRef& c) {
            return c->is_text() && contains_white_space(c->text());
        });
        if (!text_with_white_space) return false;
    }
    return children_are_inline_content(env, element, style);
}

}  // namespace

StoryItems collect_child_items(const html::NodeRef& element, const style::ComputedStyle& style, BuildEnv& env,
                               StoryBuildContext& context) {
    const std::vector<html::NodeRef> children = html::Node::children(element);
    const bool blank_text = std::all_of(children.begin(), children.end(), [](const html::NodeRef& c) {
        return !c->is_text() || trim_white_space(c->text()).empty();
    });
    const bool has_elements =
        std::any_of(children.begin(), children.end(), [](const html::NodeRef& c) { return c->is_element(); });
    if (blank_text && has_elements)
        if (std::optional<StoryItems> row = try_anonymous_cell_row(element, style, env, context)) return std::move(*row);
    const bool inline_content = inline_content_flag(env, element, children, style);
    // Text trims at an edge when no meaningful sibling stands between it and that edge.
    std::size_t first_meaningful = children.size();
    std::size_t last_meaningful = 0;
    for (std::size_t i = 0; i < children.size(); ++i) {
        if (!is_meaningful(children[i])) continue;
        if (first_meaningful == children.size()) first_meaningful = i;
        last_meaningful = i;
    }
    const bool trims = style.display != DisplayKind::Inline;
    StoryItems items;
    // A stop request ends the story where it is; the caller reports it.
    for (std::size_t i = 0; i < children.size() && !stop_requested(); ++i) {
        const html::NodeRef& child = children[i];
        StoryItems child_items;
        if (inline_content && child->is_text()) {
            const bool trim_start = trims && first_meaningful >= i;
            const bool trim_end = trims && last_meaningful <= i;
            child_items = build_text_node_items(child->text(), style, trim_start, trim_end, env, true);
        } else {
            child_items = html_element_to_story(child, style, env, context);
        }
        for (StoryItem& item : child_items) items.push_back(std::move(item));
    }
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
