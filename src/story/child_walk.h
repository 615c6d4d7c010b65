#pragma once
// The items of an element's children, in document order: element children go to the element
// dispatcher; text children of inline content are built as inline runs here, their white space
// trimmed where it meets the edges of the element's content.

#include <string>

#include "html/dom.h"
#include "story/build_context.h"
#include "story/build_env.h"
#include "story/story_items.h"
#include "style/computed_style.h"

namespace qm::story {

// `style` is the element's; the ancestor list ends with the element's own record.
[[nodiscard]] StoryItems collect_child_items(const html::NodeRef& element, const style::ComputedStyle& style,
                                             BuildEnv& env, StoryBuildContext& context);

// The subtree's text (br as a line break, style and script skipped) in the white-space mode,
// trimmed.
[[nodiscard]] std::string element_text_with_white_space(const html::NodeRef& element, style::WhiteSpace mode);

}  // namespace qm::story
