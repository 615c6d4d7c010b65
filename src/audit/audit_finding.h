#pragma once
// The finding every accessibility rule produces (the audit contract's record) and the helpers
// that write its evidence values.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "audit_contract/findings.h"

namespace qm::audit {

using AuditEvidence = audit_contract::AuditEvidence;
using AuditFinding = audit_contract::AuditFinding;
using EvidenceValues = std::vector<std::pair<std::string, std::string>>;

// Evidence values are texts: counts in unsigned decimal, flags "true"/"false".
[[nodiscard]] std::string count_text(std::size_t count);
[[nodiscard]] inline std::string flag_text(bool flag) { return flag ? "true" : "false"; }
// A float with exactly `decimals` digits after the point, correctly rounded (ties to even).
[[nodiscard]] std::string fixed_decimal_text(double value, int decimals);
// The shortest decimal text that reads back as the same double ("0.8").
[[nodiscard]] std::string shortest_decimal_text(double value);

// The first value of the key over the evidence items (in order, pairs in order) that is not
// blank, unchanged.
[[nodiscard]] std::optional<std::string> first_evidence_value(const AuditFinding& finding, std::string_view key);

}  // namespace qm::audit
