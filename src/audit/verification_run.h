#pragma once
// The accessibility verification of one HTML/CSS artifact pair: the seed findings with the
// manual-evidence, focus and contrast rules and the pre-render diagnostics, the claim
// readiness, the correlation, the gate and the registry coverage of what is reported.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "audit/html_seed_rules.h"
#include "audit/manual_evidence_rules.h"
#include "audit/pre_render_diagnostics.h"
#include "audit/verification_gate.h"
#include "audit_contract/coverage.h"
#include "audit_contract/verifier_inputs.h"

namespace qm::audit {

struct VerificationRequest {
    const HtmlSeedResult* seed = nullptr;
    std::string_view css_text;  // the CSS the focus rule scans, as audited
    GateMode mode = GateMode::Error;
    std::optional<std::string> render_preview_png_path;
    std::vector<PreRenderDiagnostic> pre_render_diagnostics;
    ManualEvidenceFlags manual_evidence;
    const audit_contract::DiagnosticSignals* diagnostic_signals = nullptr;
    const audit_contract::PaginationTraceSummary* pagination_trace_summary = nullptr;
};

// Reported findings by their exact verdict text; other verdicts count nowhere.
struct VerdictCounts {
    std::uint32_t pass = 0;
    std::uint32_t fail = 0;
    std::uint32_t warn = 0;
    std::uint32_t manual_needed = 0;
    std::uint32_t not_applicable = 0;
};

struct VerificationOutcome {
    CorrelatedFindings correlated;  // .findings are the reported findings
    ClaimReadiness readiness;
    VerificationGate gate;
    VerdictCounts counts;
    audit_contract::Wcag20aaCoverageSummary wcag20aa;
    audit_contract::Section508HtmlCoverageSummary section508;
};

[[nodiscard]] VerificationOutcome run_accessibility_verification(const VerificationRequest& request);

}  // namespace qm::audit
