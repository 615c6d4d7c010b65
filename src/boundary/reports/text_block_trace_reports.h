#pragma once
// The render-time traces judged from the text blocks of the pages: typography drift
// ("quillmark.typography_drift_trace.v1") and region text alignment
// ("quillmark.region_text_alignment_trace.v1").

#include "boundary/boundary_error.h"
#include "boundary/py_ref.h"
#include "canvas/display_list.h"
#include "fonts/registry.h"

namespace qm::boundary {

[[nodiscard]] BResult<PyRef> render_time_typography_drift_trace(const canvas::Document& document,
                                                                const fonts::FontRegistry* fonts);
[[nodiscard]] BResult<PyRef> render_time_region_text_alignment_trace(const canvas::Document& document,
                                                                     const fonts::FontRegistry* fonts);

}  // namespace qm::boundary
