#include "audit/verification_run.h"

#include "audit/focus_contrast_rules.h"
#include "base/numeric.h"

namespace qm::audit {

VerificationOutcome run_accessibility_verification(const VerificationRequest& request) {
    const HtmlSeedResult& seed = *request.seed;
    std::vector<AuditFinding> own;
    evaluate_manual_evidence_seed_rules(seed.profile, seed.signals, request.manual_evidence, own);
    evaluate_focus_visible_seed(request.css_text, seed.signals.link_count, seed.signals.form_control_count, own);
    evaluate_contrast_render_seed(request.render_preview_png_path, own);

    std::vector<AuditFinding> working = seed.findings;
    for (AuditFinding& finding : convert_pre_render_diagnostics(request.pre_render_diagnostics))
        working.push_back(std::move(finding));
    for (AuditFinding& finding : own) working.push_back(std::move(finding));

    VerificationOutcome out;
    const audit_contract::Wcag20aaCoverageSummary working_coverage =
        audit_contract::summarize_wcag20aa_coverage(audit_contract::coverage_pairs_of_findings(working));
    out.readiness = evaluate_claim_readiness(working, working_coverage.implemented_mapped_entry_pending_count +
                                                          working_coverage.unmapped_entry_count);
    out.correlated = correlate_pre_render_diagnostics(std::move(working));
    const std::vector<AuditFinding>& reported = out.correlated.findings;

    for (const AuditFinding& finding : reported) {
        std::uint32_t* count = finding.verdict == "pass"             ? &out.counts.pass
                               : finding.verdict == "fail"           ? &out.counts.fail
                               : finding.verdict == "warn"           ? &out.counts.warn
                               : finding.verdict == "manual_needed"  ? &out.counts.manual_needed
                               : finding.verdict == "not_applicable" ? &out.counts.not_applicable
                                                                     : nullptr;
        if (count != nullptr) *count = saturating_add(*count, 1u);
    }
    out.gate = evaluate_verification_gate(reported, request.mode, seed.profile, request.diagnostic_signals,
                                          request.pagination_trace_summary);
    const std::vector<audit_contract::ResultPair> pairs = audit_contract::coverage_pairs_of_findings(reported);
    out.wcag20aa = audit_contract::summarize_wcag20aa_coverage(pairs);
    out.section508 = audit_contract::summarize_section508_html_coverage(pairs);
    return out;
}

}  // namespace qm::audit
