#include "boundary/reports/accessibility_verification.h"

#include "base/quoted_text.h"

#include <unistd.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "audit/blocking_rows.h"
#include "audit/html_seed_rules.h"
#include "audit/pmr_audits.h"
#include "audit/verification_run.h"
#include "base/numeric.h"
#include "base/private_temp_file.h"
#include "base/regular_file.h"
#include "base/utf8.h"
#include "boundary/reports/audit_contract_ops.h"
#include "boundary/reports/audit_report_parts.h"
#include "boundary/convert.h"
#include "boundary/composite_args.h"
#include "boundary/reports/pmr_report.h"
#include "boundary/python.h"
#include "boundary/result_builders.h"
#include "boundary/reports/verifier_inputs.h"

namespace qm::boundary {
namespace {

using audit::AuditEvidence;
using audit::AuditFinding;

constexpr std::string_view kA11ySchema = "quillmark.a11y.verify.v1";
// The package version, defined by the build from the project version.
constexpr std::string_view kToolVersion = QM_VERSION;

// --- artifacts ------------------------------------------------------------------------------

BResult<std::string> read_text_artifact(const std::string& path, std::string_view failure_prefix) {
    auto bytes = read_regular_file(path);
    if (bytes.is_err()) return make_err(BoundaryError::value_error(std::string(failure_prefix) + bytes.error().text()));
    std::string text(bytes->begin(), bytes->end());
    if (!is_valid_utf8(text))
        return make_err(
            BoundaryError::value_error(std::string(failure_prefix) + quoted_text(path) + ": file is not valid UTF-8"));
    return text;
}

// The two texts in files of our own, removed when the pair goes, whatever the outcome.
struct TemporaryArtifacts {
    PrivateTempFile html;
    PrivateTempFile css;
};

struct TemporaryArtifactNames {
    std::string_view prefix;
    std::string_view html_failure;
    std::string_view css_failure;
};

constexpr TemporaryArtifactNames kA11yTemporaryNames{"quillmark_a11y_verify_",
                                                     "failed to write temp html for verification: ",
                                                     "failed to write temp css for verification: "};
constexpr TemporaryArtifactNames kPmrTemporaryNames{"quillmark_pmr_", "failed to write temp html for PMR verification: ",
                                                    "failed to write temp css for PMR verification: "};

BResult<TemporaryArtifacts> write_temporary_artifacts(const TemporaryArtifactNames& names, std::string_view html,
                                                      std::string_view css) {
    const std::string directory = temporary_directory();
    const std::string prefix = std::string(names.prefix) + std::to_string(::getpid()) + "_";
    auto html_file = PrivateTempFile::create(directory, prefix, ".html", html);
    if (html_file.is_err())
        return make_err(BoundaryError::value_error(std::string(names.html_failure) + html_file.error().text()));
    auto css_file = PrivateTempFile::create(directory, prefix, ".css", css);
    if (css_file.is_err())
        return make_err(BoundaryError::value_error(std::string(names.css_failure) + css_file.error().text()));
    return TemporaryArtifacts{std::move(*html_file), std::move(*css_file)};
}

// --- caller inputs --------------------------------------------------------------------------

struct VerifierInputs {
    std::optional<audit_contract::PaginationTraceSummary> summary;
    std::optional<audit_contract::DiagnosticSignals> signals;
};

// The summary is read before the signals; the first error wins.
BResult<VerifierInputs> read_verifier_inputs(PyObject* args, Py_ssize_t summary_index) {
    std::optional<PyRef> summary = TRY(optional_object_item(args, summary_index));
    std::optional<PyRef> signals = TRY(optional_object_item(args, summary_index + 1));
    VerifierInputs inputs;
    inputs.summary = TRY(parse_pagination_trace_summary(summary ? summary->get() : nullptr));
    inputs.signals = TRY(parse_diagnostic_signals(signals ? signals->get() : nullptr));
    return inputs;
}

bool is_builtin_dict(PyObject* object) {
    auto is_dict = py_isinstance_builtin(object, "dict");
    return is_dict.is_ok() && *is_dict;
}

// Lenient: any missing level, wrong type or Python error reads as false (and is cleared).
bool read_manual_evidence_flag(PyObject* mapping, std::string_view group, std::string_view key) {
    if (mapping == nullptr || !is_builtin_dict(mapping)) return false;
    auto group_value = py_dict_get_str(mapping, group);
    if (group_value.is_err() || !*group_value || !is_builtin_dict((*group_value)->get())) return false;
    auto value = py_dict_get_str((*group_value)->get(), key);
    if (value.is_err() || !*value) return false;
    const int truth = PyObject_IsTrue((*value)->get());
    if (truth < 0) {
        PyErr_Clear();
        return false;
    }
    return truth == 1;
}

audit::ManualEvidenceFlags read_manual_evidence(PyObject* mapping) {
    audit::ManualEvidenceFlags flags;
    for (const audit::ManualEvidenceFlagName& name : audit::manual_evidence_flag_names())
        if (read_manual_evidence_flag(mapping, name.group, name.key)) flags.set(name.group, name.key);
    return flags;
}

// A str value as text; anything else (or a str that is not UTF-8) reads as absent. Only an
// error of the look-up itself fails.
BResult<std::optional<std::string>> read_text_member(PyObject* item, std::string_view key) {
    std::optional<PyRef> value = TRY(py_dict_get_str(item, key));
    if (!value) return std::optional<std::string>();
    auto is_str = py_isinstance_builtin(value->get(), "str");
    if (is_str.is_err() || !*is_str) return std::optional<std::string>();
    auto text = py_str_to_string(value->get());
    return text.is_ok() ? std::optional<std::string>(std::move(*text)) : std::nullopt;
}

BResult<std::vector<audit::PreRenderDiagnostic>> read_pre_render_diagnostics(PyObject* report) {
    std::vector<audit::PreRenderDiagnostic> diagnostics;
    if (report == nullptr || !is_builtin_dict(report)) return diagnostics;
    std::optional<PyRef> list = TRY(py_dict_get_str(report, "diagnostics"));
    if (!list) return diagnostics;
    auto is_list = py_isinstance_builtin(list->get(), "list");
    if (is_list.is_err() || !*is_list) return diagnostics;
    PyListCursor cursor(list->get());
    while (std::optional<PyRef> item = cursor.next()) {
        if (!is_builtin_dict(item->get())) continue;
        audit::PreRenderDiagnostic diagnostic;
        diagnostic.code = TRY(read_text_member(item->get(), "code"));
        diagnostic.severity = TRY(read_text_member(item->get(), "severity"));
        diagnostic.message = TRY(read_text_member(item->get(), "message"));
        diagnostic.path = TRY(read_text_member(item->get(), "path"));
        diagnostics.push_back(std::move(diagnostic));
    }
    return diagnostics;
}

// --- the report -----------------------------------------------------------------------------

BResult<PyRef> evidence_to_dict(const AuditEvidence& evidence) {
    PyRef dict = py_dict_new();
    if (evidence.selector) TRY(py_dict_set_str(dict.get(), "selector", *evidence.selector));
    if (!evidence.values.empty()) {
        PyRef values = py_dict_new();
        for (const auto& [key, value] : evidence.values) TRY(py_dict_set_str(values.get(), key, value));
        TRY(py_dict_set_object(dict.get(), "values", std::move(values)));
    }
    return dict;
}

BResult<PyRef> finding_to_dict(const AuditFinding& finding) {
    PyRef dict = py_dict_new();
    PyObject* d = dict.get();
    TRY(py_dict_set_str(d, "rule_id", finding.rule_id));
    TRY(py_dict_set_str(d, "applicability", finding.applicability));
    TRY(py_dict_set_str(d, "verification_mode", finding.verification_mode));
    TRY(py_dict_set_str(d, "verdict", finding.verdict));
    TRY(py_dict_set_str(d, "severity", finding.severity));
    TRY(py_dict_set_str(d, "confidence", finding.confidence));
    TRY(py_dict_set_str(d, "stage", finding.stage));
    TRY(py_dict_set_str(d, "source", finding.source));
    TRY(py_dict_set_str(d, "message", finding.message));
    if (!finding.evidence.empty()) {
        PyRef evidence = py_list_new();
        for (const AuditEvidence& item : finding.evidence)
            TRY(py_list_append_owned(evidence.get(), TRY(evidence_to_dict(item))));
        TRY(py_dict_set_object(d, "evidence", std::move(evidence)));
    }
    return dict;
}

BResult<PyRef> finding_row_to_dict(const audit::A11yFindingRow& row) {
    const AuditFinding& finding = *row.finding;
    PyRef dict = py_dict_new();
    PyObject* d = dict.get();
    TRY(py_dict_set_str(d, "rule_id", finding.rule_id));
    TRY(py_dict_set_str(d, "verdict", finding.verdict));
    TRY(py_dict_set_str(d, "severity", finding.severity));
    TRY(py_dict_set_str(d, "message", finding.message));
    TRY(py_dict_set_str(d, "stage", finding.stage));
    TRY(py_dict_set_str(d, "source", finding.source));
    TRY(py_dict_set_bool(d, "gate_failed", row.gate_failed));
    if (row.selector) TRY(py_dict_set_str(d, "selector", *row.selector));
    TRY(set_location_facts(d, row.location_facts));
    if (row.suspect_cause_codes) TRY(py_dict_set_str_list(d, "suspect_cause_codes", *row.suspect_cause_codes));
    if (row.failure_kind) TRY(py_dict_set_str(d, "failure_kind", *row.failure_kind));
    if (row.observed_value) TRY(py_dict_set_str(d, "observed_value", *row.observed_value));
    if (row.expected_value) TRY(py_dict_set_str(d, "expected_value", *row.expected_value));
    if (row.remediation_hint) TRY(py_dict_set_str(d, "remediation_hint", *row.remediation_hint));
    return dict;
}

BResult<PyRef> correlation_to_dict(const audit::FindingCorrelation& correlation) {
    PyRef dict = py_dict_new();
    PyObject* d = dict.get();
    TRY(py_dict_set_str(d, "rule_id", correlation.rule_id));
    TRY(py_dict_set_str(d, "canonical_stage", correlation.canonical_stage));
    TRY(py_dict_set_str(d, "canonical_source", correlation.canonical_source));
    TRY(py_dict_set_str(d, "canonical_verdict", correlation.canonical_verdict));
    TRY(py_dict_set_u32(d, "merged_finding_count", correlation.merged_finding_count));
    TRY(py_dict_set_u32(d, "merged_pre_render_count", correlation.merged_pre_render_count));
    TRY(py_dict_set_count_map(d, "merged_stage_counts", correlation.merged_stage_counts));
    TRY(py_dict_set_count_map(d, "merged_source_counts", correlation.merged_source_counts));
    return dict;
}

struct A11yReportInputs {
    const audit::HtmlSeedResult& seed;
    const audit::VerificationOutcome& outcome;
    const AuditedArtifacts& artifacts;
    const audit_contract::PaginationTraceSummary* summary;
    const audit_contract::DiagnosticSignals* signals;
};

BResult<PyRef> observability_dict(const A11yReportInputs& in) {
    const audit::CorrelatedFindings& c = in.outcome.correlated;
    PyRef dict = py_dict_new();
    PyObject* d = dict.get();
    TRY(py_dict_set_u32(d, "original_finding_count", c.original_finding_count));
    TRY(py_dict_set_u32(d, "reported_finding_count", c.reported_finding_count));
    TRY(py_dict_set_u32(d, "dedup_event_count", c.dedup_event_count));
    TRY(py_dict_set_u32(d, "dedup_merged_finding_count", c.dedup_merged_finding_count));
    TRY(py_dict_set_u32(d, "correlated_finding_count", c.correlated_finding_count));
    TRY(py_dict_set_count_map(d, "stage_counts", c.stage_counts));
    TRY(py_dict_set_count_map(d, "source_counts", c.source_counts));
    TRY(py_dict_set_count_map(d, "original_stage_counts", c.original_stage_counts));
    TRY(py_dict_set_count_map(d, "original_source_counts", c.original_source_counts));
    const audit::DomA11ySignals& s = in.seed.signals;
    const audit_contract::DomSignalCounts counts{
        saturating_u32(s.figure_alt_over_budget_count), saturating_u32(s.figure_caption_redundancy_count),
        saturating_u32(s.dl_fragmentation_count), saturating_u32(s.redundant_role_native_count),
        saturating_u32(s.redundant_state_native_count)};
    TRY(py_dict_set_object(d, "signal_counts", TRY(signal_counts_dict(counts, in.summary, in.signals))));
    PyRef index = py_list_new();
    for (const audit::FindingCorrelation& correlation : c.correlations)
        TRY(py_list_append_owned(index.get(), TRY(correlation_to_dict(correlation))));
    TRY(py_dict_set_object(d, "correlation_index", std::move(index)));
    return dict;
}

BResult<PyRef> rule_pack_dict(std::string_view pack_id, std::uint32_t evaluated, std::uint32_t total) {
    PyRef dict = py_dict_new();
    TRY(py_dict_set_str(dict.get(), "pack_id", pack_id));
    TRY(py_dict_set_u32(dict.get(), "evaluated", evaluated));
    TRY(py_dict_set_u32(dict.get(), "total", total));
    return dict;
}

BResult<PyRef> coverage_dict(const A11yReportInputs& in) {
    const std::vector<AuditFinding>& reported = in.outcome.correlated.findings;
    const std::uint32_t evaluated = saturating_u32(reported.size());
    PyRef dict = py_dict_new();
    PyObject* d = dict.get();
    TRY(py_dict_set_u32(d, "evaluated_rule_count", evaluated));
    TRY(py_dict_set_u32(d, "applicable_rule_count", audit_contract::count_applicable_findings(reported)));
    TRY(py_dict_set_u32(d, "machine_rule_count", audit_contract::count_machine_findings(reported)));
    TRY(py_dict_set_u32(d, "manual_rule_count", audit_contract::count_manual_findings(reported)));
    TRY(py_dict_set_u32(d, "manual_needed_count", in.outcome.counts.manual_needed));
    TRY(py_dict_set_u32(d, "not_evaluated_rule_count", 0));
    TRY(py_dict_set_object(d, "wcag20aa", TRY(wcag20aa_coverage_summary(in.outcome.wcag20aa))));
    TRY(py_dict_set_object(d, "section508", TRY(section508_coverage_summary(in.outcome.section508))));
    PyRef packs = py_list_new();
    TRY(py_list_append_owned(packs.get(), TRY(rule_pack_dict("quillmark.a11y.engine_core.v1", evaluated, evaluated))));
    TRY(py_list_append_owned(packs.get(),
                             TRY(rule_pack_dict("wcag20aa.implemented_map.v1",
                                                in.outcome.wcag20aa.implemented_mapped_entry_evaluated_count,
                                                in.outcome.wcag20aa.implemented_mapped_entry_count))));
    TRY(py_list_append_owned(packs.get(),
                             TRY(rule_pack_dict("section508_html.implemented_map.v1",
                                                in.outcome.section508.implemented_mapped_entry_evaluated_count,
                                                in.outcome.section508.implemented_mapped_entry_count))));
    TRY(py_dict_set_object(d, "rule_pack_coverage", std::move(packs)));
    return dict;
}

BResult<PyRef> claim_readiness_dict(const audit::VerificationOutcome& outcome) {
    const audit_contract::Wcag20aaCoverageSummary& wcag = outcome.wcag20aa;
    PyRef dict = py_dict_new();
    PyObject* d = dict.get();
    TRY(py_dict_set_str(d, "target", "wcag20aa"));
    TRY(py_dict_set_str(d, "status", outcome.readiness.status));
    TRY(py_dict_set_bool(d, "claim_ready", false));
    TRY(py_dict_set_bool(d, "manual_review_required", true));
    TRY(py_dict_set_u32(d, "manual_review_debt_count", 0));
    TRY(py_dict_set_u32(d, "machine_blocker_count", outcome.readiness.machine_blocker_count));
    TRY(py_dict_set_u32(d, "coverage_gap_count", outcome.readiness.coverage_gap_count));
    TRY(py_dict_set_u32(d, "implemented_mapped_entry_count", wcag.implemented_mapped_entry_count));
    TRY(py_dict_set_u32(d, "implemented_mapped_entry_evaluated_count", wcag.implemented_mapped_entry_evaluated_count));
    TRY(py_dict_set_u32(d, "implemented_mapped_entry_pending_count", wcag.implemented_mapped_entry_pending_count));
    TRY(py_dict_set_u32(d, "unmapped_entry_count", wcag.unmapped_entry_count));
    std::vector<std::string> notes;
    if (wcag.unmapped_entry_count > 0) notes.emplace_back("WCAG target registry still contains unmapped entries.");
    if (wcag.implemented_mapped_entry_pending_count > 0)
        notes.emplace_back("Implemented mapped WCAG entries remain unevaluated in this report.");
    notes.emplace_back("Manual claim evidence is required for WCAG conformance assertions.");
    TRY(py_dict_set_str_list(d, "notes", std::move(notes)));
    return dict;
}

BResult<PyRef> build_a11y_report(const A11yReportInputs& in) {
    const audit::VerificationOutcome& outcome = in.outcome;
    const audit::VerdictCounts& counts = outcome.counts;
    PyRef report = py_dict_new();
    PyObject* r = report.get();
    TRY(py_dict_set_str(r, "schema", kA11ySchema));

    PyRef target = py_dict_new();
    TRY(py_dict_set_str(target.get(), "html_path", in.artifacts.html_path));
    TRY(py_dict_set_str(target.get(), "css_path", in.artifacts.css_path));
    TRY(py_dict_set_string(target.get(), "target_hash", sha256_prefixed(in.artifacts.html_sha256)));
    TRY(py_dict_set_object(r, "target", std::move(target)));
    if (in.summary) TRY(py_dict_set_object(r, "pagination_trace_summary", TRY(pagination_trace_summary_to_dict(*in.summary))));
    if (in.signals) TRY(py_dict_set_object(r, "diagnostic_signals", TRY(diagnostic_signals_to_dict(*in.signals))));
    TRY(py_dict_set_str(r, "profile", in.seed.profile));

    PyRef status = py_dict_new();
    const std::string_view conformance = counts.fail > 0            ? "fail_machine_subset"
                                         : counts.manual_needed > 0 ? "manual_review_required"
                                                                    : "pass_machine_subset";
    TRY(py_dict_set_str(status.get(), "status", conformance));
    TRY(py_dict_set_str(status.get(), "claim_scope", counts.manual_needed == 0 ? "machine_subset" : "manual_required"));
    TRY(py_dict_set_bool(status.get(), "manual_review_required", counts.manual_needed > 0));
    TRY(py_dict_set_object(r, "conformance_status", std::move(status)));

    const audit::VerificationGate& g = outcome.gate;
    PyRef gate = py_dict_new();
    TRY(py_dict_set_bool(gate.get(), "ok", g.ok));
    TRY(py_dict_set_str(gate.get(), "mode", g.mode));
    TRY(py_dict_set_u32(gate.get(), "error_count", g.error_count));
    TRY(py_dict_set_u32(gate.get(), "warn_count", g.warn_count));
    TRY(py_dict_set_str_list(gate.get(), "failed_rule_ids", g.failed_rule_ids));
    TRY(py_dict_set_str_list(gate.get(), "reason_codes", g.reason_codes));
    TRY(py_dict_set_object(r, "gate", std::move(gate)));

    PyRef summary = py_dict_new();
    TRY(py_dict_set_u32(summary.get(), "pass_count", counts.pass));
    TRY(py_dict_set_u32(summary.get(), "fail_count", counts.fail));
    TRY(py_dict_set_u32(summary.get(), "warn_count", counts.warn));
    TRY(py_dict_set_u32(summary.get(), "manual_needed_count", counts.manual_needed));
    TRY(py_dict_set_u32(summary.get(), "not_applicable_count", counts.not_applicable));
    TRY(py_dict_set_object(r, "summary", std::move(summary)));

    const std::vector<AuditFinding>& reported = outcome.correlated.findings;
    PyRef findings = py_list_new();
    for (const AuditFinding& finding : reported) TRY(py_list_append_owned(findings.get(), TRY(finding_to_dict(finding))));
    TRY(py_dict_set_object(r, "findings", std::move(findings)));
    PyRef rows = py_list_new();
    for (const audit::A11yFindingRow& row : audit::build_a11y_finding_rows(reported, g.failed_rule_ids))
        TRY(py_list_append_owned(rows.get(), TRY(finding_row_to_dict(row))));
    TRY(py_dict_set_object(r, "blocking_issue_summary", std::move(rows)));

    TRY(py_dict_set_object(r, "observability", TRY(observability_dict(in))));
    TRY(py_dict_set_object(r, "coverage", TRY(coverage_dict(in))));
    TRY(py_dict_set_object(r, "wcag20aa_claim_readiness", TRY(claim_readiness_dict(outcome))));

    PyRef tooling = py_dict_new();
    TRY(py_dict_set_str(tooling.get(), "quillmark_version", kToolVersion));
    TRY(py_dict_set_str(tooling.get(), "engine_version", kToolVersion));
    TRY(py_dict_set_str(tooling.get(), "report_schema_version", kReportSchemaVersion));
    TRY(set_contract_identity_keys(tooling.get()));
    TRY(py_dict_set_string(tooling.get(), "generated_at", TRY(py_utc_now_isoformat_z())));
    TRY(py_dict_set_object(r, "tooling", std::move(tooling)));
    TRY(py_dict_set_object(r, "artifacts", TRY(artifacts_dict(in.artifacts, in.seed.signals.css_linked))));
    return report;
}

// --- the runs -------------------------------------------------------------------------------

std::optional<std::string_view> setting(const std::optional<std::string>& value) {
    return value ? std::optional<std::string_view>(*value) : std::nullopt;
}

// Item 2, the gate profile, refused unless the registry knows it.
BResult<std::string> profile_item(PyObject* args) {
    std::string profile = TRY(text_item(args, 2, "profile"));
    if (auto known = audit::check_gate_profile(profile); known.is_err())
        return make_err(BoundaryError::value_error(std::move(known.error())));
    return profile;
}

// Item 3, the gate mode, refused unless it is one.
BResult<audit::GateMode> gate_mode_item(PyObject* args) {
    const std::string mode_text = TRY(text_item(args, 3, "mode"));
    auto mode = audit::parse_gate_mode(mode_text);
    if (mode.is_err()) return make_err(BoundaryError::value_error(std::move(mode.error())));
    return *mode;
}

audit::HtmlSeedResult seed_rules(const engine::PdfEngine& engine, std::string_view html, std::string_view profile) {
    const pdf::PdfDocumentOptions& document = engine.options.document_options;
    return audit::run_html_a11y_seed_rules(setting(document.document_lang), setting(document.document_title), html,
                                           profile);
}

// Items 3 to 6 of an accessibility method, then the run and its report.
BResult<PyRef> verify_accessibility(PyObject* args, const audit::HtmlSeedResult& seed, const VerifierInputs& inputs,
                                    const AuditedArtifacts& artifacts, std::string_view css_text) {
    const audit::GateMode mode = TRY(gate_mode_item(args));
    std::optional<std::string> preview = TRY(optional_path_item(args, 4, "render_preview_png_path"));
    std::optional<PyRef> pre_render = TRY(optional_object_item(args, 5));
    std::optional<PyRef> manual = TRY(optional_object_item(args, 6));

    audit::VerificationRequest request;
    request.seed = &seed;
    request.css_text = css_text;
    request.mode = mode;
    request.render_preview_png_path = std::move(preview);
    request.manual_evidence = read_manual_evidence(manual ? manual->get() : nullptr);
    request.pre_render_diagnostics = TRY(read_pre_render_diagnostics(pre_render ? pre_render->get() : nullptr));
    request.diagnostic_signals = inputs.signals ? &*inputs.signals : nullptr;
    request.pagination_trace_summary = inputs.summary ? &*inputs.summary : nullptr;
    const audit::VerificationOutcome outcome = audit::run_accessibility_verification(request);
    return build_a11y_report(A11yReportInputs{seed, outcome, artifacts, request.pagination_trace_summary,
                                              request.diagnostic_signals});
}

struct PmrRequest {
    std::string profile;
    std::string mode;
    audit::PmrInputs inputs;
    VerifierInputs verifier;
};

// Items 2 to 10, all converted before any file is written.
BResult<PmrRequest> read_pmr_request(PyObject* args) {
    PmrRequest request;
    request.profile = TRY(profile_item(args));
    TRY(gate_mode_item(args));
    request.mode = TRY(text_item(args, 3, "mode"));
    request.inputs.component_overflow_count = TRY(optional_i64_item(args, 4, "component_overflow_count"));
    request.inputs.component_known_loss_count = TRY(optional_i64_item(args, 5, "component_known_loss_count"));
    request.inputs.source_page_count = TRY(optional_i64_item(args, 6, "source_page_count"));
    request.inputs.render_page_count = TRY(optional_i64_item(args, 7, "render_page_count"));
    request.inputs.review_queue_count = TRY(optional_i64_item(args, 8, "review_queue_count"));
    request.verifier = TRY(read_verifier_inputs(args, 9));
    request.inputs.pagination_trace_summary = request.verifier.summary;
    return request;
}

BResult<PyRef> pmr_report(const engine::PdfEngine& engine, PmrRequest request, const std::string& html,
                          const std::string& css, const AuditedArtifacts& artifacts) {
    request.inputs.html_bytes = html.size();
    request.inputs.css_bytes = css.size();
    const pdf::PdfDocumentOptions& document = engine.options.document_options;
    const audit_contract::PmrEvaluation evaluation =
        audit::evaluate_pmr_audits(setting(document.document_lang), setting(document.document_title), html,
                                   request.profile, request.mode, request.inputs);
    const VerifierInputs& inputs = request.verifier;
    return build_pmr_report(evaluation, artifacts, inputs.summary ? &*inputs.summary : nullptr,
                            inputs.signals ? &*inputs.signals : nullptr);
}

}  // namespace

BResult<PyRef> verify_accessibility_html(engine::PdfEngine& engine, PyObject* args) {
    TRY(check_item_count(args, 9));
    const std::string html = TRY(text_item(args, 0, "html"));
    const std::string css = TRY(text_item(args, 1, "css"));
    const std::string profile = TRY(profile_item(args));
    TRY(gate_mode_item(args));
    const audit::HtmlSeedResult seed = seed_rules(engine, html, profile);
    const VerifierInputs inputs = TRY(read_verifier_inputs(args, 7));
    const TemporaryArtifacts files = TRY(write_temporary_artifacts(kA11yTemporaryNames, html, css));
    const AuditedArtifacts artifacts =
        audited_artifacts(lossy_utf8(files.html.path()), html, lossy_utf8(files.css.path()), css);
    return verify_accessibility(args, seed, inputs, artifacts, css);
}

BResult<PyRef> verify_accessibility_artifacts(engine::PdfEngine& engine, PyObject* args) {
    TRY(check_item_count(args, 9));
    std::string html_path = TRY(path_item(args, 0, "html_path"));
    std::string css_path = TRY(path_item(args, 1, "css_path"));
    const std::string html =
        TRY(read_text_artifact(html_path, "failed to read html artifact for accessibility verification: "));
    const std::string css =
        TRY(read_text_artifact(css_path, "failed to read css artifact for accessibility verification: "));
    const VerifierInputs inputs = TRY(read_verifier_inputs(args, 7));
    const std::string profile = TRY(profile_item(args));
    TRY(gate_mode_item(args));
    const audit::HtmlSeedResult seed = seed_rules(engine, html, profile);
    const AuditedArtifacts artifacts = audited_artifacts(std::move(html_path), html, std::move(css_path), css);
    return verify_accessibility(args, seed, inputs, artifacts, css);
}

BResult<PyRef> verify_paged_media_rank_html(engine::PdfEngine& engine, PyObject* args) {
    TRY(check_item_count(args, 11));
    const std::string html = TRY(text_item(args, 0, "html"));
    const std::string css = TRY(text_item(args, 1, "css"));
    PmrRequest request = TRY(read_pmr_request(args));
    const TemporaryArtifacts files = TRY(write_temporary_artifacts(kPmrTemporaryNames, html, css));
    const AuditedArtifacts artifacts =
        audited_artifacts(lossy_utf8(files.html.path()), html, lossy_utf8(files.css.path()), css);
    return pmr_report(engine, std::move(request), html, css, artifacts);
}

BResult<PyRef> verify_paged_media_rank_artifacts(engine::PdfEngine& engine, PyObject* args) {
    TRY(check_item_count(args, 11));
    std::string html_path = TRY(path_item(args, 0, "html_path"));
    std::string css_path = TRY(path_item(args, 1, "css_path"));
    const std::string html = TRY(read_text_artifact(html_path, "failed to read html artifact for PMR verification: "));
    const std::string css = TRY(read_text_artifact(css_path, "failed to read css artifact for PMR verification: "));
    PmrRequest request = TRY(read_pmr_request(args));
    const AuditedArtifacts artifacts = audited_artifacts(std::move(html_path), html, std::move(css_path), css);
    return pmr_report(engine, std::move(request), html, css, artifacts);
}

}  // namespace qm::boundary
