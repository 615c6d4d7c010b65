#pragma once
// The render-time pagination trace as the "quillmark.pagination_trace.v1" report.

#include "boundary/boundary_error.h"
#include "boundary/py_ref.h"
#include "canvas/display_list.h"
#include "fonts/registry.h"

namespace qm::boundary {

[[nodiscard]] BResult<PyRef> render_time_pagination_trace(const canvas::Document& document,
                                                          const fonts::FontRegistry* fonts);

}  // namespace qm::boundary
