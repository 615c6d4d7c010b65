#pragma once
// Coercion of an element's items into inline content, so that everything the element holds
// lays out as one inline formatting context: block items become inline items with the caller's
// alignment, an empty strut paragraph opens the first line and each line after a forced break,
// and on request every item sits in a CSS line box. Floats stay blocks: the inline content
// before and after each one is coerced on its own (opened by its own strut, left out when it is
// only white space), so that the block's flow places the float and wraps the lines around it.

#include "story/build_env.h"
#include "story/story_items.h"
#include "style/computed_style.h"

namespace qm::story {

// `line_boxes`: the heading and definition-list builders set it; everyone else leaves it clear.
[[nodiscard]] StoryItems coerce_inline_items(StoryItems items, VerticalAlign block_alignment,
                                             const style::ComputedStyle& style, const BuildEnv& env, bool line_boxes);

// The items of a block container. `inline_only`: everything is coerced as one inline formatting
// context. Otherwise each run of inline content between its blocks is coerced on its own: it
// is an anonymous block box with its own lines (CSS 2.1 §9.2.1.1); without blocks the items
// stay as they are.
[[nodiscard]] StoryItems coerce_block_content(StoryItems items, bool inline_only, VerticalAlign block_alignment,
                                              const style::ComputedStyle& style, const BuildEnv& env, bool line_boxes);

}  // namespace qm::story
