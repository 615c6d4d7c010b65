#pragma once
// The fonts a render's text used and how the PDF and a raster preview resolve each of them, as
// the "quillmark.font_resolution_trace.v1" report.

#include "boundary/boundary_error.h"
#include "boundary/py_ref.h"
#include "canvas/display_list.h"
#include "fonts/registry.h"

namespace qm::boundary {

[[nodiscard]] BResult<PyRef> render_time_font_resolution_trace(const canvas::Document& document,
                                                               const fonts::FontRegistry* fonts);

}  // namespace qm::boundary
