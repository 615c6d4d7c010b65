#pragma once
// The paged-media-rank (PMR) evaluation as the report reads it, and the report's own
// computations: the gate tightened by the diagnostic-signal guards and the blocking audit
// summary (the rows that block or need attention, worst first, with their location facts).

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "audit_contract/evidence_facts.h"
#include "audit_contract/verifier_inputs.h"

namespace qm::audit_contract {

struct PmrEvidence {
    std::vector<std::pair<std::string, std::string>> values;
    std::optional<std::string> selector;
    std::optional<std::string> diagnostic_ref;
};

// One evaluated audit; field order is the order of its dict.
struct PmrAuditRow {
    std::string audit_id;
    std::string category;
    double weight = 0;
    std::string klass;  // "class"
    std::string verification_mode;
    std::string severity;
    std::string stage;
    std::string source;
    std::string verdict;
    bool scored = false;
    std::optional<double> score;
    std::string message;
    std::optional<std::string> fix_hint;
    std::vector<PmrEvidence> evidence;
};

struct PmrCategoryResult {
    std::string id;
    std::string name;
    double weight = 0;
    double score = 0;
    double confidence = 0;
    std::uint32_t audit_count = 0;
    std::uint32_t fail_count = 0;
    std::uint32_t warn_count = 0;
};

struct PmrManualDebtItem {
    std::string id;
    std::string reason;
    std::string severity;
    std::optional<std::string> category;
};

struct PmrGate {
    std::string mode;  // lower case
    std::vector<std::string> failed_audit_ids;
    std::uint32_t error_count = 0;
    std::uint32_t warn_count = 0;
    bool ok = true;
};

// The DOM signal counts both verifier reports list under "signal_counts".
struct DomSignalCounts {
    std::uint32_t figure_alt_over_budget_count = 0;
    std::uint32_t figure_caption_redundancy_count = 0;
    std::uint32_t dl_fragmentation_count = 0;
    std::uint32_t redundant_role_native_count = 0;
    std::uint32_t redundant_state_native_count = 0;
};

struct PmrEvaluation {
    std::string profile;
    double score = 0;
    double confidence = 0;
    double raw_score = 0;
    std::string band;  // "excellent" | "good" | "watch" | "poor"
    PmrGate gate;
    std::vector<PmrCategoryResult> categories;
    std::vector<PmrAuditRow> rows;
    DomSignalCounts signal_counts;
    std::vector<PmrManualDebtItem> debt_items;
    std::uint32_t debt_item_count = 0;
    std::uint32_t debt_high_risk_count = 0;
    std::uint32_t evaluated_audit_count = 0;
    std::uint32_t applicable_audit_count = 0;
    std::uint32_t scored_audit_count = 0;
    std::uint32_t manual_needed_count = 0;
    std::uint32_t not_evaluated_audit_count = 0;
    bool css_linked = false;
};

// The evaluation's gate with the PMR guards of the signals appended (none without signals):
// each added guard is one more error and makes the gate fail. The warn count is unchanged.
[[nodiscard]] PmrGate tighten_pmr_gate(const PmrGate& gate, const DiagnosticSignals* signals,
                                       const PaginationTraceSummary* summary);

// The blocking summary looks at no more rows than this, skipped duplicates included.
inline constexpr std::size_t kPmrBlockingRowLimit = 20;

struct PmrBlockingEntry {
    const PmrAuditRow* row = nullptr;
    bool gate_failed = false;
    std::optional<std::string> selector;
    std::vector<LocationFact> location_facts;
    std::optional<std::vector<std::string>> suspect_cause_codes;
    std::optional<std::string> diagnostic_ref;
    std::optional<std::string> failure_kind;
    std::optional<std::string> observed_value;
    std::optional<std::string> expected_value;
    std::optional<std::string_view> remediation_hint;
};

// Rows whose id is failed or whose verdict needs attention, in findings order, the first
// kPmrBlockingRowLimit of them, without repeats of (audit id, selector, diagnostic reference).
[[nodiscard]] std::vector<PmrBlockingEntry> pmr_blocking_entries(std::span<const PmrAuditRow> rows,
                                                                 std::span<const std::string> failed_audit_ids);

}  // namespace qm::audit_contract
