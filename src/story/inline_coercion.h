#pragma once
// Coercion of an element's items into inline content, so that everything the element holds
// lays out as one inline formatting context: block items become inline items with the caller's
// alignment, an empty strut paragraph opens the first line and each line after a forced break,
// and on request every item sits in a CSS line box.

#include "story/build_env.h"
#include "story/story_items.h"
#include "style/computed_style.h"

namespace qm::story {

// `line_boxes`: the heading and definition-list builders set it; everyone else leaves it clear.
[[nodiscard]] StoryItems coerce_inline_items(StoryItems items, VerticalAlign block_alignment,
                                             const style::ComputedStyle& style, const BuildEnv& env, bool line_boxes);

}  // namespace qm::story
