#pragma once
// The paged-media-rank evaluation: thirteen fixed audits over the DOM signals, the engine's
// metadata and the caller's pagination counters, weighed into category scores, an overall score
// and confidence with its band, and a gate.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "audit_contract/pmr_report.h"
#include "audit_contract/verifier_inputs.h"

namespace qm::audit {

struct PmrInputs {
    std::optional<std::int64_t> component_overflow_count;
    std::optional<std::int64_t> component_known_loss_count;
    std::optional<std::int64_t> source_page_count;
    std::optional<std::int64_t> render_page_count;
    std::optional<std::int64_t> review_queue_count;
    std::optional<std::uint64_t> html_bytes;
    std::optional<std::uint64_t> css_bytes;
    std::optional<audit_contract::PaginationTraceSummary> pagination_trace_summary;
};

// Appends one audit row with the definition's fields; the score is 1, 0.5 or 0 for a scored
// pass, warn or fail. An id without a definition is an internal fault.
void pmr_audit_score(std::vector<audit_contract::PmrAuditRow>& rows, std::string_view audit_id,
                     std::string_view verification_mode, std::string_view verdict, bool scored, std::string message,
                     std::vector<audit_contract::PmrEvidence> evidence, std::optional<std::string> fix_hint);

// Never fails. The gate mode is trimmed and lowercased, blank meaning "error"; any other word
// than "off" and "warn" gates as "error".
[[nodiscard]] audit_contract::PmrEvaluation evaluate_pmr_audits(std::optional<std::string_view> document_lang,
                                                                std::optional<std::string_view> document_title,
                                                                std::string_view html, std::string_view profile,
                                                                std::string_view mode, const PmrInputs& inputs);

// Halves away from zero, to two decimals.
[[nodiscard]] double round_to_hundredths(double value);

}  // namespace qm::audit
