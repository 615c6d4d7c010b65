#include "audit/verification_gate.h"

#include <algorithm>

#include "audit_contract/audit_registry.h"
#include "base/keyword_text.h"
#include "base/numeric.h"

namespace qm::audit {

Result<GateMode, std::string> parse_gate_mode(std::string_view mode) {
    const std::string word = ascii_lowercase(trim_white_space(mode));
    if (word.empty() || word == "error") return GateMode::Error;
    if (word == "warn") return GateMode::Warn;
    if (word == "off") return GateMode::Off;
    return make_err("invalid mode " + std::string(mode) + " (expected off|warn|error)");
}

Result<Unit, std::string> check_gate_profile(std::string_view profile) {
    const std::vector<std::string> names = audit_contract::audit_profile_names();
    const std::string lowered = ascii_lowercase(profile);
    if (profile.empty() || std::find(names.begin(), names.end(), lowered) != names.end()) return Unit{};
    std::string expected;
    for (const std::string& name : names) {
        if (!expected.empty()) expected += '|';
        expected += name;
    }
    return make_err("invalid profile " + std::string(profile) + " (expected " + expected +
                    ", or empty for the default levels)");
}

std::string_view gate_mode_text(GateMode mode) noexcept {
    switch (mode) {
    case GateMode::Off: return "off";
    case GateMode::Warn: return "warn";
    case GateMode::Error: break;
    }
    return "error";
}

ClaimReadiness evaluate_claim_readiness(std::vector<AuditFinding>& working, std::uint32_t coverage_gap_count) {
    ClaimReadiness readiness;
    std::size_t failures = 0;
    for (const AuditFinding& finding : working) failures += finding.verdict == "fail" ? 1 : 0;
    readiness.machine_blocker_count = saturating_u32(failures);
    readiness.coverage_gap_count = coverage_gap_count;
    std::string_view verdict = "warn";
    std::string_view severity = "medium";
    if (readiness.machine_blocker_count > 0) {
        readiness.status = "blocked_machine_failures";
        severity = "high";
    } else if (coverage_gap_count > 0) {
        readiness.status = "blocked_coverage_gaps";
    } else {
        readiness.status = "manual_evidence_required";
        verdict = "manual_needed";
    }
    AuditEvidence item{{{"status", readiness.status},
                        {"machine_blocker_count", count_text(readiness.machine_blocker_count)},
                        {"coverage_gap_count", count_text(readiness.coverage_gap_count)}},
                       std::nullopt};
    working.push_back(AuditFinding{"qm.a11y.claim.wcag20aa_level_readiness", "applicable", "hybrid",
                                   std::string(verdict), std::string(severity), "high", "adapter", "adapter",
                                   "WCAG 2.0 AA conformance-level claim scaffold status: " + readiness.status + ".",
                                   {std::move(item)}});
    return readiness;
}

VerificationGate evaluate_verification_gate(std::span<const AuditFinding> reported, GateMode mode,
                                            std::string_view profile, const audit_contract::DiagnosticSignals* signals,
                                            const audit_contract::PaginationTraceSummary* summary) {
    VerificationGate gate;
    gate.mode = std::string(gate_mode_text(mode));
    for (const AuditFinding& finding : reported) {
        if (finding.verdict != "fail" && finding.verdict != "warn") continue;
        if (mode == GateMode::Off) continue;
        const std::string level = audit_contract::a11y_rule_gate_level(profile, finding.rule_id);
        if (level == "off") continue;
        if (mode == GateMode::Error && finding.verdict == "fail" && level == "error") {
            gate.failed_rule_ids.push_back(finding.rule_id);
            gate.error_count = saturating_add(gate.error_count, 1u);
        } else {
            gate.warn_count = saturating_add(gate.warn_count, 1u);
        }
    }
    if (signals != nullptr)
        gate.error_count = saturating_add(
            gate.error_count,
            audit_contract::append_guard_ids(*signals, summary, audit_contract::kA11yGuardIds, gate.failed_rule_ids));
    gate.reason_codes = audit_contract::gate_reason_codes(signals, summary);
    gate.ok = gate.error_count == 0;
    return gate;
}

}  // namespace qm::audit
