#pragma once
// The PdfEngine methods that render many HTML documents into one PDF: in memory or into a file,
// with one stylesheet for all or one per document, on the calling thread or on worker threads.
// The render runs without the interpreter lock; a file output replaces its path only when whole.

#include "boundary/boundary_error.h"
#include "engine/engine_build.h"

namespace qm::boundary {

[[nodiscard]] BResult<PyRef> render_pdf_batch(engine::PdfEngine& engine, PyObject* args);
[[nodiscard]] BResult<PyRef> render_pdf_batch_parallel(engine::PdfEngine& engine, PyObject* args);
[[nodiscard]] BResult<PyRef> render_pdf_batch_with_css(engine::PdfEngine& engine, PyObject* args);
[[nodiscard]] BResult<PyRef> render_pdf_batch_to_file(engine::PdfEngine& engine, PyObject* args);
[[nodiscard]] BResult<PyRef> render_pdf_batch_to_file_parallel(engine::PdfEngine& engine, PyObject* args);
[[nodiscard]] BResult<PyRef> render_pdf_batch_with_css_to_file(engine::PdfEngine& engine, PyObject* args);
// (bytes written, [page data dict or None per document]).
[[nodiscard]] BResult<PyRef> render_pdf_batch_to_file_parallel_with_page_data(engine::PdfEngine& engine,
                                                                             PyObject* args);

}  // namespace qm::boundary
