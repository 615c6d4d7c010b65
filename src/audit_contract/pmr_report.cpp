#include "audit_contract/pmr_report.h"

#include <set>

#include "audit_contract/findings_order.h"

namespace qm::audit_contract {

namespace {

constexpr std::string_view kPageCountHint =
    "Inspect pagination trace ownership and page-break attribution to find the first overflowing authored region.";
constexpr std::string_view kPmrMetadataHint =
    "Set document metadata on the Document/PdfEngine path instead of patching only emitted HTML.";

std::optional<std::string_view> pmr_remediation_hint(const PmrAuditRow& row,
                                                     const std::optional<std::string>& failure_kind) {
    if (row.audit_id == "pmr.layout.page_count_target") return kPageCountHint;
    const bool metadata_audit = row.audit_id == "pmr.doc.title_present_nonempty" || row.audit_id == "pmr.doc.lang_present_valid";
    if (metadata_audit && failure_kind == "metadata_mismatch") return kPmrMetadataHint;
    return std::nullopt;
}

}  // namespace

PmrGate tighten_pmr_gate(const PmrGate& gate, const DiagnosticSignals* signals, const PaginationTraceSummary* summary) {
    PmrGate tightened = gate;
    if (signals == nullptr) return tightened;
    const std::uint32_t added = append_guard_ids(*signals, summary, kPmrGuardIds, tightened.failed_audit_ids);
    tightened.error_count += added;
    if (added > 0) tightened.ok = false;
    return tightened;
}

std::vector<PmrBlockingEntry> pmr_blocking_entries(std::span<const PmrAuditRow> rows,
                                                   std::span<const std::string> failed_audit_ids) {
    const std::set<std::string_view> failed(failed_audit_ids.begin(), failed_audit_ids.end());
    std::vector<const PmrAuditRow*> selected;
    for (const PmrAuditRow& row : rows) {
        if (failed.contains(row.audit_id) || verdict_needs_attention(row.verdict)) selected.push_back(&row);
    }
    sort_findings(selected, [](const PmrAuditRow& row) {
        return FindingOrderKey{row.audit_id, row.verdict, row.severity};
    });
    if (selected.size() > kPmrBlockingRowLimit) selected.resize(kPmrBlockingRowLimit);

    std::vector<PmrBlockingEntry> entries;
    std::set<std::string> seen_keys;
    for (const PmrAuditRow* row : selected) {
        const std::span<const PmrEvidence> evidence = row->evidence;
        std::optional<std::string> selector = first_present_member(evidence, &PmrEvidence::selector);
        std::optional<std::string> diagnostic_ref = first_present_member(evidence, &PmrEvidence::diagnostic_ref);
        const std::string key = row->audit_id + "|" + selector.value_or("") + "|" + diagnostic_ref.value_or("");
        if (!seen_keys.insert(key).second) continue;
        PmrBlockingEntry entry;
        entry.row = row;
        entry.gate_failed = failed.contains(row->audit_id);
        entry.selector = std::move(selector);
        entry.location_facts = location_facts(evidence);
        const std::optional<std::string> codes = first_fact(evidence, "suspect_cause_codes");
        entry.suspect_cause_codes = split_comma_list(codes ? std::optional<std::string_view>(*codes) : std::nullopt);
        entry.diagnostic_ref = std::move(diagnostic_ref);
        entry.failure_kind = first_fact(evidence, "failure_kind");
        entry.observed_value = first_fact_of(evidence, "observed_lang", "observed_title");
        entry.expected_value = first_fact_of(evidence, "expected_document_lang", "expected_document_title");
        entry.remediation_hint = pmr_remediation_hint(*row, entry.failure_kind);
        entries.push_back(std::move(entry));
    }
    return entries;
}

}  // namespace qm::audit_contract
