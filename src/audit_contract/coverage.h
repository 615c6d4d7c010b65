#pragma once
// How far a list of (rule id, verdict) results covers the WCAG 2.0 AA registry and the Section
// 508 HTML registry, which takes the WCAG registry in by reference. Rule ids are trimmed of
// Unicode white space, verdicts are kept exactly; each implemented entry counts once, under the
// worst verdict of the results of its implemented mappings.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "audit_contract/findings.h"
#include "audit_contract/json_reader.h"

namespace qm::audit_contract {

// Evaluated entries by their worst verdict; "unknown" is any text outside the five words.
struct ResultCounts {
    std::uint32_t pass = 0;
    std::uint32_t fail = 0;
    std::uint32_t warn = 0;
    std::uint32_t manual_needed = 0;
    std::uint32_t not_applicable = 0;
    std::uint32_t unknown = 0;

    void add(std::string_view verdict) noexcept;
    ResultCounts& operator+=(const ResultCounts& other) noexcept;
    friend bool operator==(const ResultCounts&, const ResultCounts&) = default;
};

// Field order is the order of the report dict.
struct Wcag20aaCoverageSummary {
    std::string registry_id;
    std::uint32_t registry_version = 0;
    std::string wcag_version;
    std::string target_level;
    std::uint32_t total_entries = 0;
    std::uint32_t success_criteria_total = 0;
    std::uint32_t conformance_requirements_total = 0;
    std::uint32_t mapped_entry_count = 0;
    std::uint32_t mapped_success_criteria_count = 0;
    std::uint32_t mapped_conformance_requirement_count = 0;
    std::uint32_t implemented_mapped_entry_count = 0;
    std::uint32_t implemented_mapped_entry_evaluated_count = 0;
    std::uint32_t implemented_mapped_entry_pending_count = 0;
    std::uint32_t supporting_only_mapped_entry_count = 0;
    std::uint32_t planned_only_mapped_entry_count = 0;
    std::uint32_t unmapped_entry_count = 0;
    ResultCounts implemented_mapped_result_counts;

    friend bool operator==(const Wcag20aaCoverageSummary&, const Wcag20aaCoverageSummary&) = default;
};

// "Specific" counts concern the Section 508 entries, "inherited" ones the WCAG summary of the
// same results, unprefixed ones both together.
struct Section508HtmlCoverageSummary {
    std::string registry_id;
    std::uint32_t registry_version = 0;
    std::string profile_id;
    std::uint32_t total_entries = 0;
    std::uint32_t specific_entries_total = 0;
    std::uint32_t inherited_wcag_entries_total = 0;
    std::uint32_t mapped_entry_count = 0;
    std::uint32_t implemented_mapped_entry_count = 0;
    std::uint32_t implemented_mapped_entry_evaluated_count = 0;
    std::uint32_t implemented_mapped_entry_pending_count = 0;
    std::uint32_t supporting_only_mapped_entry_count = 0;
    std::uint32_t planned_only_mapped_entry_count = 0;
    std::uint32_t unmapped_entry_count = 0;
    std::uint32_t specific_mapped_entry_count = 0;
    std::uint32_t specific_implemented_mapped_entry_count = 0;
    std::uint32_t specific_implemented_mapped_entry_evaluated_count = 0;
    std::uint32_t specific_implemented_mapped_entry_pending_count = 0;
    std::uint32_t specific_unmapped_entry_count = 0;
    std::string inherited_wcag_registry_id;
    std::uint32_t inherited_wcag_implemented_mapped_entry_count = 0;
    std::uint32_t inherited_wcag_implemented_mapped_entry_evaluated_count = 0;
    std::uint32_t inherited_wcag_unmapped_entry_count = 0;
    ResultCounts implemented_mapped_result_counts;

    friend bool operator==(const Section508HtmlCoverageSummary&, const Section508HtmlCoverageSummary&) = default;
};

// (rule id, verdict), borrowed from whoever owns the results.
using ResultPair = std::pair<std::string_view, std::string_view>;

// The object elements of the entry's "quillmark_rule_mapping" array, in order.
[[nodiscard]] std::vector<const JsonValue*> rule_mappings(const JsonValue& entry);
// The verdict of highest rank; among equals the first. Nothing for an empty list.
[[nodiscard]] std::optional<std::string_view> worst_verdict(std::span<const std::string_view> verdicts) noexcept;
// A JSON count: unsigned, non-negative signed, or a finite whole non-negative float below
// 2^64; its low 32 bits. Nothing for anything else.
[[nodiscard]] std::optional<std::uint32_t> usable_count(const JsonValue* value) noexcept;

// Over the embedded registries.
[[nodiscard]] Wcag20aaCoverageSummary summarize_wcag20aa_coverage(std::span<const ResultPair> results);
[[nodiscard]] Section508HtmlCoverageSummary summarize_section508_html_coverage(std::span<const ResultPair> results);
// Over given registry trees. A registry without an "entries" array is a panic.
[[nodiscard]] Wcag20aaCoverageSummary summarize_wcag20aa_coverage(const JsonValue& wcag_registry,
                                                                  std::span<const ResultPair> results);
[[nodiscard]] Section508HtmlCoverageSummary summarize_section508_html_coverage(const JsonValue& section508_registry,
                                                                               const JsonValue& wcag_registry,
                                                                               std::span<const ResultPair> results);

// --- the verifier's findings --------------------------------------------------------------

// (rule id, verdict) of every finding in order, borrowing the findings' texts.
[[nodiscard]] std::vector<ResultPair> coverage_pairs_of_findings(std::span<const AuditFinding> findings);
// Whole-text comparisons: applicability "applicable"; mode "machine"; mode "manual".
[[nodiscard]] std::uint32_t count_applicable_findings(std::span<const AuditFinding> findings) noexcept;
[[nodiscard]] std::uint32_t count_machine_findings(std::span<const AuditFinding> findings) noexcept;
[[nodiscard]] std::uint32_t count_manual_findings(std::span<const AuditFinding> findings) noexcept;
// From `cursor` on, the next finding whose rule id is in `rule_ids` (when given) or whose verdict
// is "fail", "warn" or "manual_needed"; advances the cursor past it. Null at the end.
[[nodiscard]] const AuditFinding* next_reportable_finding(std::span<const AuditFinding> findings, std::size_t& cursor,
                                                          const std::set<std::string, std::less<>>* rule_ids);

}  // namespace qm::audit_contract
