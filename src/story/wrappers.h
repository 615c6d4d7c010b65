#pragma once
// The wrappers an element's items get for float, clear and position: one block item whose
// flowable is a FloatFlowable, ClearFlowable, RelativePositionedFlowable or
// AbsolutePositionedFlowable around the items' one flowable (an anonymous container when there
// are several). An empty list stays empty.

#include "story/story_items.h"
#include "style/computed_style.h"

namespace qm::story {

// float: left or right; any other value returns the items unchanged.
[[nodiscard]] StoryItems wrap_float(StoryItems items, const style::ComputedStyle& style);
// clear: left, right or both; none returns the items unchanged.
[[nodiscard]] StoryItems wrap_clear(StoryItems items, const style::ComputedStyle& style);
// The one item of a box with nothing to show that clears: a spacer of no height, so that what
// follows still moves below the floats.
[[nodiscard]] StoryItems clearing_spacer(const style::ComputedStyle& style);
// `own_bands`: the items of an inline element are drawn in bands of its own box (padding, borders
// or a background), whose padding edges bound the absolutely positioned boxes among them.
[[nodiscard]] StoryItems wrap_relative_positioned(StoryItems items, const style::ComputedStyle& style,
                                                  bool own_bands = false);
// Also for position: fixed. A box anchored at the bottom whose line height lies less than half a
// CSS pixel above the pixel grid gets a pixel variant of its content.
[[nodiscard]] StoryItems wrap_absolute_positioned(StoryItems items, const style::ComputedStyle& style);

}  // namespace qm::story
