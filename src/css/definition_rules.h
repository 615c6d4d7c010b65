#pragma once
// The at-rules that define names for later use instead of styling elements: @counter-style
// (a counter style that list markers and counters can name) and @property (a registered custom
// property with its syntax, inheritance and initial value). A later definition of a name
// replaces an earlier one.

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "css/declarations.h"
#include "css/event_sink.h"
#include "css/value_types.h"

namespace qm::css {

// A counter style has the shape of an anonymous symbols() style; a rule starts from the
// initial values of initial_counter_style().
using CounterStyle = AnonymousListStyleSymbols;
// Keyed by the name as written (letter case kept).
using CounterStyleMap = std::unordered_map<std::string, CounterStyle>;

struct PropertyRegistration {
    std::string syntax;  // the "syntax" descriptor as written (quotes included); empty when absent
    std::optional<std::string> initial_value;
    bool inherits = false;
    friend bool operator==(const PropertyRegistration&, const PropertyRegistration&) = default;
};
// Keyed by the ASCII-lower-cased name with its leading "--".
using PropertyRegistrationMap = std::unordered_map<std::string, PropertyRegistration>;

// Symbolic, no symbols, suffix ". ", negative "-", pad symbol "0", first fixed value 1.
[[nodiscard]] CounterStyle initial_counter_style();

// Inserts or replaces the style the rule defines; an unreadable name, an unknown or malformed
// system, or missing symbols leave the map as it was.
void compile_counter_style(std::string_view prelude, const std::vector<Declaration>& declarations,
                           CounterStyleMap& counter_styles);

// Registers the custom property the prelude names; counts "css.property.rules",
// "css.property.rules_registered" and "css.property.initial_values" to the sink when there is one.
void compile_property_rule(std::string_view prelude, const std::vector<Declaration>& declarations,
                           PropertyRegistrationMap& registrations, CssEventSink* sink);

}  // namespace qm::css
