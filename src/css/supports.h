#pragma once
// @supports conditions, evaluated straight from the prelude text.

#include <cstdint>
#include <string_view>

#include "css/condition_text.h"

namespace qm::css {

// The two questions of @supports that only the cascade can answer.
class SupportsTests {
public:
    virtual ~SupportsTests() = default;
    virtual bool supports_declaration(std::string_view property, std::string_view value) const = 0;
    // Defaults to whether the selector parses.
    virtual bool supports_selector(std::string_view selector_text) const;
};

ConditionOutcome evaluate_supports_condition(std::string_view text, std::uint32_t depth, const SupportsTests& tests);

}  // namespace qm::css
