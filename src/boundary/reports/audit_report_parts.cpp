#include "boundary/reports/audit_report_parts.h"

#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <utility>

#include "audit_contract/embedded_registries.h"
#include "boundary/convert.h"
#include "boundary/result_builders.h"
#include "engine/output_hash.h"

namespace qm::boundary {

namespace {

using audit_contract::DiagnosticSignals;
using audit_contract::PaginationTraceSummary;

std::string sha256_of_text(std::string_view text) {
    return engine::sha256_hex(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

template <typename Record>
struct ReportedCount {
    std::string_view key;
    std::optional<std::int64_t> Record::*member;
};

constexpr ReportedCount<PaginationTraceSummary> kSummarySignalCounts[] = {
    {"pagination_page_count", &PaginationTraceSummary::page_count},
    {"pagination_overflow_event_count", &PaginationTraceSummary::overflow_event_count},
    {"pagination_low_coverage_page_count", &PaginationTraceSummary::low_coverage_page_count},
    {"pagination_flowable_overlap_count", &PaginationTraceSummary::flowable_overlap_count},
    {"pagination_text_overlap_count", &PaginationTraceSummary::text_overlap_count},
    {"pagination_transition_count", &PaginationTraceSummary::transition_count},
};

constexpr ReportedCount<DiagnosticSignals> kDiagnosticSignalCounts[] = {
    {"diagnostic_low_coverage_page_count", &DiagnosticSignals::low_coverage_page_count},
    {"diagnostic_token_fragmentation_block_count", &DiagnosticSignals::token_fragmentation_block_count},
    {"diagnostic_wrap_drift_block_count", &DiagnosticSignals::wrap_drift_block_count},
    {"diagnostic_suspicious_char_width_block_count", &DiagnosticSignals::suspicious_char_width_block_count},
    {"diagnostic_missing_header_cell_count", &DiagnosticSignals::missing_header_cell_count},
    {"diagnostic_semantic_table_row_risk_count", &DiagnosticSignals::semantic_table_row_risk_count},
    {"diagnostic_fragmented_table_cell_count", &DiagnosticSignals::fragmented_table_cell_count},
};

template <typename Record>
BResult<Unit> set_present_counts(PyObject* dict, std::span<const ReportedCount<Record>> counts, const Record* record) {
    if (record == nullptr) return Unit{};
    for (const auto& count : counts) {
        if (const auto& value = record->*count.member) TRY(py_dict_set_i64(dict, count.key, *value));
    }
    return Unit{};
}

std::uint32_t saturating_sum(std::uint32_t a, std::uint32_t b) {
    return b > std::numeric_limits<std::uint32_t>::max() - a ? std::numeric_limits<std::uint32_t>::max() : a + b;
}

}  // namespace

std::string sha256_prefixed(std::string_view hex) { return "sha256:" + std::string(hex); }

AuditedArtifacts audited_artifacts(std::string html_path, std::string_view html_text, std::string css_path,
                                   std::string_view css_text) {
    return AuditedArtifacts{std::move(html_path), std::move(css_path), sha256_of_text(html_text),
                            sha256_of_text(css_text)};
}

BResult<PyRef> artifacts_dict(const AuditedArtifacts& artifacts, bool css_linked) {
    PyRef dict = py_dict_new();
    PyObject* d = dict.get();
    TRY(py_dict_set_string(d, "html_hash", sha256_prefixed(artifacts.html_sha256)));
    TRY(py_dict_set_string(d, "css_hash", sha256_prefixed(artifacts.css_sha256)));
    TRY(py_dict_set_bool(d, "css_linked", css_linked));
    TRY(py_dict_set_str(d, "packaging_mode", css_linked ? "linked-css" : "separate-files"));
    return dict;
}

BResult<PyRef> signal_counts_dict(const audit_contract::DomSignalCounts& counts, const PaginationTraceSummary* summary,
                                  const DiagnosticSignals* signals) {
    PyRef dict = py_dict_new();
    PyObject* d = dict.get();
    TRY(py_dict_set_u32(d, "figure_alt_over_budget_count", counts.figure_alt_over_budget_count));
    TRY(py_dict_set_u32(d, "figure_caption_redundancy_count", counts.figure_caption_redundancy_count));
    TRY(py_dict_set_u32(d, "dl_fragmentation_count", counts.dl_fragmentation_count));
    TRY(py_dict_set_u32(d, "redundant_aria_count",
                        saturating_sum(counts.redundant_role_native_count, counts.redundant_state_native_count)));
    TRY(set_present_counts<PaginationTraceSummary>(d, kSummarySignalCounts, summary));
    TRY(set_present_counts<DiagnosticSignals>(d, kDiagnosticSignalCounts, signals));
    return dict;
}

BResult<Unit> set_location_facts(PyObject* dict, std::span<const audit_contract::LocationFact> facts) {
    for (const audit_contract::LocationFact& fact : facts) {
        if (fact.page) {
            TRY(py_dict_set_u32(dict, fact.key, *fact.page));
        } else {
            TRY(py_dict_set_str(dict, fact.key, fact.value));
        }
    }
    return Unit{};
}

BResult<Unit> set_contract_identity_keys(PyObject* tooling) {
    const audit_contract::AuditContractIdentity identity = audit_contract::audit_contract_identity();
    TRY(py_dict_set_str(tooling, "audit_contract_id", identity.contract_id));
    TRY(py_dict_set_str(tooling, "audit_contract_version", identity.contract_version));
    TRY(py_dict_set_string(tooling, "audit_contract_fingerprint", sha256_prefixed(identity.contract_fingerprint)));
    TRY(py_dict_set_string(tooling, "audit_registry_hash", sha256_prefixed(identity.audit_registry_hash)));
    TRY(py_dict_set_string(tooling, "wcag20aa_registry_hash", sha256_prefixed(identity.wcag20aa_registry_hash)));
    TRY(py_dict_set_string(tooling, "section508_html_registry_hash",
                           sha256_prefixed(identity.section508_html_registry_hash)));
    return Unit{};
}

BResult<std::string> py_utc_now_isoformat_z() {
    PyRef datetime_module = TRY(py_import_module("datetime"));
    PyRef timezone = TRY(py_get_attr(datetime_module.get(), "timezone"));
    PyRef utc = TRY(py_get_attr(timezone.get(), "utc"));
    PyRef datetime_class = TRY(py_get_attr(datetime_module.get(), "datetime"));
    PyRef now = TRY(py_datetime_now(datetime_class.get(), std::move(utc)));
    PyRef iso = TRY(py_call_method0(now.get(), "isoformat"));
    std::string text = TRY(py_str_to_string(iso.get()));
    constexpr std::string_view kUtcOffset = "+00:00";
    for (std::size_t at = text.find(kUtcOffset); at != std::string::npos; at = text.find(kUtcOffset, at + 1)) {
        text.replace(at, kUtcOffset.size(), "Z");
    }
    return text;
}

}  // namespace qm::boundary
