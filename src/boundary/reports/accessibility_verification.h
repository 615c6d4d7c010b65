#pragma once
// The four verification methods of the engine: the accessibility verifier and the
// paged-media-rank audit, over HTML and CSS given as text (written to private temporary files
// for the run) or as files that already exist.

#include "boundary/boundary_error.h"
#include "engine/engine_build.h"

namespace qm::boundary {

[[nodiscard]] BResult<PyRef> verify_accessibility_html(engine::PdfEngine& engine, PyObject* args);
[[nodiscard]] BResult<PyRef> verify_accessibility_artifacts(engine::PdfEngine& engine, PyObject* args);
[[nodiscard]] BResult<PyRef> verify_paged_media_rank_html(engine::PdfEngine& engine, PyObject* args);
[[nodiscard]] BResult<PyRef> verify_paged_media_rank_artifacts(engine::PdfEngine& engine, PyObject* args);

}  // namespace qm::boundary
