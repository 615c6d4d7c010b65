#pragma once
// How an image element shows in the structure tree: a Figure with its text alternative, or an
// artifact when the author marked it decorative (HTML-AAM: img with an empty alt, role none or
// presentation, aria-hidden true; ISO 14289-1 7.3 keeps such images out of the structure).

#include <optional>
#include <string>
#include <string_view>

#include "html/dom.h"

namespace qm::story {

// The author took the element's own semantics away: role none or presentation (WAI-ARIA).
[[nodiscard]] bool has_presentational_role(const html::NodeRef& node);

// The author hid the element and its content from assistive technology: aria-hidden true (WAI-ARIA).
[[nodiscard]] bool is_aria_hidden(const html::NodeRef& node);

// The structure role of an img or inline svg element: "Artifact" when decorative, else "Figure".
[[nodiscard]] std::string_view image_structure_role(const html::NodeRef& node);

// An img's text alternative: its alt, else aria-label, else title; a blank one counts as none.
[[nodiscard]] std::optional<std::string> image_alternative_text(const html::NodeRef& node);

// An inline svg's: aria-label, else the text of its first title child (SVG-AAM), else the title
// attribute; a blank one counts as none.
[[nodiscard]] std::optional<std::string> inline_svg_alternative_text(const html::NodeRef& node);

}  // namespace qm::story
