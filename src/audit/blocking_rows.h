#pragma once
// The flat rows of the issues a reader has to act on: failing, warning and manual-needed
// findings and every finding of a rule that failed the gate, worst first, one per location.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "audit/audit_finding.h"

namespace qm::audit {

struct A11yFindingRow {
    std::string rule_id;
    std::string verdict;
    std::string severity;
    std::string message;
    std::string stage;
    std::string source;
    bool gate_failed = false;
    std::optional<std::string> selector;
    std::optional<std::string> dom_path;
    std::optional<std::uint32_t> page;
    std::optional<std::string> component;
    std::optional<std::string> role;
    std::optional<std::string> tag;
    std::optional<std::string> id;
    std::optional<std::string> classes;
    std::optional<std::string> owner_label;
    std::optional<std::string> owner_source;
    std::vector<std::string> suspect_cause_codes;  // empty: no key
    std::optional<std::string> failure_kind;
    std::optional<std::string> observed_value;
    std::optional<std::string> expected_value;
    std::optional<std::string_view> remediation_hint;
};

[[nodiscard]] std::vector<A11yFindingRow> build_a11y_finding_rows(std::span<const AuditFinding> findings,
                                                                  std::span<const std::string> failed_rule_ids);

// An unsigned 32-bit decimal: an optional '+', digits only, at most 4294967295.
[[nodiscard]] std::optional<std::uint32_t> parse_page_number(std::string_view text);
// The comma-separated pieces, trimmed, empty ones dropped, repeats kept.
[[nodiscard]] std::vector<std::string> split_comma_list(std::string_view text);

}  // namespace qm::audit
