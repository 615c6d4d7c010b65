#include "pipeline/render_operations.h"

#include <chrono>
#include <filesystem>
#include <system_error>
#include <utility>

#include "assets/asset_table.h"
#include "base/keyword_text.h"
#include "base/replacement_file.h"
#include "engine/artifact_files.h"
#include "pdf/pdf_document_writer.h"
#include "pdf/pdf_sink.h"
#include "pipeline/prepared_document.h"
#include "pipeline/render_summary.h"
#include "raster/page_images.h"

namespace qm::pipeline {

namespace {

engine::EngineError writer_error(const pdf::WriterIoError& error) {
    return engine::EngineError{engine::Io{IoError::other(error.message)}};
}

// What the pipeline leaves for the writer: the pages and the assets they draw.
struct RenderedPipeline {
    PipelineOutput output;
    std::shared_ptr<const assets::AssetTable> assets;
};

// Preparation and pipeline. Local files are read only through the registered bundle: its
// policy serves the @font-face sources of the preparation and the render's asset table.
Result<RenderedPipeline, engine::EngineError> run_pipeline(const engine::PdfEngine& engine, std::string_view html,
                                                          std::string_view css, fonts::GlyphReport* glyph_report) {
    const std::span<const assets::Asset> bundle = engine.options.bundle_assets;
    std::shared_ptr<const assets::AssetFilesystemPolicy> policy = assets::bundle_asset_filesystem_policy(bundle);
    const assets::ScopedAssetFilesystemPolicy scope(policy);
    auto table = std::make_shared<assets::AssetTable>(bundle, std::move(policy));
    const std::shared_ptr<const PreparedDocument> prepared = prepare_document(engine, css, 0);
    PipelineOutput output = TRY(render_document_pipeline(engine, 0, DocumentSource{html}, *prepared, glyph_report, table));
    return RenderedPipeline{std::move(output), std::move(table)};
}

// The writer draws images from the render's assets only.
pdf::ImageResourceLookup image_lookup(const std::shared_ptr<const assets::AssetTable>& table) {
    return [table](std::string_view resource_id) { return table->resource(resource_id); };
}

Result<PdfBytes, engine::EngineError> write_to_buffer(const engine::PdfEngine& engine, const RenderedPipeline& rendered) {
    PdfBytes bytes;
    auto written = pdf::write_pdf_to_buffer(rendered.output.document, engine.built.font_registry,
                                            engine.built.settings.document_options, bytes, engine.built.jit_log,
                                            engine.built.perf_log, image_lookup(rendered.assets));
    if (written.is_err()) return make_err(writer_error(written.error()));
    return bytes;
}

}  // namespace

Result<canvas::Document, engine::EngineError> render_document(const engine::PdfEngine& engine, std::string_view html,
                                                              std::string_view css) {
    RenderedPipeline rendered = TRY(run_pipeline(engine, html, css, nullptr));
    return std::move(rendered.output.document);
}

Result<PdfBytes, engine::EngineError> render_to_buffer(const engine::PdfEngine& engine, std::string_view html,
                                                      std::string_view css) {
    const RenderedPipeline rendered = TRY(run_pipeline(engine, html, css, nullptr));
    PdfBytes bytes = TRY(write_to_buffer(engine, rendered));
    write_debug_summary(engine.built.jit_log.get(), "render_to_buffer");
    return bytes;
}

Result<PageDataRender, engine::EngineError> render_with_page_data(const engine::PdfEngine& engine,
                                                                  std::string_view html, std::string_view css,
                                                                  SideResults wanted, std::string_view operation) {
    PageDataRender render;
    if (wanted.glyph_report) render.glyph_report.emplace();
    RenderedPipeline rendered =
        TRY(run_pipeline(engine, html, css, render.glyph_report ? &*render.glyph_report : nullptr));
    if (wanted.document) write_debug_summary(engine.built.jit_log.get(), "render_to_document_with_glyph_report");
    render.pdf = TRY(write_to_buffer(engine, rendered));
    PipelineOutput& output = rendered.output;
    render.page_data = std::move(output.page_data);
    if (wanted.template_bindings) render.template_bindings = std::move(output.template_bindings);
    if (wanted.document) render.document = std::move(output.document);
    write_debug_summary(engine.built.jit_log.get(), operation);
    return render;
}

Result<std::uint64_t, engine::EngineError> render_to_file(const engine::PdfEngine& engine, std::string_view html,
                                                          std::string_view css, const std::string& output_path) {
    auto created = ReplacementFile::create(output_path);
    if (created.is_err()) return make_err(engine::EngineError{engine::Io{created.error()}});
    ReplacementFile output = std::move(created).value();

    const RenderedPipeline rendered = TRY(run_pipeline(engine, html, css, nullptr));
    std::uint64_t written = 0;
    {
        pdf::PdfFileSink sink(output.release_fd());
        auto result = pdf::write_pdf_to_file(rendered.output.document, engine.built.font_registry,
                                             engine.built.settings.document_options, sink, engine.built.jit_log,
                                             engine.built.perf_log, image_lookup(rendered.assets));
        if (result.is_err()) return make_err(writer_error(result.error()));
        written = result.value();
        if (auto flushed = sink.flush(); flushed.is_err()) return make_err(writer_error(flushed.error()));
    }
    if (auto committed = output.commit(); committed.is_err()) {
        return make_err(engine::EngineError{engine::Io{committed.error()}});
    }
    write_debug_summary(engine.built.jit_log.get(), "render_to_writer");
    return written;
}

Result<std::vector<PngBytes>, engine::EngineError> render_image_pages(const engine::PdfEngine& engine,
                                                                    std::string_view html, std::string_view css,
                                                                    std::uint32_t dpi) {
    const RenderedPipeline rendered = TRY(run_pipeline(engine, html, css, nullptr));
    const auto started = std::chrono::steady_clock::now();
    const std::shared_ptr<const assets::AssetTable>& table = rendered.assets;
    auto images = raster::render_commands_to_png(
        rendered.output.document, {dpi, false, engine.built.settings.document_options.shaped_text()},
        engine.built.font_registry.get(),
        [table](std::string_view resource_id) { return table->resource(resource_id); });
    if (images.is_err()) {
        raster::RasterError& error = images.error();
        if (error.kind == raster::RasterError::Kind::Asset)
            return make_err(engine::EngineError{engine::AssetFailure{std::move(error.message)}});
        return make_err(engine::EngineError{engine::InvalidConfiguration{std::move(error.message)}});
    }
    if (const auto& perf = engine.built.perf_log) {
        const std::chrono::duration<double, std::milli> elapsed = std::chrono::steady_clock::now() - started;
        perf->log_span("raster", 0, elapsed.count());
        perf->log_counts("raster", 0, {{"pages", images.value().size()}});
    }
    write_debug_summary(engine.built.jit_log.get(), "render_image_pages");
    return std::move(images).value();
}

std::string page_image_prefix(const std::optional<std::string>& prefix) {
    if (!prefix || trim_white_space(*prefix).empty()) return "render";
    return *prefix;
}

Result<std::vector<std::string>, engine::EngineError> write_page_image_files(const std::string& directory,
                                                                             std::string_view prefix,
                                                                             const std::vector<PngBytes>& images) {
    auto io_error = [](IoError error) { return make_err(engine::EngineError{engine::Io{std::move(error)}}); };
    std::error_code ec;
    std::filesystem::create_directories(directory, ec);
    if (ec) return io_error(IoError::from_os_code(ec.value()));
    std::vector<std::string> paths;
    paths.reserve(images.size());
    for (std::size_t i = 0; i < images.size(); ++i) {
        const std::string name = std::string(prefix) + "_page" + std::to_string(i + 1) + ".png";
        std::string path = (std::filesystem::path(directory) / name).string();
        const std::string_view bytes(reinterpret_cast<const char*>(images[i].data()), images[i].size());
        if (auto written = engine::write_whole_file(path, bytes); written.is_err()) return io_error(written.error());
        paths.push_back(std::move(path));
    }
    return paths;
}

}  // namespace qm::pipeline
