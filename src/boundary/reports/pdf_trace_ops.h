#pragma once
// Traces of existing PDF files for Python. Module-level operations; the handle is not used.

#include "boundary/boundary_error.h"

namespace qm::boundary {

// (path) → "quillmark.pdf.structure_trace.v1"; a file that cannot be read is a ValueError.
[[nodiscard]] BResult<PyRef> export_pdf_structure_trace(PyObject* args);
// (path) → "quillmark.pdf.reading_order_trace.v1"; a bad file is a report with "ok" false.
[[nodiscard]] BResult<PyRef> export_pdf_reading_order_trace(PyObject* args);
// (path) → "quillmark.pdf.page_text_extract.v1"; a bad file is a report with "ok" false.
[[nodiscard]] BResult<PyRef> extract_pdf_page_texts(PyObject* args);
// (path, mode) → "quillmark.pdf.ua_seed_verify.v1"; the mode is "off", "warn" or "error" (blank
// is "error"), anything else a ValueError before the file is read.
[[nodiscard]] BResult<PyRef> verify_pdf_ua_seed(PyObject* args);

}  // namespace qm::boundary
