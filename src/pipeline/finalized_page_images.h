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

// "[quillmark][pdf] page {n}: {message}".
[[nodiscard]] std::string pdf_page_left_out_text(std::uint32_t page, std::string_view message);
// The "jit.pdf_page_left_out" line.
[[nodiscard]] std::string pdf_page_left_out_event(std::uint32_t page, std::string_view message);

// One PNG per page of the file at `path`, at `dpi` (0 means 150). On success what the pages left
// out is written to standard error and, when the engine keeps one, to the JIT log, the
// performance log gets the span and the "pages" count "raster.finalized_pdf", then the debug
// summary is written.
[[nodiscard]] Result<std::vector<std::vector<std::uint8_t>>, engine::EngineError> render_finalized_pdf_image_pages(
    const engine::PdfEngine& engine, const std::string& path, std::uint32_t dpi,
    const std::function<void(std::string_view operation)>& write_debug_summary);

}  // namespace qm::pipeline
