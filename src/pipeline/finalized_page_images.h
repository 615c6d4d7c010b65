#pragma once
// Page images of a finished PDF file for the engine: the PDF page rasteriser run with the
// engine's fonts and text option, its work reported to the performance log.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "engine/engine_build.h"
#include "engine/engine_error.h"

namespace qm::pipeline {

// One PNG per page of the file at `path`, at `dpi` (0 means 150). On success the performance log
// gets the span and the "pages" count "raster.finalized_pdf", then the debug summary is written.
[[nodiscard]] Result<std::vector<std::vector<std::uint8_t>>, engine::EngineError> render_finalized_pdf_image_pages(
    const engine::PdfEngine& engine, const std::string& path, std::uint32_t dpi,
    const std::function<void(std::string_view operation)>& write_debug_summary);

}  // namespace qm::pipeline
