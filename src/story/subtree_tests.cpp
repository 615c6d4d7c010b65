#include "story/subtree_tests.h"

#include <algorithm>
#include <array>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "base/keyword_text.h"
#include "layout/nested_groups.h"
#include "story/child_walk.h"
#include "story/engine_attributes.h"
#include "story/image_alternatives.h"
#include "story/style_queries.h"
#include "story/text_filters.h"

namespace qm::story {
namespace {

using css::CssLength;
using layout::kOpaqueThreshold;
using style::ComputedStyle;

// Compared in place: lowering a copy of every child's name cost an allocation per child.
bool tag_is_one_of(std::string_view tag, std::initializer_list<std::string_view> names) {
    return std::any_of(names.begin(), names.end(),
                       [tag](std::string_view name) { return ascii_equal_ignore_case(tag, name); });
}

bool same_text(const ComputedStyle& child, const ComputedStyle& parent) {
    return run_text_style(child) == run_text_style(parent) && child.white_space == parent.white_space &&
           child.text_transform == parent.text_transform && child.text_wrap_mode == parent.text_wrap_mode &&
           child.direction == parent.direction && child.vertical_align == parent.vertical_align &&
           child.part_lang == parent.part_lang;  // a part in another language is tagged apart
}

bool adds_no_box(const ComputedStyle& s) {
    return all_zero(s.margin) && all_zero(s.padding) && all_zero(s.border_width) && !s.mask_border.source &&
           !s.background && !s.background_paint.has_value() && s.background_layers.value_or_default().empty() &&
           s.box_shadow.value_or_default().empty() && !s.first_box_shadow.has_value() && !s.paint_filter.has_value() &&
           !s.backdrop_filter.has_value() && !s.clip_path && !s.clip && !s.outline_visible &&
           !(s.opacity < kOpaqueThreshold) &&
           s.transform.value_or_default().empty() && s.position == style::Position::Static &&
           s.float_side == style::FloatSide::None && s.width.is(CssLength::Kind::Auto) &&
           s.height.is(CssLength::Kind::Auto) && !s.content.has_value() && !s.content_text.has_value();
}

// Runs `body` with the element's record pushed on the ancestor list.
template <typename Body>
auto with_ancestor(BuildEnv& env, css::ElementInfo info, Body body) {
    env.ancestors().push_back(std::move(info));
    auto result = body();
    env.ancestors().pop_back();
    return result;
}

// Style records are large: an element with very many children resolves the rest again in its
// child walk rather than hold them all at once.
constexpr std::size_t kKeptChildStylesLimit = 256;

// The child's identity record, read on first use: a child whose style is kept may need none.
const css::ElementInfo& info_of(BuildEnv& env, const html::NodeRef& child, std::optional<css::ElementInfo>& info) {
    if (!info) info.emplace(env.element_info(child));
    return *info;
}

// The child's style against the element's `style`: the one kept in `kept`, or resolved now and
// kept there while there is room; otherwise held by `owned`.
const ComputedStyle& child_style(BuildEnv& env, std::optional<css::ElementInfo>& info, const html::NodeRef& child,
                                 const ComputedStyle& style, ChildStyles* kept, std::unique_ptr<ComputedStyle>& owned) {
    if (kept != nullptr) {
        if (const auto found = kept->find(child.get()); found != kept->end()) return *found->second;
        if (kept->size() < kKeptChildStylesLimit)
            return *kept->emplace(child.get(), env.resolve_element_style_boxed(info_of(env, child, info), child, style))
                        .first->second;
    }
    owned = env.resolve_element_style_boxed(info_of(env, child, info), child, style);
    return *owned;
}

}  // namespace

bool children_are_plain_text(BuildEnv& env, const html::NodeRef& element, const ComputedStyle& style,
                             ChildStyles* kept) {
    auto memo = env.plain_text_memo().find(element.get());
    if (memo != env.plain_text_memo().end()) return memo->second;
    bool plain = true;
    bool has_element_child = false;
    for (const html::NodeRef& child : element->child_handles()) {
        if (!child->is_element()) continue;
        has_element_child = true;
        const std::string_view tag = child->local_name();
        std::optional<css::ElementInfo> info;
        std::unique_ptr<ComputedStyle> owned;
        const ComputedStyle& child_style = story::child_style(env, info, child, style, kept, owned);
        // A child that is not displayed fails too: the single run would be the element's whole
        // text content, the hidden child's text with it. So does one hidden from assistive
        // technology, whose text is drawn apart.
        if (auto flag = child->attribute("data-qm-a11y-only"); flag && attribute_value_is_true(*flag)) plain = false;
        else if (is_aria_hidden(child)) plain = false;
        else if (child_style.display == DisplayKind::None) plain = false;
        else if (ascii_equal_ignore_case(tag, "br")) continue;
        else if (tag_is_one_of(tag, {"hr", "img", "svg", "video", "audio", "embed", "input", "canvas", "iframe", "object"}))
            plain = false;
        else if (child_style.display != DisplayKind::Inline && child_style.display != DisplayKind::Contents) plain = false;
        else if (!same_text(child_style, style) || !adds_no_box(child_style)) plain = false;
        else if (env.pseudo_style_boxed(info_of(env, child, info), child_style, css::PseudoElement::Before) ||
                 env.pseudo_style_boxed(*info, child_style, css::PseudoElement::After))
            plain = false;
        else plain = with_ancestor(env, std::move(*info), [&] { return children_are_plain_text(env, child, child_style); });
        if (!plain) break;
    }
    // An element of text alone is answered again by one pass over its children: the many items
    // of a long list keep no entry.
    if (has_element_child) env.plain_text_memo()[element.get()] = plain;
    return plain;
}

bool is_phrasing_tag(std::string_view tag) {
    return tag_is_one_of(tag, {"a", "abbr", "b", "bdi", "bdo", "big", "cite", "code", "data", "del", "dfn",
                               "em", "font", "i", "ins", "kbd", "label", "mark", "nobr", "q", "s", "samp",
                               "small", "span", "strike", "strong", "sub", "sup", "time", "tt", "u", "var"});
}

bool is_phrasing_text(const html::NodeRef& root) {
    // A walk of our own: nesting deeper than the call stack would hold.
    std::vector<const html::Node*> pending{root.get()};
    bool text = false;
    while (!pending.empty()) {
        const html::Node* node = pending.back();
        pending.pop_back();
        for (const html::NodeRef& child : node->child_handles()) {
            text = text || is_visible_text(child);
            if (!child->is_element()) continue;
            const std::string_view tag = child->local_name();
            // Never shown, or drawn whole: what they hold is not the paragraph's.
            if (tag_is_one_of(tag, {"script", "style", "template", "img", "svg", "math", "picture", "br", "wbr"}))
                continue;
            if (!is_phrasing_tag(tag)) return false;
            pending.push_back(child.get());
        }
    }
    return text;
}

bool has_element_children(const html::NodeRef& node) {
    const std::span<const html::NodeRef> children = node->child_handles();
    return std::any_of(children.begin(), children.end(), [](const html::NodeRef& c) { return c->is_element(); });
}

bool has_generated_content(BuildEnv& env, const css::ElementInfo& info, const ComputedStyle& style) {
    return env.pseudo_style(info, style, css::PseudoElement::Before).has_value() ||
           env.pseudo_style(info, style, css::PseudoElement::After).has_value();
}

namespace {

// Walks the element's children until a visit returns true: `on_text(child, visible)` for a text
// node, `visible` when it holds more than white space; `on_element(child, info, child_style)` for
// an element child, with its style as child_style() gives it.
template <typename OnText, typename OnElement>
void visit_children(BuildEnv& env, const html::NodeRef& element, const ComputedStyle& style, ChildStyles* kept,
                    OnText on_text, OnElement on_element) {
    for (const html::NodeRef& child : element->child_handles()) {
        if (child->is_text()) {
            if (on_text(child, !process_white_space(child->text(), style.white_space, true).empty())) return;
            continue;
        }
        if (!child->is_element()) continue;
        std::optional<css::ElementInfo> info;
        std::unique_ptr<ComputedStyle> owned;
        if (on_element(child, info, story::child_style(env, info, child, style, kept, owned))) return;
    }
}

struct FirstText {
    const html::Node* node = nullptr;
    // Something else starts the line: no later text holds the first letter.
    bool blocked = false;
};

FirstText find_first_text(BuildEnv& env, const html::NodeRef& element, const ComputedStyle& style, ChildStyles* kept) {
    FirstText found;
    visit_children(
        env, element, style, kept,
        [&](const html::NodeRef& child, bool visible) {
            if (visible) found.node = child.get();
            return visible;
        },
        [&](const html::NodeRef& child, std::optional<css::ElementInfo>& info, const ComputedStyle& child_style) {
            if (child_style.display == DisplayKind::None || child_style.float_side != style::FloatSide::None ||
                child_style.position == style::Position::Absolute || child_style.position == style::Position::Fixed)
                return false;
            const bool inline_box =
                child_style.display == DisplayKind::Inline || child_style.display == DisplayKind::Contents;
            if (!inline_box ||
                tag_is_one_of(child->local_name(),
                              {"br", "hr", "img", "svg", "video", "audio", "embed", "input", "canvas", "iframe", "object"}) ||
                env.pseudo_style_boxed(info_of(env, child, info), child_style, css::PseudoElement::Before)) {
                found.blocked = true;
                return true;
            }
            found = with_ancestor(env, std::move(*info), [&] { return find_first_text(env, child, child_style, nullptr); });
            return found.node != nullptr || found.blocked;
        });
    return found;
}

}  // namespace

const html::Node* first_letter_text(BuildEnv& env, const html::NodeRef& element, const ComputedStyle& style,
                                    ChildStyles* kept) {
    return find_first_text(env, element, style, kept).node;
}

bool children_are_inline_content(BuildEnv& env, const html::NodeRef& element, const ComputedStyle& style,
                                 ChildStyles* kept) {
    bool found = false;
    bool inline_only = true;
    visit_children(
        env, element, style, kept,
        [&](const html::NodeRef&, bool visible) {
            found = found || visible;
            return false;
        },
        [&](const html::NodeRef& child, std::optional<css::ElementInfo>& info, const ComputedStyle& child_style) {
            const std::string_view tag = child->local_name();
            if (child_style.display == DisplayKind::None) return false;
            found = true;
            if (ascii_equal_ignore_case(tag, "br")) return false;
            if (child_style.display == DisplayKind::Contents) {
                info_of(env, child, info);
                inline_only = with_ancestor(env, std::move(*info),
                                            [&] { return children_are_inline_content(env, child, child_style); });
            } else {
                inline_only = !tag_is_one_of(tag, {"hr", "video", "audio", "embed", "canvas", "iframe", "object"}) &&
                              is_inline_level(child_style.display);
            }
            return !inline_only;
        });
    return inline_only && found;
}

}  // namespace qm::story
