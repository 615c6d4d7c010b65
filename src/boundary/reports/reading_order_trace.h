#pragma once
// The render-time reading-order trace: the text a render drew, page by page in drawing order,
// read from the rendered pages' command lists rather than from a PDF file, with each block's box,
// its structure tags and the element that produced it.

#include "boundary/boundary_error.h"
#include "canvas/display_list.h"
#include "fonts/registry.h"

namespace qm::boundary {

// The "quillmark.pdf.reading_order_trace.v1" report of a rendered document.
[[nodiscard]] BResult<PyRef> render_time_reading_order_trace(const canvas::Document& document,
                                                             const fonts::FontRegistry* fonts);

}  // namespace qm::boundary
