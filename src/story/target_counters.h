#pragma once
// target-counter() with a named counter (CSS Generated Content for Paged Media 3, section 2.4):
// the value of the innermost counter of that name at the target element, as counter() would
// show it there. The story build records the counters that the stylesheet's target-counter()
// calls name at every element id it meets; a reference reads the record of the same build when
// its target came before it, else the record of the earlier layout pass (forward references).

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace qm::story {

struct StoryBuildContext;

// Element id (as written) to the values of the named counters at that element, one per name.
using CounterValuesById = std::unordered_map<std::string, std::vector<std::int32_t>>;

struct CounterTargets {
    // The counter names target-counter() asks for, without "page" and without repeats.
    std::vector<std::string> names;
    // What this build has recorded so far; the first element of an id wins.
    CounterValuesById recorded;
    // What the previous pass recorded; null in the first pass.
    std::shared_ptr<const CounterValuesById> earlier;
};

// Every element id records a value per name, so a stylesheet naming more counters than this is
// hostile: the names past it read 0.
constexpr std::size_t kMaxTargetCounterNames = 64;

struct TargetCounterNames {
    std::vector<std::string> names;
    // target-counter() calls whose name was left out past kMaxTargetCounterNames.
    std::size_t dropped = 0;
};

// The counter names of the target-counter() calls in a stylesheet text, in order of first
// appearance; "page" (any letter case) is left out, since the page a target lands on answers it.
[[nodiscard]] TargetCounterNames target_counter_names(std::string_view css);

// Records the values of the wanted counters at the element of `id`, after the element's own
// counter changes.
void record_counter_targets(std::string_view id, StoryBuildContext& context);

// The value of counter `name` at the element of `id`; 0 when neither record knows the id.
[[nodiscard]] std::int32_t target_counter_value(std::string_view id, std::string_view name,
                                                const StoryBuildContext& context);

}  // namespace qm::story
