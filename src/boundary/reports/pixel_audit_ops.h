#pragma once
// Audits of page images for Python. Module-level operations; the handle is not used.

#include "boundary/boundary_error.h"

namespace qm::boundary {

// (preview path) → "quillmark.contrast.render_seed.v1".
[[nodiscard]] BResult<PyRef> audit_contrast_render_png(PyObject* args);
// (source preview path, render preview path) → "quillmark.visual.sparse_page_pair.v1".
[[nodiscard]] BResult<PyRef> audit_sparse_page_visual_pair(PyObject* args);

}  // namespace qm::boundary
