#pragma once
// PdfEngine.compile_pdf and the methods of a compiled document. Arguments are converted before
// the work, which runs without the interpreter lock; the hash path is converted after it.

#include "batch/compiled_document.h"
#include "boundary/boundary_error.h"
#include "engine/engine_build.h"

namespace qm::boundary {

[[nodiscard]] BResult<PyRef> compile_pdf(engine::PdfEngine& engine, PyObject* args);

[[nodiscard]] BResult<PyRef> compiled_document_stats(const batch::CompiledDocument& document, PyObject* args);
[[nodiscard]] BResult<PyRef> compiled_render_pdf(const batch::CompiledDocument& document, PyObject* args);
[[nodiscard]] BResult<PyRef> compiled_render_pdf_batch(const batch::CompiledDocument& document, PyObject* args);
[[nodiscard]] BResult<PyRef> compiled_render_pdf_to_file(const batch::CompiledDocument& document, PyObject* args);
[[nodiscard]] BResult<PyRef> compiled_render_pdf_bindings(const batch::CompiledDocument& document, PyObject* args);
[[nodiscard]] BResult<PyRef> compiled_render_pdf_bindings_to_file(const batch::CompiledDocument& document,
                                                                  PyObject* args);

[[nodiscard]] BResult<PyRef> compiled_render_pdf_reflow_bindings(const batch::CompiledDocument& document,
                                                                PyObject* args);
[[nodiscard]] BResult<PyRef> compiled_render_pdf_reflow_bindings_to_file(const batch::CompiledDocument& document,
                                                                        PyObject* args);

}  // namespace qm::boundary
