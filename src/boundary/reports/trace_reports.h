#pragma once
// The parts of trace reports that every report writes the same way.

#include <cstdint>
#include <span>
#include <string_view>

#include "base/numeric.h"
#include "boundary/boundary_error.h"
#include "boundary/py_ref.h"
#include "trace/report_frame.h"

namespace qm::boundary {

// One more of a report's counters, which stop at the largest value.
inline void count_one(std::uint32_t& counter) { counter = saturating_add(counter, 1u); }

// A list of {"code", "page" when present, "message"} dicts, in order.
[[nodiscard]] BResult<PyRef> trace_warnings_to_list(std::span<const trace::TraceWarning> warnings);

// A new render-time report: "schema", "schema_version", "extractor", "source" "engine_render_time".
[[nodiscard]] BResult<PyRef> render_time_report_head(std::string_view schema, std::string_view extractor);

// {"x", "y", "w", "h"} of the box from (x0, y0) to (x1, y1); a negative or NaN side is 0.
[[nodiscard]] BResult<PyRef> corner_box_to_dict(float x0, float y0, float x1, float y1);

}  // namespace qm::boundary
