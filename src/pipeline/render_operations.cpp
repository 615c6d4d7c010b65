#include "pipeline/render_operations.h"

#include <utility>

#include "assets/asset_table.h"
#include "base/replacement_file.h"
#include "pdf/pdf_document_writer.h"
#include "pdf/pdf_sink.h"
#include "pipeline/prepared_document.h"
#include "pipeline/render_summary.h"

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

}  // namespace qm::pipeline
