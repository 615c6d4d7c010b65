#pragma once
// The render pipeline as the batches see it. No Python in here: the batch tests and benchmarks
// build on it too.

#include "batch/compiled_document.h"
#include "batch/document_renderer.h"
#include "engine/engine_build.h"

namespace qm::boundary {

// Renders under the engine's file-access policy, built once and shared by every thread of the
// batch. The engine must outlive the renderer and every prepared style.
[[nodiscard]] batch::DocumentRenderer pipeline_document_renderer(const engine::PdfEngine& engine);

// The prototype render of a compiled document (document 0), under the same policy. The engine
// must outlive the renderer.
[[nodiscard]] batch::PrototypeRenderer pipeline_prototype_renderer(const engine::PdfEngine& engine);

}  // namespace qm::boundary
