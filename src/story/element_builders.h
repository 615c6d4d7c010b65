#pragma once
// The builders the element dispatcher chooses by tag and display. Each receives the element as
// the dispatcher prepared it (identity, computed style, the items of its ::before and ::after
// content) and returns the element's items; none fails. The ancestor list ends with the
// element's own record while a builder runs.

#include <memory>
#include <optional>
#include <string_view>

#include "css/element_info.h"
#include "html/dom.h"
#include "layout/paragraph_flowable.h"
#include "story/build_context.h"
#include "story/build_env.h"
#include "story/generated_content.h"
#include "story/story_items.h"
#include "style/computed_style.h"

namespace qm::story {

struct ElementBuild {
    // Styles the element against its parent, or takes `resolved` when that style was resolved
    // already; the record lives on the heap (the dispatcher recurses once per level of nesting).
    ElementBuild(html::NodeRef element, css::ElementInfo identity, const style::ComputedStyle& parent_style,
                 BuildEnv& env, std::unique_ptr<style::ComputedStyle> resolved = nullptr)
        : node(std::move(element)),
          info(std::move(identity)),
          style(resolved ? std::move(*resolved) : env.resolve_style(info, node, parent_style)),
          parent(&parent_style) {}

    html::NodeRef node;
    css::ElementInfo info;
    style::ComputedStyle style;
    const style::ComputedStyle* parent = nullptr;
    // The items of the ::before box and the ::after box built ahead; builders take them, the
    // ::after items through settle_after_box once the children are built.
    StoryItems before;
    AfterBoxAhead after;
    // Either list was not empty.
    bool has_generated = false;
    // The build context as the ::before box found it, for builders that fold its text into the
    // element's own; null without a ::before box.
    std::unique_ptr<StoryBuildContext> context_before;
    // The parent is a grid container, or the word spacing differs from the parent's: the column
    // boxes of the container do not scan for replaced content.
    bool parent_difference = false;
};

// p and h1 to h6.
[[nodiscard]] bool is_text_block_tag(std::string_view tag);
// "P", or "H1" to "H6" for a heading.
[[nodiscard]] std::string_view text_block_role(std::string_view tag);
// p and h1 to h6: one paragraph of the element's text, or a container of its items.
[[nodiscard]] StoryItems build_text_block(ElementBuild& element, BuildEnv& env, StoryBuildContext& context);
// pre: one never-wrapping paragraph of the whole text with the role "Code".
[[nodiscard]] StoryItems build_preformatted_text(ElementBuild& element, BuildEnv& env, StoryBuildContext& context);
// ol, ul, menu and dir.
[[nodiscard]] bool is_list_element_tag(std::string_view tag);
// A list: its items numbered (start, reversed, value, the "list-item" counter), each with its
// marker in an "LI" box, all in one "L" box; a list outside any li also snaps its height to
// the CSS pixel grid.
[[nodiscard]] StoryItems build_list_element(ElementBuild& list, BuildEnv& env, StoryBuildContext& context);
// An element displayed as a list item outside a list: numbered by the "list-item" counter.
[[nodiscard]] StoryItems build_list_item(ElementBuild& element, BuildEnv& env, StoryBuildContext& context);
// img: an image flowable, alone or in the element's box.
[[nodiscard]] StoryItems build_image_element(ElementBuild& element, BuildEnv& env);
// Grouping and sectioning elements, and block-level elements of other tags: the element's box.
[[nodiscard]] StoryItems build_flow_content_element(ElementBuild& element, BuildEnv& env, StoryBuildContext& context);
// Inline elements of other tags: no box, only the generated and the children's items.
[[nodiscard]] StoryItems build_generic_element(ElementBuild& element, BuildEnv& env, StoryBuildContext& context);
// Inline elements: their content as inline items, the ::after box built once the children are,
// with an inline background or an inline box.
[[nodiscard]] StoryItems build_inline_element_items(ElementBuild& element, BuildEnv& env, StoryBuildContext& context);
// An inline element whose items are drawn in bands of its own box: padding, borders, a background
// colour or shadows, with no outline or background image (those need one box around all of them).
[[nodiscard]] bool draws_inline_bands(const style::ComputedStyle& style);

// The element's text with the texts of its ::before and ::after content around it. The ::after
// box's changes reach `context` here, after the text, instead of when the element ends.
[[nodiscard]] std::string text_with_generated(ElementBuild& element, std::string text, BuildEnv& env,
                                              StoryBuildContext& context);
// One block item: the paragraph in a CSS line box, its baseline rounded when asked.
[[nodiscard]] StoryItems paragraph_line_box_item(layout::ParagraphFlowable paragraph, bool round_baseline);

// The items of the text node that holds a text block's first letter (the target the block set):
// the letter, with the punctuation around it, in the block's ::first-letter style inheriting
// from `style`, floated when that style floats, then the rest of the text in `style`.
[[nodiscard]] StoryItems first_letter_text_items(std::string_view text, const style::ComputedStyle& style,
                                                 bool trim_start, bool trim_end, BuildEnv& env);

// The text of the element's ::before (or ::after) content with its text-transform; its counter
// and quote changes applied to `context`. Empty when there is none.
[[nodiscard]] std::string pseudo_element_text(const ElementBuild& element, css::PseudoElement pseudo, BuildEnv& env,
                                              StoryBuildContext& context);

}  // namespace qm::story
