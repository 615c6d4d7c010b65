#pragma once
// The render-time structure trace as the "quillmark.pdf.structure_trace.v1" report.

#include "boundary/boundary_error.h"
#include "boundary/py_ref.h"
#include "canvas/display_list.h"

namespace qm::boundary {

[[nodiscard]] BResult<PyRef> render_time_structure_trace(const canvas::Document& document);

}  // namespace qm::boundary
