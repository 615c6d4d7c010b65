#pragma once
// How a document's image sources resolve, as the "quillmark.asset_resolution_trace.v1" report.

#include <string_view>

#include "boundary/boundary_error.h"
#include "boundary/py_ref.h"
#include "engine/engine_build.h"

namespace qm::boundary {

[[nodiscard]] BResult<PyRef> render_time_asset_resolution_trace(const engine::PdfEngine& engine,
                                                                std::string_view html);

}  // namespace qm::boundary
