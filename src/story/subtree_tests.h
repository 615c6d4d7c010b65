#pragma once
// What an element's children are, asked before the element is built: plain text in the element's
// own text style (so one paragraph can hold all of it), or inline content only (so the items can
// be coerced into one inline formatting context). Child styles are resolved for the test and
// dropped; no build state changes. The ancestor list must end with the element's own record.

#include "html/dom.h"
#include "story/build_env.h"
#include "style/computed_style.h"

namespace qm::story {

// Text, hidden children and inline children that add no box, no generated content and no other
// text style, recursively; replaced and embedded elements and data-qm-a11y-only children fail.
// Remembered per element for the rest of the build. The children's styles it resolves go into
// `kept` when given.
[[nodiscard]] bool children_are_plain_text(BuildEnv& env, const html::NodeRef& element, const style::ComputedStyle& style,
                                           ChildStyles* kept = nullptr);

// An element that holds text within a line: b, a, span and the like.
[[nodiscard]] bool is_phrasing_tag(std::string_view tag);

// The subtree is text in phrasing elements (b, a, span, ..., images and line breaks among them)
// and holds more than white space: one paragraph's content, nothing that reads as a block.
[[nodiscard]] bool is_phrasing_text(const html::NodeRef& root);

// An element child is among the node's children.
[[nodiscard]] bool has_element_children(const html::NodeRef& node);
// The element has a ::before or ::after box. The ancestor list ends with the element's parent's
// record.
[[nodiscard]] bool has_generated_content(BuildEnv& env, const css::ElementInfo& info, const style::ComputedStyle& style);

// The text node that holds the element's first letter: the first text that is not only white
// space, reached through inline and display: contents children that generate no ::before box,
// past hidden children and floated or positioned ones; null when a block, an inline-block, a
// replaced element or a line break starts the line first. Reads and fills `kept` as
// children_are_plain_text does.
[[nodiscard]] const html::Node* first_letter_text(BuildEnv& env, const html::NodeRef& element,
                                                  const style::ComputedStyle& style, ChildStyles* kept = nullptr);

// Text that is not only white space, br, inline-level elements and the content of display:
// contents children; hr and embedded media elements, and block-level children, fail. Reads and
// fills `kept` as children_are_plain_text does.
[[nodiscard]] bool children_are_inline_content(BuildEnv& env, const html::NodeRef& element,
                                               const style::ComputedStyle& style, ChildStyles* kept = nullptr);

}  // namespace qm::story
