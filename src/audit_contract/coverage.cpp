#include "audit_contract/coverage.h"

#include <cmath>
#include <map>

#include "audit_contract/embedded_registries.h"
#include "audit_contract/findings_order.h"
#include "base/keyword_text.h"
#include "base/panic.h"

namespace qm::audit_contract {

namespace {

using VerdictsByRule = std::map<std::string_view, std::vector<std::string_view>, std::less<>>;

// Verdicts grouped under the trimmed rule id, in result order; blank ids are dropped.
VerdictsByRule group_verdicts(std::span<const ResultPair> results) {
    VerdictsByRule grouped;
    for (const auto& [rule_id, verdict] : results) {
        const std::string_view trimmed = trim_white_space(rule_id);
        if (!trimmed.empty()) grouped[trimmed].push_back(verdict);
    }
    return grouped;
}

// What the mapped entries of one registry add up to.
struct MappedEntryTally {
    std::uint32_t mapped = 0;
    std::uint32_t implemented = 0;
    std::uint32_t evaluated = 0;
    std::uint32_t pending = 0;
    std::uint32_t supporting_only = 0;
    std::uint32_t planned_only = 0;
    ResultCounts results;
};

void tally_mapped_entry(const std::vector<const JsonValue*>& mappings, const VerdictsByRule& verdicts,
                        MappedEntryTally& tally) {
    ++tally.mapped;
    std::set<std::string_view> statuses;
    for (const JsonValue* mapping : mappings) {
        if (const std::string* status = mapping->get_string("status")) statuses.insert(*status);
    }
    if (!statuses.contains("implemented")) {
        if (statuses.contains("supporting") && !statuses.contains("planned")) {
            ++tally.supporting_only;
        } else {
            ++tally.planned_only;
        }
        return;
    }
    ++tally.implemented;
    std::vector<std::string_view> collected;
    for (const JsonValue* mapping : mappings) {
        const std::string* status = mapping->get_string("status");
        const std::string* id = mapping->get_string("id");
        if (status == nullptr || *status != "implemented" || id == nullptr) continue;
        const auto found = verdicts.find(std::string_view(*id));
        if (found != verdicts.end()) collected.insert(collected.end(), found->second.begin(), found->second.end());
    }
    const std::optional<std::string_view> worst = worst_verdict(collected);
    if (!worst) {
        ++tally.pending;
        return;
    }
    ++tally.evaluated;
    tally.results.add(*worst);
}

const JsonArray& entries_or_panic(const JsonValue& registry, const char* message) {
    const JsonArray* entries = registry.get_array("entries");
    if (entries == nullptr) QM_PANIC(message);
    return *entries;
}

std::string text_or(const JsonValue& registry, std::string_view key, std::string_view fallback) {
    const std::string* text = registry.get_string(key);
    return text ? *text : std::string(fallback);
}

std::uint32_t scope_count_or(const JsonValue& registry, std::string_view key, std::uint32_t computed) {
    const JsonValue* scope = registry.get("scope");
    if (scope == nullptr || scope->as_object() == nullptr) return computed;
    return usable_count(scope->get(key)).value_or(computed);
}

std::uint32_t saturating_difference(std::uint32_t total, std::uint32_t part) { return total > part ? total - part : 0; }

}  // namespace

void ResultCounts::add(std::string_view verdict) noexcept {
    if (verdict == "pass") {
        ++pass;
    } else if (verdict == "fail") {
        ++fail;
    } else if (verdict == "warn") {
        ++warn;
    } else if (verdict == "manual_needed") {
        ++manual_needed;
    } else if (verdict == "not_applicable") {
        ++not_applicable;
    } else {
        ++unknown;
    }
}

ResultCounts& ResultCounts::operator+=(const ResultCounts& other) noexcept {
    pass += other.pass;
    fail += other.fail;
    warn += other.warn;
    manual_needed += other.manual_needed;
    not_applicable += other.not_applicable;
    unknown += other.unknown;
    return *this;
}

std::vector<const JsonValue*> rule_mappings(const JsonValue& entry) {
    std::vector<const JsonValue*> mappings;
    if (const JsonArray* items = entry.get_array("quillmark_rule_mapping")) {
        for (const JsonValue& item : *items) {
            if (item.as_object() != nullptr) mappings.push_back(&item);
        }
    }
    return mappings;
}

std::optional<std::string_view> worst_verdict(std::span<const std::string_view> verdicts) noexcept {
    std::optional<std::string_view> worst;
    for (std::string_view verdict : verdicts) {
        if (!worst || verdict_rank(verdict) > verdict_rank(*worst)) worst = verdict;
    }
    return worst;
}

std::optional<std::uint32_t> usable_count(const JsonValue* value) noexcept {
    const JsonNumber* number = value ? value->as_number() : nullptr;
    if (number == nullptr) return std::nullopt;
    switch (number->kind()) {
        case JsonNumber::Kind::Unsigned: return static_cast<std::uint32_t>(number->as_unsigned());
        case JsonNumber::Kind::Signed:
            if (number->as_signed() < 0) return std::nullopt;
            return static_cast<std::uint32_t>(number->as_signed());
        case JsonNumber::Kind::Float: {
            const double f = number->as_float();
            if (!std::isfinite(f) || f < 0 || f != std::floor(f) || f >= 18446744073709551616.0) return std::nullopt;
            return static_cast<std::uint32_t>(static_cast<std::uint64_t>(f));
        }
    }
    return std::nullopt;
}

Wcag20aaCoverageSummary summarize_wcag20aa_coverage(std::span<const ResultPair> results) {
    return summarize_wcag20aa_coverage(parse_embedded_registry(RegistryId::Wcag20aa), results);
}

Section508HtmlCoverageSummary summarize_section508_html_coverage(std::span<const ResultPair> results) {
    return summarize_section508_html_coverage(parse_embedded_registry(RegistryId::Section508Html),
                                              parse_embedded_registry(RegistryId::Wcag20aa), results);
}

Wcag20aaCoverageSummary summarize_wcag20aa_coverage(const JsonValue& wcag_registry,
                                                    std::span<const ResultPair> results) {
    const JsonArray& entries = entries_or_panic(wcag_registry, "wcag20aa registry entries array");
    const VerdictsByRule verdicts = group_verdicts(results);
    MappedEntryTally tally;
    std::uint32_t criteria = 0, requirements = 0, mapped_criteria = 0, mapped_requirements = 0;
    for (const JsonValue& entry : entries) {
        const std::vector<const JsonValue*> mappings = rule_mappings(entry);
        const std::string* kind = entry.get_string("kind");
        const bool criterion = kind && *kind == "success_criterion";
        const bool requirement = kind && *kind == "conformance_requirement";
        criteria += criterion;
        requirements += requirement;
        if (mappings.empty()) continue;
        mapped_criteria += criterion;
        mapped_requirements += requirement;
        tally_mapped_entry(mappings, verdicts, tally);
    }

    Wcag20aaCoverageSummary summary;
    summary.registry_id = text_or(wcag_registry, "schema", kWcag20aaRegistryId);
    summary.registry_version = usable_count(wcag_registry.get("version")).value_or(1);
    summary.wcag_version = text_or(wcag_registry, "wcag_version", "2.0");
    summary.target_level = text_or(wcag_registry, "target_level", "AA");
    summary.total_entries = scope_count_or(wcag_registry, "total_entries", static_cast<std::uint32_t>(entries.size()));
    summary.success_criteria_total = scope_count_or(wcag_registry, "total_success_criteria", criteria);
    summary.conformance_requirements_total =
        scope_count_or(wcag_registry, "total_conformance_requirements", requirements);
    summary.mapped_entry_count = tally.mapped;
    summary.mapped_success_criteria_count = mapped_criteria;
    summary.mapped_conformance_requirement_count = mapped_requirements;
    summary.implemented_mapped_entry_count = tally.implemented;
    summary.implemented_mapped_entry_evaluated_count = tally.evaluated;
    summary.implemented_mapped_entry_pending_count = tally.pending;
    summary.supporting_only_mapped_entry_count = tally.supporting_only;
    summary.planned_only_mapped_entry_count = tally.planned_only;
    summary.unmapped_entry_count = saturating_difference(summary.total_entries, tally.mapped);
    summary.implemented_mapped_result_counts = tally.results;
    return summary;
}

Section508HtmlCoverageSummary summarize_section508_html_coverage(const JsonValue& section508_registry,
                                                                 const JsonValue& wcag_registry,
                                                                 std::span<const ResultPair> results) {
    const Wcag20aaCoverageSummary inherited = summarize_wcag20aa_coverage(wcag_registry, results);
    const JsonArray& entries = entries_or_panic(section508_registry, "section508 html registry entries array");
    const VerdictsByRule verdicts = group_verdicts(results);
    MappedEntryTally specific;
    for (const JsonValue& entry : entries) {
        const std::vector<const JsonValue*> mappings = rule_mappings(entry);
        if (!mappings.empty()) tally_mapped_entry(mappings, verdicts, specific);
    }

    Section508HtmlCoverageSummary summary;
    summary.registry_id = text_or(section508_registry, "schema", kSection508HtmlRegistryId);
    summary.registry_version = usable_count(section508_registry.get("version")).value_or(1);
    summary.profile_id = text_or(section508_registry, "profile_id", "section508.revised.e205.html");
    summary.specific_entries_total =
        scope_count_or(section508_registry, "total_specific_entries", static_cast<std::uint32_t>(entries.size()));
    summary.inherited_wcag_entries_total =
        scope_count_or(section508_registry, "inherited_wcag_entry_count", inherited.total_entries);
    summary.total_entries = scope_count_or(section508_registry, "total_entries",
                                           summary.specific_entries_total + summary.inherited_wcag_entries_total);
    summary.mapped_entry_count = specific.mapped + inherited.mapped_entry_count;
    summary.implemented_mapped_entry_count = specific.implemented + inherited.implemented_mapped_entry_count;
    summary.implemented_mapped_entry_evaluated_count =
        specific.evaluated + inherited.implemented_mapped_entry_evaluated_count;
    summary.implemented_mapped_entry_pending_count = specific.pending + inherited.implemented_mapped_entry_pending_count;
    summary.supporting_only_mapped_entry_count =
        specific.supporting_only + inherited.supporting_only_mapped_entry_count;
    summary.planned_only_mapped_entry_count = specific.planned_only + inherited.planned_only_mapped_entry_count;
    summary.unmapped_entry_count = saturating_difference(summary.total_entries, summary.mapped_entry_count);
    summary.specific_mapped_entry_count = specific.mapped;
    summary.specific_implemented_mapped_entry_count = specific.implemented;
    summary.specific_implemented_mapped_entry_evaluated_count = specific.evaluated;
    summary.specific_implemented_mapped_entry_pending_count = specific.pending;
    summary.specific_unmapped_entry_count = saturating_difference(summary.specific_entries_total, specific.mapped);
    summary.inherited_wcag_registry_id = inherited.registry_id;
    summary.inherited_wcag_implemented_mapped_entry_count = inherited.implemented_mapped_entry_count;
    summary.inherited_wcag_implemented_mapped_entry_evaluated_count = inherited.implemented_mapped_entry_evaluated_count;
    summary.inherited_wcag_unmapped_entry_count = inherited.unmapped_entry_count;
    summary.implemented_mapped_result_counts = specific.results;
    summary.implemented_mapped_result_counts += inherited.implemented_mapped_result_counts;
    return summary;
}

std::vector<ResultPair> coverage_pairs_of_findings(std::span<const AuditFinding> findings) {
    std::vector<ResultPair> pairs;
    pairs.reserve(findings.size());
    for (const AuditFinding& finding : findings) pairs.emplace_back(finding.rule_id, finding.verdict);
    return pairs;
}

namespace {

template <typename Predicate>
std::uint32_t count_findings(std::span<const AuditFinding> findings, Predicate predicate) noexcept {
    std::uint32_t count = 0;
    for (const AuditFinding& finding : findings) count += predicate(finding) ? 1u : 0u;
    return count;
}

}  // namespace

std::uint32_t count_applicable_findings(std::span<const AuditFinding> findings) noexcept {
    return count_findings(findings, [](const AuditFinding& f) { return f.applicability == "applicable"; });
}

std::uint32_t count_machine_findings(std::span<const AuditFinding> findings) noexcept {
    return count_findings(findings, [](const AuditFinding& f) { return f.verification_mode == "machine"; });
}

std::uint32_t count_manual_findings(std::span<const AuditFinding> findings) noexcept {
    return count_findings(findings, [](const AuditFinding& f) { return f.verification_mode == "manual"; });
}

const AuditFinding* next_reportable_finding(std::span<const AuditFinding> findings, std::size_t& cursor,
                                            const std::set<std::string, std::less<>>* rule_ids) {
    while (cursor < findings.size()) {
        const AuditFinding& finding = findings[cursor++];
        if (rule_ids != nullptr && rule_ids->contains(finding.rule_id)) return &finding;
        if (verdict_needs_attention(finding.verdict)) return &finding;
    }
    return nullptr;
}

}  // namespace qm::audit_contract
