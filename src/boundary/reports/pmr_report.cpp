#include "boundary/reports/pmr_report.h"

#include <set>
#include <string_view>
#include <utility>

#include "audit_contract/findings_order.h"
#include "boundary/result_builders.h"
#include "boundary/reports/verifier_inputs.h"

namespace qm::boundary {

namespace {

using audit_contract::PmrAuditRow;
using audit_contract::PmrEvaluation;

constexpr std::string_view kPmrSchema = "quillmark.pmr.v1";
// The package version, defined by the build from the project version.
constexpr std::string_view kQuillmarkVersion = QM_VERSION;

BResult<Unit> set_row_texts(PyObject* d, const PmrAuditRow& row) {
    TRY(py_dict_set_str(d, "audit_id", row.audit_id));
    TRY(py_dict_set_str(d, "category", row.category));
    TRY(py_dict_set_str(d, "class", row.klass));
    TRY(py_dict_set_str(d, "verdict", row.verdict));
    TRY(py_dict_set_str(d, "severity", row.severity));
    return Unit{};
}

BResult<PyRef> blocking_entry_to_dict(const audit_contract::PmrBlockingEntry& entry) {
    const PmrAuditRow& row = *entry.row;
    PyRef dict = py_dict_new();
    PyObject* d = dict.get();
    TRY(set_row_texts(d, row));
    TRY(py_dict_set_str(d, "message", row.message));
    TRY(py_dict_set_str(d, "stage", row.stage));
    TRY(py_dict_set_str(d, "source", row.source));
    TRY(py_dict_set_bool(d, "gate_failed", entry.gate_failed));
    if (entry.selector) TRY(py_dict_set_str(d, "selector", *entry.selector));
    TRY(set_location_facts(d, entry.location_facts));
    if (entry.suspect_cause_codes) TRY(py_dict_set_str_list(d, "suspect_cause_codes", *entry.suspect_cause_codes));
    if (entry.diagnostic_ref) TRY(py_dict_set_str(d, "diagnostic_ref", *entry.diagnostic_ref));
    if (entry.failure_kind) TRY(py_dict_set_str(d, "failure_kind", *entry.failure_kind));
    if (entry.observed_value) TRY(py_dict_set_str(d, "observed_value", *entry.observed_value));
    if (entry.expected_value) TRY(py_dict_set_str(d, "expected_value", *entry.expected_value));
    if (entry.remediation_hint) TRY(py_dict_set_str(d, "remediation_hint", *entry.remediation_hint));
    return dict;
}

BResult<PyRef> rank_dict(const PmrEvaluation& evaluation) {
    PyRef dict = py_dict_new();
    TRY(py_dict_set_f64(dict.get(), "score", evaluation.score));
    TRY(py_dict_set_f64(dict.get(), "confidence", evaluation.confidence));
    TRY(py_dict_set_str(dict.get(), "band", evaluation.band));
    TRY(py_dict_set_f64(dict.get(), "raw_score", evaluation.raw_score));
    return dict;
}

BResult<PyRef> gate_dict(const audit_contract::PmrGate& gate, std::vector<std::string> reason_codes) {
    PyRef dict = py_dict_new();
    PyObject* d = dict.get();
    TRY(py_dict_set_bool(d, "ok", gate.ok));
    TRY(py_dict_set_str(d, "mode", gate.mode));
    TRY(py_dict_set_u32(d, "error_count", gate.error_count));
    TRY(py_dict_set_u32(d, "warn_count", gate.warn_count));
    TRY(py_dict_set_str_list(d, "failed_audit_ids", gate.failed_audit_ids));
    TRY(py_dict_set_str_list(d, "reason_codes", std::move(reason_codes)));
    return dict;
}

BResult<PyRef> categories_list(const PmrEvaluation& evaluation) {
    PyRef list = py_list_new();
    for (const auto& category : evaluation.categories) {
        PyRef dict = py_dict_new();
        PyObject* d = dict.get();
        TRY(py_dict_set_str(d, "id", category.id));
        TRY(py_dict_set_str(d, "name", category.name));
        TRY(py_dict_set_f64(d, "weight", category.weight));
        TRY(py_dict_set_f64(d, "score", category.score));
        TRY(py_dict_set_f64(d, "confidence", category.confidence));
        TRY(py_dict_set_u32(d, "audit_count", category.audit_count));
        TRY(py_dict_set_u32(d, "fail_count", category.fail_count));
        TRY(py_dict_set_u32(d, "warn_count", category.warn_count));
        TRY(py_list_append_owned(list.get(), std::move(dict)));
    }
    return list;
}

BResult<PyRef> correlation_item(const PmrAuditRow& row, bool gate_failed) {
    PyRef dict = py_dict_new();
    PyObject* d = dict.get();
    TRY(set_row_texts(d, row));
    TRY(py_dict_set_str(d, "stage", row.stage));
    TRY(py_dict_set_str(d, "source", row.source));
    TRY(py_dict_set_bool(d, "gate_failed", gate_failed));
    TRY(py_dict_set_bool(d, "gate_relevant", row.verdict == "fail" || row.verdict == "warn"));
    TRY(py_dict_set_bool(d, "opportunity", row.fix_hint.has_value() || row.klass == "opportunity"));
    TRY(py_dict_set_bool(d, "scored", row.scored));
    TRY(py_dict_set_bool(d, "has_fix_hint", row.fix_hint.has_value()));
    if (row.score) TRY(py_dict_set_f64(d, "score", *row.score));
    return dict;
}

// The audit rows with their counting tables and correlation items (a pass over the rows).
struct RowTables {
    PyRef audits = py_list_new();
    PyRef correlation_index = py_list_new();
    std::uint32_t correlated_count = 0;
    CountMap stage_counts, source_counts, category_counts, class_counts, verdict_counts;
};

BResult<RowTables> row_tables(const PmrEvaluation& evaluation, std::span<const std::string> final_failed_ids) {
    const std::set<std::string_view> failed(final_failed_ids.begin(), final_failed_ids.end());
    RowTables tables;
    for (const PmrAuditRow& row : evaluation.rows) {
        TRY(py_list_append_owned(tables.audits.get(), TRY(pmr_audit_row_to_dict(row))));
        ++tables.stage_counts[row.stage];
        ++tables.source_counts[row.source];
        ++tables.category_counts[row.category];
        ++tables.class_counts[row.klass];
        ++tables.verdict_counts[row.verdict];
        if (!audit_contract::verdict_needs_attention(row.verdict) && !row.fix_hint) continue;
        TRY(py_list_append_owned(tables.correlation_index.get(),
                                 TRY(correlation_item(row, failed.contains(row.audit_id)))));
        ++tables.correlated_count;
    }
    return tables;
}

BResult<PyRef> observability_dict(const PmrEvaluation& evaluation, RowTables tables,
                                  const audit_contract::PaginationTraceSummary* summary,
                                  const audit_contract::DiagnosticSignals* signals) {
    const auto row_count = static_cast<std::uint32_t>(evaluation.rows.size());
    PyRef dict = py_dict_new();
    PyObject* d = dict.get();
    TRY(py_dict_set_u32(d, "original_audit_count", row_count));
    TRY(py_dict_set_u32(d, "reported_audit_count", row_count));
    TRY(py_dict_set_u32(d, "dedup_event_count", 0));
    TRY(py_dict_set_u32(d, "dedup_merged_audit_count", 0));
    TRY(py_dict_set_u32(d, "correlated_audit_count", tables.correlated_count));
    TRY(py_dict_set_count_map(d, "stage_counts", std::move(tables.stage_counts)));
    TRY(py_dict_set_count_map(d, "source_counts", std::move(tables.source_counts)));
    TRY(py_dict_set_count_map(d, "category_counts", std::move(tables.category_counts)));
    TRY(py_dict_set_count_map(d, "class_counts", std::move(tables.class_counts)));
    TRY(py_dict_set_count_map(d, "verdict_counts", std::move(tables.verdict_counts)));
    TRY(py_dict_set_object(d, "signal_counts", TRY(signal_counts_dict(evaluation.signal_counts, summary, signals))));
    TRY(py_dict_set_object(d, "correlation_index", std::move(tables.correlation_index)));
    return dict;
}

BResult<PyRef> manual_debt_dict(const PmrEvaluation& evaluation) {
    PyRef dict = py_dict_new();
    TRY(py_dict_set_u32(dict.get(), "item_count", evaluation.debt_item_count));
    TRY(py_dict_set_u32(dict.get(), "high_risk_count", evaluation.debt_high_risk_count));
    if (evaluation.debt_items.empty()) return dict;
    PyRef items = py_list_new();
    for (const auto& item : evaluation.debt_items) {
        PyRef entry = py_dict_new();
        TRY(py_dict_set_str(entry.get(), "id", item.id));
        TRY(py_dict_set_str(entry.get(), "reason", item.reason));
        TRY(py_dict_set_str(entry.get(), "severity", item.severity));
        if (item.category) TRY(py_dict_set_str(entry.get(), "category", *item.category));
        TRY(py_list_append_owned(items.get(), std::move(entry)));
    }
    TRY(py_dict_set_object(dict.get(), "items", std::move(items)));
    return dict;
}

BResult<PyRef> coverage_dict(const PmrEvaluation& evaluation) {
    PyRef dict = py_dict_new();
    PyObject* d = dict.get();
    TRY(py_dict_set_u32(d, "evaluated_audit_count", evaluation.evaluated_audit_count));
    TRY(py_dict_set_u32(d, "applicable_audit_count", evaluation.applicable_audit_count));
    TRY(py_dict_set_u32(d, "scored_audit_count", evaluation.scored_audit_count));
    TRY(py_dict_set_u32(d, "manual_needed_count", evaluation.manual_needed_count));
    TRY(py_dict_set_u32(d, "not_evaluated_audit_count", evaluation.not_evaluated_audit_count));
    return dict;
}

BResult<PyRef> tooling_dict() {
    PyRef dict = py_dict_new();
    TRY(py_dict_set_str(dict.get(), "quillmark_version", kQuillmarkVersion));
    TRY(py_dict_set_str(dict.get(), "report_schema_version", kReportSchemaVersion));
    TRY(set_contract_identity_keys(dict.get()));
    TRY(py_dict_set_string(dict.get(), "generated_at", TRY(py_utc_now_isoformat_z())));
    return dict;
}

}  // namespace

BResult<PyRef> pmr_evidence_to_dict(const audit_contract::PmrEvidence& evidence) {
    PyRef dict = py_dict_new();
    if (evidence.selector) TRY(py_dict_set_str(dict.get(), "selector", *evidence.selector));
    if (evidence.diagnostic_ref) TRY(py_dict_set_str(dict.get(), "diagnostic_ref", *evidence.diagnostic_ref));
    if (evidence.values.empty()) return dict;
    // A dict keeps the first position of a key whose value a later pair replaces.
    PyRef values = py_dict_new();
    for (const auto& [key, value] : evidence.values) TRY(py_dict_set_str(values.get(), key, value));
    TRY(py_dict_set_object(dict.get(), "values", std::move(values)));
    return dict;
}

BResult<PyRef> pmr_audit_row_to_dict(const PmrAuditRow& row) {
    PyRef dict = py_dict_new();
    PyObject* d = dict.get();
    TRY(py_dict_set_str(d, "audit_id", row.audit_id));
    TRY(py_dict_set_str(d, "category", row.category));
    TRY(py_dict_set_f64(d, "weight", row.weight));
    TRY(py_dict_set_str(d, "class", row.klass));
    TRY(py_dict_set_str(d, "verification_mode", row.verification_mode));
    TRY(py_dict_set_str(d, "severity", row.severity));
    TRY(py_dict_set_str(d, "stage", row.stage));
    TRY(py_dict_set_str(d, "source", row.source));
    TRY(py_dict_set_str(d, "verdict", row.verdict));
    TRY(py_dict_set_bool(d, "scored", row.scored));
    if (row.score) TRY(py_dict_set_f64(d, "score", *row.score));
    TRY(py_dict_set_str(d, "message", row.message));
    if (row.fix_hint) TRY(py_dict_set_str(d, "fix_hint", *row.fix_hint));
    if (row.evidence.empty()) return dict;
    PyRef evidence = py_list_new();
    for (const auto& item : row.evidence) TRY(py_list_append_owned(evidence.get(), TRY(pmr_evidence_to_dict(item))));
    TRY(py_dict_set_object(d, "evidence", std::move(evidence)));
    return dict;
}

BResult<PyRef> build_pmr_blocking_summary(std::span<const PmrAuditRow> rows,
                                          std::span<const std::string> failed_audit_ids) {
    PyRef list = py_list_new();
    for (const auto& entry : audit_contract::pmr_blocking_entries(rows, failed_audit_ids)) {
        TRY(py_list_append_owned(list.get(), TRY(blocking_entry_to_dict(entry))));
    }
    return list;
}

BResult<PyRef> build_pmr_report(const PmrEvaluation& evaluation, const AuditedArtifacts& artifacts,
                                const audit_contract::PaginationTraceSummary* summary,
                                const audit_contract::DiagnosticSignals* signals) {
    PyRef report = py_dict_new();
    PyObject* r = report.get();
    TRY(py_dict_set_str(r, "schema", kPmrSchema));
    PyRef target = py_dict_new();
    TRY(py_dict_set_str(target.get(), "html_path", artifacts.html_path));
    TRY(py_dict_set_str(target.get(), "css_path", artifacts.css_path));
    TRY(py_dict_set_object(r, "target", std::move(target)));
    if (summary) TRY(py_dict_set_object(r, "pagination_trace_summary", TRY(pagination_trace_summary_to_dict(*summary))));
    if (signals) TRY(py_dict_set_object(r, "diagnostic_signals", TRY(diagnostic_signals_to_dict(*signals))));
    TRY(py_dict_set_str(r, "profile", evaluation.profile));
    const audit_contract::PmrGate gate = audit_contract::tighten_pmr_gate(evaluation.gate, signals, summary);
    TRY(py_dict_set_object(r, "rank", TRY(rank_dict(evaluation))));
    TRY(py_dict_set_object(r, "gate", TRY(gate_dict(gate, audit_contract::gate_reason_codes(signals, summary)))));
    TRY(py_dict_set_object(r, "categories", TRY(categories_list(evaluation))));
    RowTables tables = TRY(row_tables(evaluation, gate.failed_audit_ids));
    TRY(py_dict_set_object(r, "audits", std::move(tables.audits)));
    TRY(py_dict_set_object(r, "blocking_audit_summary",
                           TRY(build_pmr_blocking_summary(evaluation.rows, evaluation.gate.failed_audit_ids))));
    TRY(py_dict_set_object(r, "observability", TRY(observability_dict(evaluation, std::move(tables), summary, signals))));
    TRY(py_dict_set_object(r, "manual_debt", TRY(manual_debt_dict(evaluation))));
    TRY(py_dict_set_object(r, "coverage", TRY(coverage_dict(evaluation))));
    TRY(py_dict_set_object(r, "tooling", TRY(tooling_dict())));
    TRY(py_dict_set_object(r, "artifacts", TRY(artifacts_dict(artifacts, evaluation.css_linked))));
    return report;
}

}  // namespace qm::boundary
