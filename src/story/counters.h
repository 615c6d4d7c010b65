#pragma once
// CSS counters as the story build evaluates them in document order (CSS Lists 3, section 4):
// counter-reset pushes a new instance, counter-increment adds to the innermost one (creating the
// counter at 0 first) and counter-set replaces it; an element's instances are removed again
// when the element ends, so a following sibling no longer sees them. Values wrap at the 32-bit
// limits and are never clamped.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "story/build_context.h"
#include "style/computed_style.h"

namespace qm::story {

// The innermost value, or 0 when the counter does not exist (nothing is created).
[[nodiscard]] std::int32_t lookup_counter_value(std::string_view name, const StoryBuildContext& context);
// Replaces the innermost value, or creates the counter with that one value.
void set_counter_value(std::string_view name, StoryBuildContext& context, std::int32_t value);
// Adds `amount` to the innermost value (wrapping), creating the counter at 0 first.
void increment_counter(std::string_view name, StoryBuildContext& context, std::int32_t amount);

// Applies `resets` (the element's counter-reset, or a copy with computed start values), then
// the style's counter-increment entries, then its counter-set entries, each list in order. A
// reset of a counter that a preceding sibling made sets that instance anew instead of nesting
// in it (CSS Lists 3 §4.4, instantiating a counter). Returns the names whose instances the
// resets created, in reset order.
[[nodiscard]] std::vector<std::string> apply_counter_changes(std::span<const style::CounterEntry> resets,
                                                             const style::ComputedStyle& style,
                                                             StoryBuildContext& context);
// The same with the style's own counter-reset list.
[[nodiscard]] std::vector<std::string> apply_counter_changes(const style::ComputedStyle& style,
                                                             StoryBuildContext& context);

// Removes the innermost instance of each name, last name first; a counter left without
// instances disappears, a name no longer present is skipped.
void pop_counter_scopes(std::span<const std::string> names, StoryBuildContext& context);

// An element's children begin: what their counter-reset makes is kept for their later siblings.
void enter_counter_scope(StoryBuildContext& context);
// The element ends: the instances its children made end with it. Of the instances `names` that
// its own counter-reset made, one inside a counter of the same name that its parent sees ends
// too; any other stays for the element's following siblings, until the parent ends.
void leave_counter_scope(std::span<const std::string> names, StoryBuildContext& context);

}  // namespace qm::story
