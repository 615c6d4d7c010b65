#pragma once
// The flat rows of the issues a reader has to act on: failing, warning and manual-needed
// findings and every finding of a rule that failed the gate, worst first, one per location.

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "audit/audit_finding.h"
#include "audit_contract/evidence_facts.h"

namespace qm::audit {

struct A11yFindingRow {
    const AuditFinding* finding = nullptr;
    bool gate_failed = false;
    std::optional<std::string> selector;
    std::vector<audit_contract::LocationFact> location_facts;
    std::optional<std::vector<std::string>> suspect_cause_codes;
    std::optional<std::string> failure_kind;
    std::optional<std::string> observed_value;
    std::optional<std::string> expected_value;
    std::optional<std::string_view> remediation_hint;
};

// Rows point into `findings`, which must outlive them.
[[nodiscard]] std::vector<A11yFindingRow> build_a11y_finding_rows(std::span<const AuditFinding> findings,
                                                                  std::span<const std::string> failed_rule_ids);

}  // namespace qm::audit
