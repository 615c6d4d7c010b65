#pragma once
// The render-time structure trace as the "quillmark.pdf.structure_trace.v1" report.

#include "boundary/boundary_error.h"
#include "boundary/py_ref.h"
#include "canvas/display_list.h"

namespace qm::boundary {

// The catalog facts ("struct_tree_root_present", "mark_info_present", "marked_true_present") are
// those of the PDF the render writes: true exactly for a profile that writes tagged structure,
// whatever tags the pages record for the traces.
[[nodiscard]] BResult<PyRef> render_time_structure_trace(const canvas::Document& document, bool tagged_output);

}  // namespace qm::boundary
