#pragma once
// Custom properties registered with @property: their initial values and inheritance when an
// element's style is seeded, the syntax check of the values an element declares, and the merge
// of an element's declared custom properties into its computed maps.

#include <string_view>
#include <unordered_set>
#include <string>

#include "css/definition_rules.h"
#include "style/computed_style.h"
#include "style/specified_style.h"

namespace qm::style {

enum class SyntaxAnswer : std::uint8_t { Accepted, Rejected, NotTested };

// Tests the value against the alternatives of a lower-cased syntax ("<length> | <color>", the
// multipliers # and + ignored). Only <color>, <length>, <number>, <integer>, <percentage> and
// <length-percentage> are tested; a syntax without any of them does not test the value.
[[nodiscard]] SyntaxAnswer syntax_accepts_value(std::string_view syntax, std::string_view value);

// The registered names among the block's declared custom properties whose value its
// registration's syntax rejects. CSS-wide keywords, values holding var() and the syntax "*"
// are never rejected.
[[nodiscard]] std::unordered_set<std::string> validate_registered_custom_properties(
    const SpecifiedStyle& block, const css::PropertyRegistrationMap& registrations);

// Files the block's custom properties into the computed maps, each replacing whatever its name
// held, skipping rejected names; a rejected name then takes its registered initial value, or is
// removed.
void merge_custom_properties(const SpecifiedStyle& block, ComputedStyle& style,
                             const std::unordered_set<std::string>& rejected,
                             const css::PropertyRegistrationMap& registrations);

// Seeding: a registration that does not inherit removes the name; then every registration
// whose name is absent stores its initial value when it has one.
void apply_registered_property_defaults(const css::PropertyRegistrationMap& registrations, ComputedStyle& style);

}  // namespace qm::style
