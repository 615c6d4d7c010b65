#pragma once
// The @container and @scope conditions around a compiled rule, tested per element after its
// selector matched. Container conditions read the container fields of the ancestors' element
// records (set_container_fields); a condition that cannot be decided counts as not holding.

#include <optional>
#include <span>

#include "css/contexts.h"
#include "css/element_info.h"

namespace qm::style {

enum class Tristate : std::uint8_t { False = 0, True = 1, Undecided = 2 };

// Every entry must hold. An entry is decided by its query container: the nearest ancestor
// (among those that carry its name, when it names one) whose container type provides the
// features its condition tests; an undecided result there does not hold. Ancestors are
// outermost first. A non-empty list never holds without ancestors.
[[nodiscard]] bool container_conditions_match(std::span<const css::ContainerContext> conditions,
                                              std::span<const css::ElementInfo> ancestors);

[[nodiscard]] Tristate eval_container_condition(const css::ContainerCondition& condition,
                                                const css::ElementInfo& container);

// The feature's value on a query container, or nothing when its container type or stored sizes
// do not provide it.
[[nodiscard]] std::optional<css::ContainerValue> container_feature_value(css::ContainerFeatureName feature,
                                                                         const css::ElementInfo& container);

// x op y for two values of the same kind; lengths and numbers compare as single-precision floats
// with equality within 0.0001, keywords only for equality (ASCII-case-insensitive).
[[nodiscard]] bool compare_container_values(css::ComparisonOp op, const css::ContainerValue& x,
                                            const css::ContainerValue& y);

// Every entry must hold: the nearest candidate root (the element, then its ancestors outward)
// that matches a root selector and has no element matching a limit selector between it and the
// element (the element included, unless it is the root itself).
[[nodiscard]] bool scope_conditions_match(std::span<const css::ScopeContext> scopes, const css::ElementInfo& element,
                                          std::span<const css::ElementInfo> ancestors);

}  // namespace qm::style
