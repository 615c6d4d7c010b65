#pragma once
// ::before and ::after boxes into story items. The pseudo-element's content is evaluated against
// the build's counters and quotes; a box that paints nothing of its own dissolves into inline
// pieces (text, images), a decorated one becomes a styled container, and a block-level one a
// block item. Generated images are tagged as artifacts.

#include "css/element_info.h"
#include "css/selector.h"
#include "story/build_context.h"
#include "story/build_env.h"
#include "story/story_items.h"
#include "style/computed_style.h"

namespace qm::story {

// The items of the element's ::before or ::after box, wrapped for its position; empty when the
// element has no such pseudo-element. The ancestor list does not hold the element.
[[nodiscard]] StoryItems build_pseudo_element_items(const css::ElementInfo& info, const style::ComputedStyle& style,
                                                    css::PseudoElement pseudo, BuildEnv& env,
                                                    StoryBuildContext& context);

// An element's ::before and ::after items, each built against its own copy of `context` so
// that neither box's counter and quote changes reach the other box or the element's content.
struct GeneratedBoxes {
    StoryItems before;
    StoryItems after;
    // Whether either box moved the quotation depth.
    bool quotes_moved = false;
};
[[nodiscard]] GeneratedBoxes build_generated_boxes_apart(const css::ElementInfo& info, const style::ComputedStyle& style,
                                                         BuildEnv& env, const StoryBuildContext& context);

// The items of one pseudo-element from its computed style. Its counter changes stay in
// `context`.
[[nodiscard]] StoryItems build_generated_content(const style::ComputedStyle& pseudo_style, css::PseudoElement pseudo,
                                                 BuildEnv& env, StoryBuildContext& context);

}  // namespace qm::story
