#pragma once
// Gate levels of accessibility rules ("qm.a11y." ids, read from the audit registry) and of
// paged-media-rank audits ("pmr." ids, held in code and agreeing with the registry text), and
// the fixed definitions of the PMR audits. Levels are lower-case texts: "error", "warn", "off".
// Profile names compare after ASCII lower-casing, rule and audit ids exactly.

#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "audit_contract/json_reader.h"

namespace qm::audit_contract {

// Rule id → default level.
using RuleLevels = std::map<std::string, std::string>;
// Lower-cased profile name → (rule id → level).
using ProfileOverrides = std::map<std::string, RuleLevels>;

// The two views read from a registry tree; malformed parts are skipped, never fatal.
[[nodiscard]] RuleLevels read_a11y_rule_levels(const JsonValue& registry);
[[nodiscard]] ProfileOverrides read_a11y_profile_overrides(const JsonValue& registry);

// The rule's level in the embedded registry, else "warn".
[[nodiscard]] std::string a11y_rule_default_gate_level(std::string_view rule_id);
[[nodiscard]] std::optional<std::string> a11y_profile_override(std::string_view profile, std::string_view rule_id);
[[nodiscard]] std::string a11y_rule_gate_level(std::string_view profile, std::string_view rule_id);
// The gate profiles of the embedded registry, lower-cased, in byte order.
[[nodiscard]] std::vector<std::string> audit_profile_names();

[[nodiscard]] std::optional<std::string_view> pmr_profile_override(std::string_view profile, std::string_view audit_id);
// The override, else "warn" for the three warn-level audits and "error" for every other id.
[[nodiscard]] std::string_view pmr_audit_gate_level(std::string_view profile, std::string_view audit_id);

struct PmrAuditDefinition {
    std::string_view id;
    std::string_view category;
    std::string_view klass;  // "class"
    std::string_view verification_mode;
    std::string_view severity;
    std::string_view stage;
    double weight;
    bool scored;
};

// The 13 audits in registry order.
[[nodiscard]] std::span<const PmrAuditDefinition> pmr_audit_definitions() noexcept;
// Exact id match; nothing for any other id.
[[nodiscard]] const PmrAuditDefinition* pmr_audit_definition(std::string_view audit_id) noexcept;

}  // namespace qm::audit_contract
