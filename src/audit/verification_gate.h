#pragma once
// What sits on top of the rule findings: whether a WCAG 2.0 AA claim could be made (the
// readiness finding) and whether the run passes for the caller's gate mode.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "audit/audit_finding.h"
#include "audit_contract/verifier_inputs.h"
#include "base/result.h"

namespace qm::audit {

enum class GateMode : std::uint8_t { Off, Warn, Error };

// Trimmed and ASCII-lowercased: "off", "warn" or "error"; blank means "error". Any other text is
// refused with "invalid mode {mode} (expected off|warn|error)", the mode as given.
[[nodiscard]] Result<GateMode, std::string> parse_gate_mode(std::string_view mode);
[[nodiscard]] std::string_view gate_mode_text(GateMode mode) noexcept;

// A gate profile of the audit registry, compared after ASCII lower-casing as the level lookups
// compare it, or the empty text (the registry's default levels). Any other text is refused with
// "invalid profile {profile} (expected cav|strict|transactional, or empty for the default
// levels)", the profile as given.
[[nodiscard]] Result<Unit, std::string> check_gate_profile(std::string_view profile);

struct ClaimReadiness {
    std::uint32_t machine_blocker_count = 0;
    std::uint32_t coverage_gap_count = 0;
    std::string status;
};

// Decides the status from the working list's failures and the WCAG coverage gap (pending plus
// unmapped entries of that list) and appends the readiness finding to the list.
ClaimReadiness evaluate_claim_readiness(std::vector<AuditFinding>& working, std::uint32_t coverage_gap_count);

struct VerificationGate {
    bool ok = true;
    std::string mode;
    std::uint32_t error_count = 0;
    std::uint32_t warn_count = 0;
    std::vector<std::string> failed_rule_ids;
    std::vector<std::string> reason_codes;
};

// Counts failing and warning findings under the profile's rule levels, then (only with
// diagnostic signals) the guard ids and reason codes they raise.
[[nodiscard]] VerificationGate evaluate_verification_gate(std::span<const AuditFinding> reported, GateMode mode,
                                                          std::string_view profile,
                                                          const audit_contract::DiagnosticSignals* signals,
                                                          const audit_contract::PaginationTraceSummary* summary);

}  // namespace qm::audit
