#pragma once
// Diagnostics an accessibility contract check raised before rendering: taken in as findings of
// the rules they speak about, then folded into the one seed finding of the same rule.

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "audit/audit_finding.h"

namespace qm::audit {

// One caller diagnostic; a value of the wrong type arrives absent.
struct PreRenderDiagnostic {
    std::optional<std::string> code;
    std::optional<std::string> severity;
    std::optional<std::string> message;
    std::optional<std::string> path;
};

// One finding per diagnostic whose trimmed code is a known one, in order (stage "pre-render",
// source "a11y_contract").
[[nodiscard]] std::vector<AuditFinding> convert_pre_render_diagnostics(std::span<const PreRenderDiagnostic> diagnostics);

using CountMap = std::map<std::string, std::uint32_t>;  // in byte order of the key

struct FindingCorrelation {
    std::string rule_id;
    std::string canonical_stage;
    std::string canonical_source;
    std::string canonical_verdict;
    std::uint32_t merged_finding_count = 0;
    std::uint32_t merged_pre_render_count = 0;
    CountMap merged_stage_counts;
    CountMap merged_source_counts;
};

struct CorrelatedFindings {
    std::vector<AuditFinding> findings;
    std::vector<FindingCorrelation> correlations;
    std::uint32_t original_finding_count = 0;
    std::uint32_t reported_finding_count = 0;
    std::uint32_t dedup_event_count = 0;
    std::uint32_t dedup_merged_finding_count = 0;
    std::uint32_t correlated_finding_count = 0;
    CountMap stage_counts;
    CountMap source_counts;
    CountMap original_stage_counts;
    CountMap original_source_counts;
};

// Findings per stage and per source.
[[nodiscard]] std::pair<CountMap, CountMap> count_findings_by_stage_and_source(std::span<const AuditFinding> findings);

// For the title, single-main, image and heading/label rules: where exactly one finding besides
// the rule's pre-render diagnostics exists, the diagnostics fold into it (worst verdict and
// severity, weakest confidence, evidence marked with each part's origin).
[[nodiscard]] CorrelatedFindings correlate_pre_render_diagnostics(std::vector<AuditFinding> working);

}  // namespace qm::audit
