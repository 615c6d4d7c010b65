#pragma once
// Reading text and attributes out of the DOM for the builders: the raw text of a subtree (a br
// stands as U+2028, style and script are skipped), an attribute looked up ASCII-case-
// insensitively, and the first strong direction of a text and of an element for dir="auto".

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "html/dom.h"

namespace qm::story {

// Appends the text of the subtree to `out`: text nodes verbatim, U+2028 for a br element (its
// children not visited), nothing for style and script subtrees (names compared with ASCII case
// folded, in any namespace), nothing for comments, doctypes and the document node.
void collect_text_content(const html::NodeRef& node, std::string& out);

// The node has an element among its children.
[[nodiscard]] bool has_element_child(const html::NodeRef& node);

// A copy of the value of the element's first attribute whose name equals `name` with ASCII
// case folded; nothing for a non-element or an absent attribute.
[[nodiscard]] std::optional<std::string> dom_get_attribute(const html::NodeRef& node, std::string_view name);

enum class StrongDirection : std::uint8_t { LeftToRight = 0, RightToLeft = 1, None = 2 };

// Rules P2 and P3 of the Unicode Bidirectional Algorithm (UAX #9): the direction of the first
// strong character outside isolates; None when a paragraph separator or the end comes first.
[[nodiscard]] StrongDirection first_strong_direction(std::string_view text);

// HTML's auto directionality of an element with dir="auto": the first strong direction of its
// descendant texts in tree order, past the bdi, script, style and textarea elements and the
// elements with a dir attribute of their own, whose text keeps its own direction. A text is read
// paragraph by paragraph: a line feed before its first strong character ends no search.
[[nodiscard]] StrongDirection auto_direction(const html::Node& element);

}  // namespace qm::story
