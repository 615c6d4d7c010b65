#pragma once
// The at-rules that define names for later use instead of styling elements: @counter-style
// (a counter style that list markers and counters can name) and @property (a registered custom
// property with its syntax, inheritance and initial value). A later definition of a name
// replaces an earlier one.

#include <cstdint>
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

// Which descriptors a rule wrote: those an extending rule lays over the extended style.
enum CounterDescriptorBit : std::uint8_t {
    kCounterPrefixGiven = 1,
    kCounterSuffixGiven = 2,
    kCounterNegativeGiven = 4,
    kCounterPadGiven = 8,
    kCounterRangeGiven = 16,
};

// One @counter-style rule as written, before its "extends" and "fallback" names are looked up
// among the other rules.
struct CounterStyleRule {
    CounterStyle style;
    std::string extends;  // the extended style's name; empty unless the system is extends
    std::optional<std::string> fallback;
    std::uint8_t given = 0;  // CounterDescriptorBit
};
using CounterStyleRuleMap = std::unordered_map<std::string, CounterStyleRule>;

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

// Inserts or replaces the rule; an unreadable or reserved name, an unknown or malformed system, or
// symbols missing for the system (or given to an extending one) leave the map as it was.
void compile_counter_style(std::string_view prelude, const std::vector<Declaration>& declarations,
                           CounterStyleRuleMap& counter_styles);

// Registers the custom property the prelude names; counts "css.property.rules",
// "css.property.rules_registered" and "css.property.initial_values" to the sink when there is one.
void compile_property_rule(std::string_view prelude, const std::vector<Declaration>& declarations,
                           PropertyRegistrationMap& registrations, CssEventSink* sink);

}  // namespace qm::css
