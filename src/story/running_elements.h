#pragma once
// Content taken out of the flow for the page templates: an element with position: running(name)
// becomes one marker item that holds its content, and string-set publishes named strings on the
// element's first item.

#include "html/dom.h"
#include "story/story_items.h"
#include "style/computed_style.h"

namespace qm::story {

// Applied after the element's items and wrappers are complete. A running element without items
// produces nothing (its named strings are dropped).
[[nodiscard]] StoryItems apply_named_strings_and_running(const html::NodeRef& element,
                                                         const style::ComputedStyle& style, StoryItems items);

}  // namespace qm::story
