#pragma once
// The parts of trace reports that every report writes the same way.

#include <span>

#include "boundary/boundary_error.h"
#include "boundary/py_ref.h"
#include "trace/report_frame.h"

namespace qm::boundary {

// A list of {"code", "page" when present, "message"} dicts, in order.
[[nodiscard]] BResult<PyRef> trace_warnings_to_list(std::span<const trace::TraceWarning> warnings);

}  // namespace qm::boundary
