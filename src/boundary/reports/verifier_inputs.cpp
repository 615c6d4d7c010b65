#include "boundary/reports/verifier_inputs.h"

#include <cstdint>
#include <string>
#include <string_view>

#include "boundary/convert.h"
#include "boundary/result_builders.h"

namespace qm::boundary {

namespace {

using audit_contract::DiagnosticSignals;
using audit_contract::PaginationTraceSummary;

template <typename Record, typename Value>
struct Field {
    std::string_view key;
    std::optional<Value> Record::*member;
};

using SignalFlag = Field<DiagnosticSignals, bool>;
using SignalCount = Field<DiagnosticSignals, std::int64_t>;
using SummaryCount = Field<PaginationTraceSummary, std::int64_t>;

constexpr SignalFlag kSignalFlags[] = {
    {"page_count_mismatch", &DiagnosticSignals::page_count_mismatch},
    {"layout_collapse_detected", &DiagnosticSignals::layout_collapse_detected},
    {"pagination_overflow_detected", &DiagnosticSignals::pagination_overflow_detected},
    {"token_fragmentation_detected", &DiagnosticSignals::token_fragmentation_detected},
    {"typography_wrap_drift_detected", &DiagnosticSignals::typography_wrap_drift_detected},
    {"typography_spacing_drift_detected", &DiagnosticSignals::typography_spacing_drift_detected},
    {"sparse_page_header_omission_detected", &DiagnosticSignals::sparse_page_header_omission_detected},
    {"semantic_table_alignment_drift", &DiagnosticSignals::semantic_table_alignment_drift},
};

constexpr SignalCount kSignalCounts[] = {
    {"low_coverage_page_count", &DiagnosticSignals::low_coverage_page_count},
    {"token_fragmentation_block_count", &DiagnosticSignals::token_fragmentation_block_count},
    {"wrap_drift_block_count", &DiagnosticSignals::wrap_drift_block_count},
    {"suspicious_char_width_block_count", &DiagnosticSignals::suspicious_char_width_block_count},
    {"missing_header_cell_count", &DiagnosticSignals::missing_header_cell_count},
    {"semantic_table_row_risk_count", &DiagnosticSignals::semantic_table_row_risk_count},
    {"fragmented_table_cell_count", &DiagnosticSignals::fragmented_table_cell_count},
};

constexpr SummaryCount kSummaryCounts[] = {
    {"page_count", &PaginationTraceSummary::page_count},
    {"event_count", &PaginationTraceSummary::event_count},
    {"transition_count", &PaginationTraceSummary::transition_count},
    {"page_transition_count", &PaginationTraceSummary::page_transition_count},
    {"frame_transition_count", &PaginationTraceSummary::frame_transition_count},
    {"placement_count", &PaginationTraceSummary::placement_count},
    {"split_count", &PaginationTraceSummary::split_count},
    {"overflow_event_count", &PaginationTraceSummary::overflow_event_count},
    {"recoverable_overflow_count", &PaginationTraceSummary::recoverable_overflow_count},
    {"fatal_overflow_count", &PaginationTraceSummary::fatal_overflow_count},
    {"low_coverage_page_count", &PaginationTraceSummary::low_coverage_page_count},
    {"flowable_overlap_count", &PaginationTraceSummary::flowable_overlap_count},
    {"text_overlap_count", &PaginationTraceSummary::text_overlap_count},
};

// The present, non-None value under the key, converted.
template <typename Value>
BResult<std::optional<Value>> read_optional_key(PyObject* dict, std::string_view key,
                                                BResult<Value> (*convert)(PyObject*)) {
    std::optional<PyRef> value = TRY(py_dict_get_str(dict, key));
    if (!value || py_is_none(value->get())) return std::optional<Value>();
    return std::optional<Value>(TRY(convert(value->get())));
}

template <typename Record, typename Value>
BResult<Unit> read_fields(PyObject* dict, std::span<const Field<Record, Value>> fields, Record& record,
                          BResult<Value> (*convert)(PyObject*)) {
    for (const auto& field : fields) record.*field.member = TRY(read_optional_key(dict, field.key, convert));
    return Unit{};
}

// None or absent: no record; otherwise the object must be a dict.
BResult<bool> supplied_dict(PyObject* object, std::string_view not_dict_message) {
    if (object == nullptr || py_is_none(object)) return false;
    auto is_dict = py_isinstance_builtin(object, "dict");
    if (!is_dict || !*is_dict) return make_err(BoundaryError::value_error(std::string(not_dict_message)));
    return true;
}

template <typename Record>
BResult<Unit> write_counts(PyObject* dict, std::span<const Field<Record, std::int64_t>> fields, const Record& record) {
    for (const auto& field : fields) {
        if (const auto& value = record.*field.member) TRY(py_dict_set_i64(dict, field.key, *value));
    }
    return Unit{};
}

}  // namespace

BResult<std::optional<DiagnosticSignals>> parse_diagnostic_signals(PyObject* object) {
    if (!TRY(supplied_dict(object, "diagnostic_signals must be a dict when supplied"))) {
        return std::optional<DiagnosticSignals>();
    }
    DiagnosticSignals signals;
    TRY((read_fields<DiagnosticSignals, bool>(object, kSignalFlags, signals, py_to_bool)));
    TRY((read_fields<DiagnosticSignals, std::int64_t>(object, kSignalCounts, signals, py_to_i64)));
    return std::optional<DiagnosticSignals>(signals);
}

BResult<std::optional<PaginationTraceSummary>> parse_pagination_trace_summary(PyObject* object) {
    if (!TRY(supplied_dict(object, "pagination_trace_summary must be a dict when supplied"))) {
        return std::optional<PaginationTraceSummary>();
    }
    PaginationTraceSummary summary;
    TRY((read_fields<PaginationTraceSummary, std::int64_t>(object, kSummaryCounts, summary, py_to_i64)));
    return std::optional<PaginationTraceSummary>(summary);
}

BResult<PyRef> diagnostic_signals_to_dict(const DiagnosticSignals& signals) {
    PyRef dict = py_dict_new();
    for (const auto& field : kSignalFlags) {
        if (const auto& value = signals.*field.member) TRY(py_dict_set_bool(dict.get(), field.key, *value));
    }
    TRY(write_counts<DiagnosticSignals>(dict.get(), kSignalCounts, signals));
    return dict;
}

BResult<PyRef> pagination_trace_summary_to_dict(const PaginationTraceSummary& summary) {
    PyRef dict = py_dict_new();
    TRY(write_counts<PaginationTraceSummary>(dict.get(), kSummaryCounts, summary));
    return dict;
}

}  // namespace qm::boundary
