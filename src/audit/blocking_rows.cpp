#include "audit/blocking_rows.h"

#include <algorithm>
#include <set>

#include "audit/a11y_text.h"
#include "audit_contract/findings_order.h"
#include "base/keyword_text.h"

namespace qm::audit {
namespace {

constexpr std::string_view kMetadataHint =
    "Set document metadata on the Document/PdfEngine path instead of mutating only emitted HTML.";

std::optional<std::string_view> remediation_hint(const AuditFinding& finding,
                                                 const std::optional<std::string>& failure_kind) {
    if (finding.rule_id == "qm.a11y.ids.duplicate_id")
        return "Make IDs unique and update any aria-labelledby/aria-describedby references.";
    if (finding.rule_id == "qm.a11y.aria.reference_target_exists")
        return "Ensure every ARIA id reference resolves to an emitted element ID.";
    const bool metadata_rule =
        finding.rule_id == "qm.a11y.html.lang_present_valid" || finding.rule_id == "qm.a11y.html.title_present_nonempty";
    if (metadata_rule && failure_kind == "metadata_mismatch") return kMetadataHint;
    return std::nullopt;
}

}  // namespace

std::optional<std::uint32_t> parse_page_number(std::string_view text) {
    if (text.starts_with('+')) text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    std::uint64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
        if (value > UINT32_MAX) return std::nullopt;
    }
    return static_cast<std::uint32_t>(value);
}

std::vector<std::string> split_comma_list(std::string_view text) {
    std::vector<std::string> pieces;
    while (true) {
        const std::size_t comma = text.find(',');
        const std::string_view piece = trim_white_space(text.substr(0, comma));
        if (!piece.empty()) pieces.emplace_back(piece);
        if (comma == std::string_view::npos) break;
        text.remove_prefix(comma + 1);
    }
    return pieces;
}

std::vector<A11yFindingRow> build_a11y_finding_rows(std::span<const AuditFinding> findings,
                                                    std::span<const std::string> failed_rule_ids) {
    const auto gate_failed = [&](const std::string& rule_id) {
        return std::find(failed_rule_ids.begin(), failed_rule_ids.end(), rule_id) != failed_rule_ids.end();
    };
    std::vector<const AuditFinding*> taken;
    for (const AuditFinding& finding : findings)
        if (finding.verdict == "fail" || finding.verdict == "warn" || finding.verdict == "manual_needed" ||
            gate_failed(finding.rule_id))
            taken.push_back(&finding);
    audit_contract::sort_findings(taken, [](const AuditFinding& f) {
        return audit_contract::FindingOrderKey{f.rule_id, f.verdict, f.severity};
    });

    std::vector<A11yFindingRow> rows;
    std::set<std::string> seen;
    for (const AuditFinding* finding : taken) {
        A11yFindingRow row;
        for (const AuditEvidence& item : finding->evidence) {
            if (!item.selector) continue;
            if (!is_blank(*item.selector)) row.selector = item.selector;
            break;
        }
        row.dom_path = first_evidence_value(*finding, "dom_path");
        if (const std::optional<std::string> page = first_evidence_value(*finding, "page"))
            row.page = parse_page_number(*page);
        const std::string key = finding->rule_id + "|" + row.selector.value_or("") + "|" + row.dom_path.value_or("") +
                                "|" + (row.page ? std::to_string(*row.page) : std::string{});
        if (!seen.insert(key).second) continue;
        row.rule_id = finding->rule_id;
        row.verdict = finding->verdict;
        row.severity = finding->severity;
        row.message = finding->message;
        row.stage = finding->stage;
        row.source = finding->source;
        row.gate_failed = gate_failed(finding->rule_id);
        row.component = first_evidence_value(*finding, "component");
        row.role = first_evidence_value(*finding, "role");
        row.tag = first_evidence_value(*finding, "tag");
        row.id = first_evidence_value(*finding, "id");
        row.classes = first_evidence_value(*finding, "classes");
        row.owner_label = first_evidence_value(*finding, "owner_label");
        row.owner_source = first_evidence_value(*finding, "owner_source");
        if (const std::optional<std::string> codes = first_evidence_value(*finding, "suspect_cause_codes"))
            row.suspect_cause_codes = split_comma_list(*codes);
        row.failure_kind = first_evidence_value(*finding, "failure_kind");
        row.observed_value = first_evidence_value(*finding, "observed_lang");
        if (!row.observed_value) row.observed_value = first_evidence_value(*finding, "observed_title");
        row.expected_value = first_evidence_value(*finding, "expected_document_lang");
        if (!row.expected_value) row.expected_value = first_evidence_value(*finding, "expected_document_title");
        row.remediation_hint = remediation_hint(*finding, row.failure_kind);
        rows.push_back(std::move(row));
    }
    return rows;
}

}  // namespace qm::audit
