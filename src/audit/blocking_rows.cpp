#include "audit/blocking_rows.h"

#include <set>

#include "audit_contract/findings_order.h"

namespace qm::audit {
namespace {

using audit_contract::LocationFact;

std::optional<std::string_view> remediation_hint(const AuditFinding& finding,
                                                 const std::optional<std::string>& failure_kind) {
    if (finding.rule_id == "qm.a11y.ids.duplicate_id")
        return "Make IDs unique and update any aria-labelledby/aria-describedby references.";
    if (finding.rule_id == "qm.a11y.aria.reference_target_exists")
        return "Ensure every ARIA id reference resolves to an emitted element ID.";
    const bool metadata_rule =
        finding.rule_id == "qm.a11y.html.lang_present_valid" || finding.rule_id == "qm.a11y.html.title_present_nonempty";
    if (metadata_rule && failure_kind == "metadata_mismatch")
        return "Set document metadata on the Document/PdfEngine path instead of mutating only emitted HTML.";
    return std::nullopt;
}

std::string fact_text(const std::vector<LocationFact>& facts, std::string_view key) {
    for (const LocationFact& fact : facts)
        if (fact.key == key) return fact.page ? std::to_string(*fact.page) : fact.value;
    return {};
}

}  // namespace

std::vector<A11yFindingRow> build_a11y_finding_rows(std::span<const AuditFinding> findings,
                                                    std::span<const std::string> failed_rule_ids) {
    const std::set<std::string_view> failed(failed_rule_ids.begin(), failed_rule_ids.end());
    std::vector<const AuditFinding*> taken;
    for (const AuditFinding& finding : findings)
        if (finding.verdict == "fail" || finding.verdict == "warn" || finding.verdict == "manual_needed" ||
            failed.contains(finding.rule_id))
            taken.push_back(&finding);
    audit_contract::sort_findings(taken, [](const AuditFinding& f) {
        return audit_contract::FindingOrderKey{f.rule_id, f.verdict, f.severity};
    });

    std::vector<A11yFindingRow> rows;
    std::set<std::string> seen;
    for (const AuditFinding* finding : taken) {
        const std::span<const AuditEvidence> evidence = finding->evidence;
        A11yFindingRow row;
        row.selector = audit_contract::first_present_member(evidence, &AuditEvidence::selector);
        row.location_facts = audit_contract::location_facts(evidence);
        const std::string key = finding->rule_id + "|" + row.selector.value_or("") + "|" +
                                fact_text(row.location_facts, "dom_path") + "|" + fact_text(row.location_facts, "page");
        if (!seen.insert(key).second) continue;
        row.finding = finding;
        row.gate_failed = failed.contains(finding->rule_id);
        const std::optional<std::string> codes = audit_contract::first_fact(evidence, "suspect_cause_codes");
        row.suspect_cause_codes =
            audit_contract::split_comma_list(codes ? std::optional<std::string_view>(*codes) : std::nullopt);
        row.failure_kind = audit_contract::first_fact(evidence, "failure_kind");
        row.observed_value = audit_contract::first_fact_of(evidence, "observed_lang", "observed_title");
        row.expected_value = audit_contract::first_fact_of(evidence, "expected_document_lang", "expected_document_title");
        row.remediation_hint = remediation_hint(*finding, row.failure_kind);
        rows.push_back(std::move(row));
    }
    return rows;
}

}  // namespace qm::audit
