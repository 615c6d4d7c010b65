#include "pipeline/render_operations.h"

#include <utility>

#include "base/replacement_file.h"
#include "pdf/pdf_document_writer.h"
#include "pdf/pdf_sink.h"
#include "pipeline/asset_filesystem_policy.h"
#include "pipeline/prepared_document.h"
#include "pipeline/render_summary.h"

namespace qm::pipeline {

namespace {

engine::EngineError writer_error(const pdf::WriterIoError& error) {
    return engine::EngineError{engine::Io{engine::IoError::other(error.message)}};
}

// The writer reads image files through the render's asset filesystem policy.
pdf::ImageFileReader asset_image_reader() {
    return [](const std::string& path) -> std::optional<std::vector<std::uint8_t>> {
        auto bytes = read_asset_file(path);
        if (bytes.is_err()) return std::nullopt;
        return std::move(bytes).value();
    };
}

// Preparation and pipeline under the bundle's asset filesystem policy.
Result<PipelineOutput, engine::EngineError> run_pipeline(const engine::PdfEngine& engine, std::string_view html,
                                                        std::string_view css, fonts::GlyphReport* glyph_report) {
    const ScopedAssetFilesystemPolicy policy(bundle_asset_filesystem_policy(engine.options.bundle_assets));
    const std::shared_ptr<const PreparedDocument> prepared = prepare_document(engine, css, 0);
    return render_document_pipeline(engine, 0, DocumentSource{html}, *prepared, glyph_report);
}

Result<PdfBytes, engine::EngineError> write_to_buffer(const engine::PdfEngine& engine, const canvas::Document& document) {
    const ScopedAssetFilesystemPolicy policy(bundle_asset_filesystem_policy(engine.options.bundle_assets));
    PdfBytes bytes;
    auto written = pdf::write_pdf_to_buffer(document, engine.built.font_registry,
                                            engine.built.settings.document_options, bytes, engine.built.jit_log,
                                            engine.built.perf_log, asset_image_reader());
    if (written.is_err()) return make_err(writer_error(written.error()));
    return bytes;
}

}  // namespace

Result<canvas::Document, engine::EngineError> render_document(const engine::PdfEngine& engine, std::string_view html,
                                                              std::string_view css) {
    PipelineOutput output = TRY(run_pipeline(engine, html, css, nullptr));
    return std::move(output.document);
}

Result<PdfBytes, engine::EngineError> render_to_buffer(const engine::PdfEngine& engine, std::string_view html,
                                                      std::string_view css) {
    const canvas::Document document = TRY(render_document(engine, html, css));
    PdfBytes bytes = TRY(write_to_buffer(engine, document));
    write_debug_summary(engine.built.jit_log.get(), "render_to_buffer");
    return bytes;
}

Result<PageDataRender, engine::EngineError> render_with_page_data(const engine::PdfEngine& engine,
                                                                  std::string_view html, std::string_view css,
                                                                  SideResults wanted, std::string_view operation) {
    PageDataRender render;
    if (wanted.glyph_report) render.glyph_report.emplace();
    PipelineOutput output =
        TRY(run_pipeline(engine, html, css, render.glyph_report ? &*render.glyph_report : nullptr));
    if (wanted.document) write_debug_summary(engine.built.jit_log.get(), "render_to_document_with_glyph_report");
    render.pdf = TRY(write_to_buffer(engine, output.document));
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

    const PipelineOutput rendered = TRY(run_pipeline(engine, html, css, nullptr));
    std::uint64_t written = 0;
    {
        const ScopedAssetFilesystemPolicy policy(bundle_asset_filesystem_policy(engine.options.bundle_assets));
        pdf::PdfFileSink sink(output.release_fd());
        auto result = pdf::write_pdf_to_file(rendered.document, engine.built.font_registry,
                                             engine.built.settings.document_options, sink, engine.built.jit_log,
                                             engine.built.perf_log, asset_image_reader());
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

}  // namespace qm::pipeline
