#include "audit/pre_render_diagnostics.h"

#include <array>
#include <set>

#include "audit/a11y_text.h"
#include "audit_contract/findings_order.h"
#include "base/keyword_text.h"
#include "base/numeric.h"

namespace qm::audit {
namespace {

constexpr std::array<std::pair<std::string_view, std::string_view>, 13> kDiagnosticRules{{
    {"LABEL_EMPTY", "qm.a11y.headings_labels.present_nonempty"},
    {"HEADING_EMPTY", "qm.a11y.headings_labels.present_nonempty"},
    {"ARIA_LABEL_EMPTY", "qm.a11y.headings_labels.present_nonempty"},
    {"REGION_UNLABELED", "qm.a11y.headings_labels.present_nonempty"},
    {"ID_DUPLICATE", "qm.a11y.ids.duplicate_id"},
    {"IDREF_MISSING", "qm.a11y.aria.reference_target_exists"},
    {"MAIN_MULTIPLE", "qm.a11y.structure.single_main"},
    {"DOCUMENT_TITLE_MISSING", "qm.a11y.html.title_present_nonempty"},
    {"IMAGE_ALT_MISSING", "qm.a11y.images.alt_or_decorative"},
    {"IMAGE_SEMANTIC_CONFLICT", "qm.a11y.images.alt_or_decorative"},
    {"IMAGE_ALT_MISSING_TITLE_PRESENT", "qm.a11y.images.alt_or_decorative"},
    {"SIGNATURE_STATUS_INVALID", "qm.a11y.signatures.text_semantics_present"},
    {"SIGNATURE_METHOD_INVALID", "qm.a11y.signatures.text_semantics_present"},
}};

constexpr std::array<std::string_view, 4> kCorrelatableRules{
    "qm.a11y.html.title_present_nonempty", "qm.a11y.structure.single_main", "qm.a11y.images.alt_or_decorative",
    "qm.a11y.headings_labels.present_nonempty"};

bool is_pre_render_diagnostic(const AuditFinding& finding) {
    return finding.stage == "pre-render" && finding.source == "a11y_contract";
}

int confidence_rank(std::string_view confidence) {
    if (confidence == "certain") return 4;
    if (confidence == "high") return 3;
    if (confidence == "medium") return 2;
    if (confidence == "low") return 1;
    return 0;
}

std::uint32_t count_u32(std::size_t count) { return saturating_u32(count); }

AuditFinding merge_group(const std::vector<const AuditFinding*>& group, const std::vector<std::size_t>& positions) {
    const AuditFinding& canonical = *group.front();
    AuditFinding merged = canonical;
    const AuditFinding* verdict_from = &canonical;
    const AuditFinding* severity_from = &canonical;
    const AuditFinding* confidence_from = &canonical;
    bool any_applicable = false;
    bool any_unknown = false;
    for (const AuditFinding* member : group) {
        // Later members win ties of verdict and severity; the earlier wins a confidence tie.
        if (audit_contract::verdict_rank(member->verdict) >= audit_contract::verdict_rank(verdict_from->verdict))
            verdict_from = member;
        if (audit_contract::severity_rank(member->severity) >= audit_contract::severity_rank(severity_from->severity))
            severity_from = member;
        if (confidence_rank(member->confidence) < confidence_rank(confidence_from->confidence))
            confidence_from = member;
        any_applicable = any_applicable || member->applicability == "applicable";
        any_unknown = any_unknown || member->applicability == "unknown";
    }
    merged.verdict = verdict_from->verdict;
    merged.severity = severity_from->severity;
    merged.confidence = confidence_from->confidence;
    merged.applicability = any_applicable ? "applicable" : any_unknown ? "unknown" : "not_applicable";

    merged.evidence.clear();
    for (std::size_t index = 0; index < group.size(); ++index) {
        const AuditFinding& member = *group[index];
        std::vector<AuditEvidence> items = member.evidence;
        if (items.empty()) items.emplace_back();
        for (AuditEvidence& item : items) {
            item.values.emplace_back("correlated_origin_stage", member.stage);
            item.values.emplace_back("correlated_origin_source", member.source);
            item.values.emplace_back("correlated_origin_verdict", member.verdict);
            item.values.emplace_back("correlated_primary", flag_text(index == 0));
            item.values.emplace_back("correlated_origin_ref", member.rule_id + ":" + member.stage + ":" +
                                                                  member.source + ":" + count_text(positions[index]));
            merged.evidence.push_back(std::move(item));
        }
    }
    return merged;
}

}  // namespace

std::vector<AuditFinding> convert_pre_render_diagnostics(std::span<const PreRenderDiagnostic> diagnostics) {
    std::vector<AuditFinding> findings;
    for (const PreRenderDiagnostic& diagnostic : diagnostics) {
        const std::string code = diagnostic.code.value_or("");
        const std::string_view trimmed = trim_white_space(code);
        std::string_view rule_id;
        for (const auto& [known, rule] : kDiagnosticRules)
            if (known == trimmed) rule_id = rule;
        if (rule_id.empty()) continue;
        const bool error = diagnostic.severity && ascii_lowercase(trim_white_space(*diagnostic.severity)) == "error";
        const bool critical_rule = rule_id == "qm.a11y.aria.reference_target_exists" || rule_id == "qm.a11y.ids.duplicate_id";
        const std::string_view severity = !error ? "medium" : critical_rule ? "critical" : "high";
        std::string message = diagnostic.message && !trim_white_space(*diagnostic.message).empty() ? *diagnostic.message
                                                                                                    : code;
        const std::string path = diagnostic.path.value_or("");
        AuditEvidence item{{{"code", code}, {"dom_path", path}}, std::nullopt};
        if (!trim_white_space(path).empty()) item.selector = path;
        findings.push_back(AuditFinding{std::string(rule_id), "applicable", "machine", error ? "fail" : "warn",
                                        std::string(severity), "high", "pre-render", "a11y_contract",
                                        std::move(message), {std::move(item)}});
    }
    return findings;
}

std::pair<CountMap, CountMap> count_findings_by_stage_and_source(std::span<const AuditFinding> findings) {
    std::pair<CountMap, CountMap> counts;
    for (const AuditFinding& finding : findings) {
        ++counts.first[finding.stage];
        ++counts.second[finding.source];
    }
    return counts;
}

CorrelatedFindings correlate_pre_render_diagnostics(std::vector<AuditFinding> working) {
    CorrelatedFindings out;
    std::tie(out.original_stage_counts, out.original_source_counts) = count_findings_by_stage_and_source(working);
    out.original_finding_count = count_u32(working.size());

    // For each correlatable rule: its one canonical finding and its diagnostics, in input order.
    std::vector<bool> removed(working.size(), false);
    std::map<std::size_t, std::vector<std::size_t>> diagnostics_of_canonical;
    for (std::string_view rule : kCorrelatableRules) {
        std::vector<std::size_t> canonical;
        std::vector<std::size_t> diagnostics;
        for (std::size_t index = 0; index < working.size(); ++index) {
            if (working[index].rule_id != rule) continue;
            (is_pre_render_diagnostic(working[index]) ? diagnostics : canonical).push_back(index);
        }
        if (canonical.size() != 1 || diagnostics.empty()) continue;
        for (std::size_t index : diagnostics) removed[index] = true;
        diagnostics_of_canonical[canonical.front()] = std::move(diagnostics);
    }

    for (std::size_t index = 0; index < working.size(); ++index) {
        if (removed[index]) continue;
        const auto merge = diagnostics_of_canonical.find(index);
        if (merge == diagnostics_of_canonical.end()) {
            out.findings.push_back(std::move(working[index]));
            continue;
        }
        std::vector<const AuditFinding*> group{&working[index]};
        std::vector<std::size_t> positions{index};
        for (std::size_t diagnostic : merge->second) {
            group.push_back(&working[diagnostic]);
            positions.push_back(diagnostic);
        }
        const std::uint32_t merged_count = count_u32(merge->second.size());
        CountMap stage_counts;
        CountMap source_counts;
        for (const AuditFinding* member : group) {
            ++stage_counts[member->stage];
            ++source_counts[member->source];
        }
        AuditFinding merged = merge_group(group, positions);
        AuditEvidence summary{{{"correlation_role", "summary"}, {"merged_pre_render_count", count_text(merged_count)}},
                              std::nullopt};
        for (const auto& [stage, count] : stage_counts) summary.values.emplace_back("stage_count:" + stage, count_text(count));
        for (const auto& [source, count] : source_counts)
            summary.values.emplace_back("source_count:" + source, count_text(count));
        merged.evidence.push_back(std::move(summary));
        const AuditFinding& canonical = working[index];
        merged.message = std::string(trim_white_space_end(canonical.message)) + " (Correlated " +
                         count_text(merged_count) + ") pre-render diagnostic(s) into canonical " + canonical.stage +
                         " finding.)";
        std::uint32_t pre_render_members = 0;
        for (const AuditFinding* member : group) pre_render_members += is_pre_render_diagnostic(*member) ? 1 : 0;
        out.correlations.push_back(FindingCorrelation{canonical.rule_id, canonical.stage, canonical.source,
                                                      merged.verdict, merged_count, pre_render_members,
                                                      std::move(stage_counts), std::move(source_counts)});
        out.dedup_merged_finding_count += merged_count;
        out.findings.push_back(std::move(merged));
    }
    out.dedup_event_count = count_u32(out.correlations.size());
    out.correlated_finding_count = out.dedup_event_count;
    out.reported_finding_count = count_u32(out.findings.size());
    std::tie(out.stage_counts, out.source_counts) = count_findings_by_stage_and_source(out.findings);
    return out;
}

}  // namespace qm::audit
