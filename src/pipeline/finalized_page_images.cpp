#include "pipeline/finalized_page_images.h"

#include <chrono>
#include <cstdio>

#include "base/elapsed_time.h"

#include "pdfcontent/page_driver.h"
#include "trace/json_line.h"

namespace qm::pipeline {

namespace {

engine::EngineError engine_error(pdfcontent::PdfRasterError error) {
    if (auto* io = std::get_if<IoError>(&error.cause)) return {engine::Io{std::move(*io)}};
    raster::RasterError& raster = std::get<raster::RasterError>(error.cause);
    if (raster.kind == raster::RasterError::Kind::Asset) return {engine::AssetFailure{std::move(raster.message)}};
    return {engine::InvalidConfiguration{std::move(raster.message)}};
}

}  // namespace

std::string pdf_page_left_out_text(std::uint32_t page, std::string_view message) {
    return "[quillmark][pdf] page " + std::to_string(page) + ": " + std::string(message);
}

std::string pdf_page_left_out_event(std::uint32_t page, std::string_view message) {
    return trace::JsonLine("jit.pdf_page_left_out").number("page", page).text("message", message).finish();
}

Result<std::vector<std::vector<std::uint8_t>>, engine::EngineError> render_finalized_pdf_image_pages(
    const engine::PdfEngine& engine, const std::string& path, std::uint32_t dpi,
    const std::function<void(std::string_view operation)>& write_debug_summary) {
    const auto started = std::chrono::steady_clock::now();
    pdfcontent::PdfRasterOptions options;
    options.dpi = dpi;
    options.shaping = engine.built.settings.document_options.shaped_text();
    auto images = pdfcontent::pdf_rasterize_pages(path, options, engine.built.font_registry.get());
    TRY(engine::unless_stopped());
    if (images.is_err()) return make_err(engine_error(std::move(images.error())));
    for (const auto& [page, message] : images.value().left_out) {
        const std::string line = pdf_page_left_out_text(page, message) + '\n';
        std::fwrite(line.data(), 1, line.size(), stderr);
        if (engine.built.jit_log) engine.built.jit_log->write_line(pdf_page_left_out_event(page, message));
    }
    if (const auto& perf = engine.built.perf_log) {
        perf->log_span("raster.finalized_pdf", 0, ms_since(started));
        perf->log_counts("raster.finalized_pdf", 0, {{"pages", images.value().pngs.size()}});
    }
    write_debug_summary("render_finalized_pdf_image_pages");
    return std::move(images.value().pngs);
}

}  // namespace qm::pipeline
