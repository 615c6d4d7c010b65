#pragma once
// Accessible names of links and form controls as the HTML Accessibility API Mappings and the
// Accessible Name and Description Computation 1.1 give them, for the checks that ask whether an
// element has one. Names from aria-labelledby count by their tokens (whether the ids exist is
// another rule's question).

#include <string>

#include "html/dom.h"

namespace qm::audit {

// The text of an svg element's title child, its name (SVG Accessibility API Mappings), or
// nothing when it has none.
[[nodiscard]] std::string svg_title(const html::NodeRef& svg);

// accname 1.1 §4.3.2 step 2F, name from content: the element's text with the text alternative
// of each image in it (alt, else aria-label, else title; an svg's title child) and the
// aria-label of a labelled descendant in place of its content; subtrees hidden with
// aria-hidden are left out. White space is normalised.
[[nodiscard]] std::string name_from_content(const html::NodeRef& element);

// Whether an element is named by its own attributes: aria-labelledby, aria-label, or title (the
// tooltip attribute, accname step 2I); an input of type submit or reset by its value or its
// default label, of type button by its value, of type image by its alt (HTML-AAM §4.1).
[[nodiscard]] bool named_by_attributes(const html::NodeRef& element);

}  // namespace qm::audit
