#pragma once
// ::before and ::after boxes into story items. The pseudo-element's content is evaluated against
// the build's counters and quotes; a box that paints nothing of its own dissolves into inline
// pieces (text, images), a decorated one becomes a styled container, and a block-level one a
// block item. Generated images are tagged as artifacts.

#include <memory>

#include "css/element_info.h"
#include "css/selector.h"
#include "story/build_context.h"
#include "story/build_env.h"
#include "story/content_values.h"
#include "story/story_items.h"
#include "style/computed_style.h"

namespace qm::story {

// The items of the element's ::before or ::after box, wrapped for its position; empty when the
// element has no such pseudo-element. The ancestor list does not hold the element.
[[nodiscard]] StoryItems build_pseudo_element_items(const css::ElementInfo& info, const style::ComputedStyle& style,
                                                    css::PseudoElement pseudo, BuildEnv& env,
                                                    StoryBuildContext& context);

// The items of a ::before or ::after box of the given style, wrapped for its position.
[[nodiscard]] StoryItems build_pseudo_box_items(style::ComputedStyle& pseudo_style, const style::ComputedStyle& style,
                                                css::PseudoElement pseudo, BuildEnv& env, StoryBuildContext& context);

// The element's ::after items built ahead of its children, for builders that need them up front:
// against a copy of `context`, with the box's style and that context kept so that the box is
// settled where it stands once the children are built.
struct AfterBoxAhead {
    StoryItems items;
    // Null when the element has no ::after box, or once the box is settled.
    std::unique_ptr<style::ComputedStyle> style;
    // The context the items were built against.
    std::unique_ptr<StoryBuildContext> context;
};
[[nodiscard]] AfterBoxAhead build_after_box_ahead(const css::ElementInfo& info, const style::ComputedStyle& style,
                                                  BuildEnv& env, const StoryBuildContext& context);
// The items of an ::after box built ahead, once the children are built: those built ahead, or
// the box built again against `context` when the children changed its counters or quote depth.
// The box's changes reach `context` and it is settled.
[[nodiscard]] StoryItems settle_after_box(AfterBoxAhead& after, const style::ComputedStyle& style, BuildEnv& env,
                                          StoryBuildContext& context);
// The changes of an ::after box built ahead reach `context` unless it is settled already.
void settle_after_box_changes(AfterBoxAhead& after, StoryBuildContext& context);
// The counter changes of a generated box, then its content evaluated against them, which moves
// the quote depth; nothing when the box is not generated. This is what building the box does to
// `context`.
[[nodiscard]] std::optional<std::vector<ContentItem>> apply_generated_changes(
    const style::ComputedStyle& pseudo_style, StoryBuildContext& context);

// The element's ::after items once its children are built; the ancestor list ends with the
// element.
[[nodiscard]] StoryItems build_after_box_items(const css::ElementInfo& info, const style::ComputedStyle& style,
                                               BuildEnv& env, StoryBuildContext& context);

// The items of one pseudo-element from its computed style. Its counter and quote changes stay in
// `context`, as an element's do for what follows it.
[[nodiscard]] StoryItems build_generated_content(const style::ComputedStyle& pseudo_style, css::PseudoElement pseudo,
                                                 BuildEnv& env, StoryBuildContext& context);

}  // namespace qm::story
