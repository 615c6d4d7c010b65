#pragma once
// The module operations that stamp and compose existing PDF files: `finalize_stamp_pdf` and
// `finalize_compose_pdf`. They hold the interpreter lock throughout.

#include "boundary/boundary_error.h"

namespace qm::boundary {

// {"ok": True, "pages_written": n}.
[[nodiscard]] BResult<PyRef> finalize_stamp_pdf(PyObject* args);
// {"ok": True, "pages_written": n, "annotation_mode": name}.
[[nodiscard]] BResult<PyRef> finalize_compose_pdf(PyObject* args);

}  // namespace qm::boundary
