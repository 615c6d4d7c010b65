#include "audit_contract/verifier_inputs.h"

#include "audit_contract/findings_order.h"

namespace qm::audit_contract {

namespace {

bool holds_true(const std::optional<bool>& flag) { return flag.value_or(false); }

bool summary_count_positive(const PaginationTraceSummary* summary,
                            std::optional<std::int64_t> PaginationTraceSummary::*field) {
    return summary != nullptr && (summary->*field).value_or(0) > 0;
}

bool collapse_detected(const DiagnosticSignals& signals, const PaginationTraceSummary* summary) {
    return holds_true(signals.layout_collapse_detected) ||
           summary_count_positive(summary, &PaginationTraceSummary::low_coverage_page_count);
}

}  // namespace

std::uint32_t append_guard_ids(const DiagnosticSignals& signals, const PaginationTraceSummary* summary,
                               const GuardIds& guards, std::vector<std::string>& failed_ids) {
    const std::pair<bool, std::string_view> conditions[] = {
        {holds_true(signals.page_count_mismatch), guards.page_count},
        {collapse_detected(signals, summary), guards.collapse},
        {holds_true(signals.typography_spacing_drift_detected), guards.spacing},
        {holds_true(signals.sparse_page_header_omission_detected), guards.sparse_page_header},
    };
    std::uint32_t appended = 0;
    for (const auto& [holds, guard] : conditions) {
        if (!holds || ids_include_guard(failed_ids, guard)) continue;
        failed_ids.emplace_back(guard);
        ++appended;
    }
    return appended;
}

std::vector<std::string> gate_reason_codes(const DiagnosticSignals* signals, const PaginationTraceSummary* summary) {
    std::vector<std::string> codes;
    if (signals == nullptr) return codes;
    const std::pair<bool, std::string_view> conditions[] = {
        {holds_true(signals->page_count_mismatch), "page_count_mismatch"},
        {collapse_detected(*signals, summary), "layout_collapse_detected"},
        {holds_true(signals->pagination_overflow_detected) ||
             summary_count_positive(summary, &PaginationTraceSummary::overflow_event_count),
         "pagination_overflow_detected"},
        {holds_true(signals->token_fragmentation_detected), "token_fragmentation_detected"},
        {holds_true(signals->typography_wrap_drift_detected), "typography_wrap_drift_detected"},
        {holds_true(signals->typography_spacing_drift_detected), "typography_spacing_drift_detected"},
        {holds_true(signals->sparse_page_header_omission_detected), "sparse_page_header_omission_detected"},
        {holds_true(signals->semantic_table_alignment_drift), "semantic_table_alignment_drift"},
    };
    for (const auto& [holds, code] : conditions) {
        if (holds) codes.emplace_back(code);
    }
    return codes;
}

}  // namespace qm::audit_contract
