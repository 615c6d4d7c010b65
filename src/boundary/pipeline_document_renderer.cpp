#include "boundary/pipeline_document_renderer.h"

#include <memory>
#include <utility>

#include "pipeline/html_resource_warnings.h"
#include "pipeline/plan_step.h"
#include "pipeline/prepared_document.h"
#include "pipeline/render_operations.h"
#include "pipeline/render_pipeline.h"
#include "pipeline/render_summary.h"

namespace qm::boundary {

namespace {

using Policy = std::shared_ptr<const assets::AssetFilesystemPolicy>;
using Rendered = Result<batch::RenderedDocument, engine::EngineError>;

std::optional<canvas::Size> first_template_page_size(const pipeline::PreparedDocument& prepared) {
    if (!prepared.page_templates || prepared.page_templates->empty()) return std::nullopt;
    const paginate::PageTemplate& first = prepared.page_templates->front();
    return canvas::Size{first.page_width, first.page_height};
}

Rendered render(const engine::PdfEngine& engine, const Policy& policy, const pipeline::PreparedDocument& prepared,
                std::size_t index, std::string_view html) {
    pipeline::RenderedDocument rendered =
        TRY(pipeline::render_prepared_document(engine, policy, index, html, prepared, nullptr));
    return batch::RenderedDocument{std::move(rendered.output.document), std::move(rendered.output.page_data),
                                   std::move(rendered.assets)};
}

Rendered replay(const engine::PdfEngine& engine, const Policy& policy, const pipeline::PreparedDocument& prepared,
                std::size_t index, std::string_view html) {
    const auto doc_id = static_cast<std::uint32_t>(index);
    const assets::ScopedAssetFilesystemPolicy scope(policy);
    auto table = pipeline::new_asset_table(engine, policy);
    pipeline::TemplateBindingRender render = TRY(pipeline::render_with_template_bindings(
        engine, doc_id, pipeline::DocumentSource{html}, prepared, nullptr, table));
    if (!render.compiled_output)
        return make_err(engine::EngineError{engine::Io{IoError::other("jit plan missing in PlanAndReplay mode")}});
    batch::RenderedDocument rendered;
    rendered.document = pipeline::replay_jit_plan(*render.compiled_output);
    pipeline::write_jit_paint_lines(engine, doc_id, rendered.document);
    rendered.page_data = std::move(render.page_data);
    rendered.assets = std::move(table);
    return rendered;
}

}  // namespace

batch::DocumentRenderer pipeline_document_renderer(const engine::PdfEngine& engine) {
    Policy policy = pipeline::engine_file_policy(engine);
    batch::DocumentRenderer renderer;
    renderer.prepare = [&engine, policy](std::string_view css, std::optional<std::size_t> doc_id) {
        std::shared_ptr<const pipeline::PreparedDocument> prepared =
            pipeline::prepare_under_policy(engine, policy, css, doc_id);
        batch::PreparedStyle style;
        style.first_template_page_size = first_template_page_size(*prepared);
        style.render = [&engine, policy, prepared](std::size_t index, std::string_view html) {
            return render(engine, policy, *prepared, index, html);
        };
        style.replay = [&engine, policy, prepared](std::size_t index, std::string_view html) {
            return replay(engine, policy, *prepared, index, html);
        };
        return style;
    };
    renderer.write_debug_summary = [&engine](std::string_view operation) {
        pipeline::write_debug_summary(engine.built.jit_log.get(), operation);
    };
    return renderer;
}

batch::PrototypeRenderer pipeline_prototype_renderer(const engine::PdfEngine& engine) {
    return [&engine](const html::NodeRef& dom, std::string_view css) -> Result<batch::PrototypeRender, engine::EngineError> {
        const Policy policy = pipeline::engine_file_policy(engine);
        const std::shared_ptr<const pipeline::PreparedDocument> prepared =
            pipeline::prepare_under_policy(engine, policy, css, 0);
        pipeline::check_html_resources(engine.built.jit_log.get(), 0, dom, prepared->caller_css);
        const assets::ScopedAssetFilesystemPolicy scope(policy);
        auto table = pipeline::new_asset_table(engine, policy);
        pipeline::PipelineOutput output = TRY(pipeline::render_document_pipeline(
            engine, 0, pipeline::DocumentSource{dom}, *prepared, nullptr, table));
        batch::ReflowRendering reflow;
        reflow.page_size = first_template_page_size(*prepared);
        // Records render with the settings of this moment, whatever becomes of the engine.
        reflow.render_record = [snapshot = std::make_shared<const engine::PdfEngine>(engine), policy, prepared](
                                   std::size_t index, const html::NodeRef& record) -> Rendered {
            const assets::ScopedAssetFilesystemPolicy record_scope(policy);
            auto record_table = pipeline::new_asset_table(*snapshot, policy);
            pipeline::PipelineOutput rendered = TRY(pipeline::render_document_pipeline(
                *snapshot, index, pipeline::DocumentSource{record}, *prepared, nullptr, record_table));
            return batch::RenderedDocument{std::move(rendered.document), std::move(rendered.page_data),
                                           std::move(record_table)};
        };
        return batch::PrototypeRender{std::move(output.document), std::move(table), std::move(reflow)};
    };
}

}  // namespace qm::boundary
