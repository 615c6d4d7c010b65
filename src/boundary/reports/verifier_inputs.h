#pragma once
// The verifiers' optional caller inputs: the diagnostic signals and the pagination trace
// summary dicts, read into records and written back into reports. Fields are read in their
// order and the first failure wins; counts are kept as given.

#include <optional>

#include "audit_contract/verifier_inputs.h"
#include "boundary/boundary_error.h"

namespace qm::boundary {

// Null or None: no record. Not a dict: ValueError "diagnostic_signals must be a dict when
// supplied". A present flag must be a bool (TypeError "expected bool"); a present count goes
// through the host's 64-bit integer conversion, whose error passes unchanged.
[[nodiscard]] BResult<std::optional<audit_contract::DiagnosticSignals>> parse_diagnostic_signals(PyObject* object);
// The same with "pagination_trace_summary must be a dict when supplied".
[[nodiscard]] BResult<std::optional<audit_contract::PaginationTraceSummary>> parse_pagination_trace_summary(
    PyObject* object);

// Present fields only, in field order.
[[nodiscard]] BResult<PyRef> diagnostic_signals_to_dict(const audit_contract::DiagnosticSignals& signals);
[[nodiscard]] BResult<PyRef> pagination_trace_summary_to_dict(const audit_contract::PaginationTraceSummary& summary);

}  // namespace qm::boundary
