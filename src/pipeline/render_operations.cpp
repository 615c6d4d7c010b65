#include "pipeline/render_operations.h"

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <system_error>
#include <utility>

#include "assets/asset_table.h"
#include "base/elapsed_time.h"
#include "base/free_memory.h"
#include "base/keyword_text.h"
#include "base/replacement_file.h"
#include "pdf/pdf_document_writer.h"
#include "pdf/pdf_sink.h"
#include "pipeline/prepared_document.h"
#include "pipeline/render_summary.h"
#include "raster/page_images.h"
#include "raster/writer_rasters.h"

namespace qm::pipeline {

namespace {

// Preparation and pipeline of document 0.
Result<RenderedDocument, engine::EngineError> run_pipeline(const engine::PdfEngine& engine, std::string_view html,
                                                          std::string_view css, fonts::GlyphReport* glyph_report,
                                                          PageReaders readers = PageReaders::Any) {
    const auto policy = engine_file_policy(engine);
    const std::shared_ptr<const PreparedDocument> prepared = prepare_under_policy(engine, policy, css, 0);
    return render_prepared_document(engine, policy, 0, html, *prepared, glyph_report, readers);
}

// Writes the rendered document, taking its pages unless the caller keeps them.
Result<PdfBytes, engine::EngineError> write_to_buffer(const engine::PdfEngine& engine, RenderedDocument& rendered,
                                                     bool keep_pages) {
    PdfBytes bytes;
    canvas::Document document =
        keep_pages ? rendered.output.document : std::move(rendered.output.document);
    auto written = pdf::write_pdf_to_buffer(std::move(document), engine.built.font_registry,
                                            engine.built.settings.document_options, bytes, engine.built.jit_log,
                                            engine.built.perf_log, assets::image_lookup({rendered.assets}),
                                            raster::writer_raster_services());
    if (written.is_err()) return make_err(engine::writer_error(written.error()));
    TRY(engine::unless_stopped());
    // The caller copies a large output once more, into the interpreter's bytes: the memory of the
    // pages freed as they were written goes back first, so that the copy does not come on top.
    if (bytes.size() >= kLargeBlockBytes) return_free_heap_pages();
    return bytes;
}

}  // namespace

std::shared_ptr<const assets::AssetFilesystemPolicy> engine_file_policy(const engine::PdfEngine& engine) {
    return assets::bundle_asset_filesystem_policy(engine.options.bundle_assets);
}

std::shared_ptr<const PreparedDocument> prepare_under_policy(
    const engine::PdfEngine& engine, const std::shared_ptr<const assets::AssetFilesystemPolicy>& policy,
    std::string_view css, std::optional<std::size_t> doc_id) {
    const assets::ScopedAssetFilesystemPolicy scope(policy);
    return prepare_document(engine, css, doc_id);
}

std::shared_ptr<assets::AssetTable> new_asset_table(
    const engine::PdfEngine& engine, const std::shared_ptr<const assets::AssetFilesystemPolicy>& policy) {
    return std::make_shared<assets::AssetTable>(engine.options.bundle_assets, policy);
}

// Local files are read only through the registered bundle: its policy serves the render's asset
// table, and is installed on the thread for whatever else the render reads.
Result<RenderedDocument, engine::EngineError> render_prepared_document(
    const engine::PdfEngine& engine, const std::shared_ptr<const assets::AssetFilesystemPolicy>& policy,
    std::size_t doc_id, std::string_view html, const PreparedDocument& prepared, fonts::GlyphReport* glyph_report,
    PageReaders readers) {
    const assets::ScopedAssetFilesystemPolicy scope(policy);
    auto table = new_asset_table(engine, policy);
    PipelineOutput output =
        TRY(render_document_pipeline(engine, doc_id, DocumentSource{html}, prepared, glyph_report, table, readers));
    return RenderedDocument{std::move(output), std::move(table)};
}

Result<canvas::Document, engine::EngineError> render_document(const engine::PdfEngine& engine, std::string_view html,
                                                              std::string_view css) {
    RenderedDocument rendered = TRY(run_pipeline(engine, html, css, nullptr));
    return std::move(rendered.output.document);
}

Result<PdfBytes, engine::EngineError> render_to_buffer(const engine::PdfEngine& engine, std::string_view html,
                                                      std::string_view css) {
    RenderedDocument rendered = TRY(run_pipeline(engine, html, css, nullptr, PageReaders::PdfWriter));
    PdfBytes bytes = TRY(write_to_buffer(engine, rendered, false));
    write_debug_summary(engine.built.jit_log.get(), "render_to_buffer");
    return bytes;
}

Result<PageDataRender, engine::EngineError> render_with_page_data(const engine::PdfEngine& engine,
                                                                  std::string_view html, std::string_view css,
                                                                  SideResults wanted, std::string_view operation) {
    PageDataRender render;
    if (wanted.glyph_report) render.glyph_report.emplace();
    RenderedDocument rendered =
        TRY(run_pipeline(engine, html, css, render.glyph_report ? &*render.glyph_report : nullptr));
    if (wanted.document) write_debug_summary(engine.built.jit_log.get(), "render_to_document_with_glyph_report");
    render.pdf = TRY(write_to_buffer(engine, rendered, wanted.document));
    PipelineOutput& output = rendered.output;
    render.page_data = std::move(output.page_data);
    if (wanted.template_bindings) render.template_bindings = std::move(output.template_bindings);
    if (wanted.document) render.document = std::move(output.document);
    write_debug_summary(engine.built.jit_log.get(), operation);
    return render;
}

Result<std::uint64_t, engine::EngineError> write_replacing_file(const std::string& output_path,
                                                                const FileWrite& write) {
    auto created = ReplacementFile::create(output_path);
    if (created.is_err()) return make_err(engine::EngineError{engine::Io{created.error()}});
    ReplacementFile output = std::move(created).value();
    std::uint64_t written = 0;
    {
        pdf::PdfFileSink sink(output.release_fd());
        written = TRY(write(sink));
        if (auto flushed = sink.flush(); flushed.is_err()) return make_err(engine::writer_error(flushed.error()));
    }
    if (auto committed = output.commit(); committed.is_err()) {
        return make_err(engine::EngineError{engine::Io{committed.error()}});
    }
    return written;
}

Result<std::uint64_t, engine::EngineError> render_to_file(const engine::PdfEngine& engine, std::string_view html,
                                                          std::string_view css, const std::string& output_path) {
    const std::uint64_t written =
        TRY(write_replacing_file(output_path, [&](pdf::PdfFileSink& sink) -> Result<std::uint64_t, engine::EngineError> {
            RenderedDocument rendered = TRY(run_pipeline(engine, html, css, nullptr, PageReaders::PdfWriter));
            auto result = pdf::write_pdf_to_file(std::move(rendered.output.document), engine.built.font_registry,
                                                 engine.built.settings.document_options, sink, engine.built.jit_log,
                                                 engine.built.perf_log, assets::image_lookup({rendered.assets}),
                                                 raster::writer_raster_services());
            if (result.is_err()) return make_err(engine::writer_error(result.error()));
            TRY(engine::unless_stopped());
            return result.value();
        }));
    write_debug_summary(engine.built.jit_log.get(), "render_to_writer");
    return written;
}

Result<std::vector<PngBytes>, engine::EngineError> render_image_pages(const engine::PdfEngine& engine,
                                                                    std::string_view html, std::string_view css,
                                                                    std::uint32_t dpi) {
    const RenderedDocument rendered = TRY(run_pipeline(engine, html, css, nullptr));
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
    TRY(engine::unless_stopped());
    if (const auto& perf = engine.built.perf_log) {
        perf->log_span("raster", 0, ms_since(started));
        perf->log_counts("raster", 0, {{"pages", images.value().size()}});
    }
    write_debug_summary(engine.built.jit_log.get(), "render_image_pages");
    return std::move(images).value();
}

Result<std::string, std::string> page_image_prefix(const std::optional<std::string>& prefix) {
    if (!prefix || trim_white_space(*prefix).empty()) return std::string("render");
    const std::string_view text = *prefix;
    if (text.find_first_of(std::string_view("/\0", 2)) != std::string_view::npos ||
        text.find("..") != std::string_view::npos)
        return make_err("file prefix '" + *prefix +
                        "' must not hold '/', '..' or a NUL character: page files are written inside the "
                        "output directory");
    return *prefix;
}

Result<std::vector<std::string>, engine::EngineError> write_page_image_files(const std::string& directory,
                                                                             std::string_view prefix,
                                                                             const std::vector<PngBytes>& images) {
    auto io_error = [](IoError error) { return make_err(engine::EngineError{engine::Io{std::move(error)}}); };
    std::error_code ec;
    std::filesystem::create_directories(directory, ec);
    if (ec) return io_error(IoError::from_os_code(ec.value()).at(directory));
    // Every page is written before any replaces its file: a write that fails, or a call asked to
    // stop, leaves the folder as it was.
    std::vector<std::string> paths;
    std::vector<ReplacementFile> pages;
    paths.reserve(images.size());
    pages.reserve(images.size());
    for (std::size_t i = 0; i < images.size(); ++i) {
        const std::string name = std::string(prefix) + "_page" + std::to_string(i + 1) + ".png";
        std::string path = (std::filesystem::path(directory) / name).string();
        if (auto checked = check_writable_file_path(path); checked.is_err()) return io_error(checked.error());
        auto page = ReplacementFile::create(path);
        if (page.is_err()) return io_error(page.error());
        if (auto written = page.value().write_all(images[i]); written.is_err()) return io_error(written.error());
        if (::close(page.value().release_fd()) != 0) return io_error(IoError::last_os_error().at(path));
        pages.push_back(std::move(page).value());
        paths.push_back(std::move(path));
    }
    for (ReplacementFile& page : pages)
        if (auto committed = page.commit(); committed.is_err()) return io_error(committed.error());
    return paths;
}

}  // namespace qm::pipeline
