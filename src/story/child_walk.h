#pragma once
// The items of an element's children, in document order: element children go to the element
// dispatcher; text children of inline content are built as inline runs here, their white space
// trimmed where it meets the edges of the element's content; table-internal children make
// anonymous tables with their table-internal neighbours.

#include <string>
#include <vector>

#include "html/dom.h"
#include "story/build_context.h"
#include "story/build_env.h"
#include "story/story_items.h"
#include "style/computed_style.h"

namespace qm::story {

// `style` is the element's; the ancestor list ends with the element's own record. A child whose
// style is in `kept` is built with it.
[[nodiscard]] StoryItems collect_child_items(const html::NodeRef& element, const style::ComputedStyle& style,
                                             BuildEnv& env, StoryBuildContext& context, ChildStyles* kept = nullptr);

// The items of an element laid out as a block of its own (a table cell, a caption): its
// ::before box, its children and its ::after box, coerced into one inline formatting context when
// all of them are inline. The ancestor list ends with the element's parent's record.
[[nodiscard]] StoryItems block_content_items(const html::NodeRef& element, const css::ElementInfo& info,
                                             const style::ComputedStyle& style, BuildEnv& env,
                                             StoryBuildContext& context);

// Text holding more than document white space (space, tab, line feed, carriage return, form
// feed): only such text makes a box between table parts.
[[nodiscard]] bool is_visible_text(const html::NodeRef& node);

// The items of a run of sibling nodes that share one anonymous box, text trimmed at the run's
// edges. `style` is the box's parent's; the ancestor list ends with the parent's record.
[[nodiscard]] StoryItems collect_run_items(const std::vector<html::NodeRef>& run, const style::ComputedStyle& style,
                                           BuildEnv& env, StoryBuildContext& context);

// The subtree's text (br as a line break, style and script skipped) in the white-space mode,
// trimmed.
[[nodiscard]] std::string element_text_with_white_space(const html::NodeRef& element, style::WhiteSpace mode);

}  // namespace qm::story
