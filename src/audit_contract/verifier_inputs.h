#pragma once
// The verifiers' two optional caller inputs, and what the gates make of them: the guard ids a
// gate appends to its failed ids and the reason codes it lists. Fields are in read, write and
// dict order; counts are kept exactly as given, negative ones included.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qm::audit_contract {

struct DiagnosticSignals {
    std::optional<bool> page_count_mismatch;
    std::optional<bool> layout_collapse_detected;
    std::optional<bool> pagination_overflow_detected;
    std::optional<bool> token_fragmentation_detected;
    std::optional<bool> typography_wrap_drift_detected;
    std::optional<bool> typography_spacing_drift_detected;
    std::optional<bool> sparse_page_header_omission_detected;
    std::optional<bool> semantic_table_alignment_drift;
    std::optional<std::int64_t> low_coverage_page_count;
    std::optional<std::int64_t> token_fragmentation_block_count;
    std::optional<std::int64_t> wrap_drift_block_count;
    std::optional<std::int64_t> suspicious_char_width_block_count;
    std::optional<std::int64_t> missing_header_cell_count;
    std::optional<std::int64_t> semantic_table_row_risk_count;
    std::optional<std::int64_t> fragmented_table_cell_count;
};

// The first thirteen summary counters of the pagination trace.
struct PaginationTraceSummary {
    std::optional<std::int64_t> page_count;
    std::optional<std::int64_t> event_count;
    std::optional<std::int64_t> transition_count;
    std::optional<std::int64_t> page_transition_count;
    std::optional<std::int64_t> frame_transition_count;
    std::optional<std::int64_t> placement_count;
    std::optional<std::int64_t> split_count;
    std::optional<std::int64_t> overflow_event_count;
    std::optional<std::int64_t> recoverable_overflow_count;
    std::optional<std::int64_t> fatal_overflow_count;
    std::optional<std::int64_t> low_coverage_page_count;
    std::optional<std::int64_t> flowable_overlap_count;
    std::optional<std::int64_t> text_overlap_count;
};

// The guard ids of one report family, in the order they are tested.
struct GuardIds {
    std::string_view page_count;
    std::string_view collapse;
    std::string_view spacing;
    std::string_view sparse_page_header;
};

inline constexpr GuardIds kPmrGuardIds = {"pmr.layout.page_count_guard", "pmr.layout.collapse_guard",
                                          "pmr.typography.spacing_guard", "pmr.visual.sparse_page_header_guard"};
inline constexpr GuardIds kA11yGuardIds = {"qm.a11y.layout.page_count_guard", "qm.a11y.layout.collapse_guard",
                                           "qm.a11y.typography.spacing_guard",
                                           "qm.a11y.visual.sparse_page_header_guard"};

// Appends each guard whose condition holds and that the list lacks; returns how many were
// appended (each one more gate error). The caller applies guards only when signals were given.
std::uint32_t append_guard_ids(const DiagnosticSignals& signals, const PaginationTraceSummary* summary,
                               const GuardIds& guards, std::vector<std::string>& failed_ids);

// The gate's reason codes, in their fixed order. Empty when no signals were given.
[[nodiscard]] std::vector<std::string> gate_reason_codes(const DiagnosticSignals* signals,
                                                         const PaginationTraceSummary* summary);

}  // namespace qm::audit_contract
