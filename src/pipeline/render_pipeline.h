#pragma once
// The render pipeline: one document from its source and its prepared CSS to the final pages, in
// a fixed order of stages — HTML resource warnings, story, layout and pagination, page data,
// template bindings, page layers (watermark, header and footer), the compiled output, the plan
// step and the render summary. It writes no PDF. The template-binding render runs the same
// stages up to the compiled output and hands them over unmerged, for callers that compose the
// pages themselves.

#include <cstddef>
#include <memory>
#include <optional>
#include <vector>

#include "assets/asset_table.h"
#include "base/result.h"
#include "canvas/display_list.h"
#include "engine/engine_build.h"
#include "engine/engine_error.h"
#include "fonts/glyph_report.h"
#include "pipeline/jit_plan.h"
#include "pipeline/layout_stage.h"
#include "pipeline/page_data_layers.h"
#include "pipeline/prepared_document.h"
#include "pipeline/template_bindings.h"

namespace qm::pipeline {

using TemplateBindings = std::vector<PageTemplateBinding>;

struct PipelineOutput {
    canvas::Document document;
    // Present when the engine has a paginated context.
    std::optional<PageData> page_data;
    // Present when the engine has a template binding configuration.
    std::optional<TemplateBindings> template_bindings;
};

// Every image reference of the document resolves in `assets`, the render's table, which the
// writer then reads; the references that gave no image are reported in the JIT log beside the
// render summary.
[[nodiscard]] Result<PipelineOutput, engine::EngineError> render_document_pipeline(
    const engine::PdfEngine& engine, std::size_t doc_id, const DocumentSource& source,
    const PreparedDocument& prepared, fonts::GlyphReport* glyph_report,
    const std::shared_ptr<assets::AssetTable>& assets, PageReaders readers = PageReaders::Any);

struct TemplateBindingRender {
    canvas::Document document;  // as laid out; the layers are not merged into it
    PageLayers layers;
    std::optional<PageData> page_data;
    std::optional<TemplateBindings> template_bindings;
    std::optional<JitPlan> compiled_output;  // present unless the JIT mode is off
};

[[nodiscard]] Result<TemplateBindingRender, engine::EngineError> render_with_template_bindings(
    const engine::PdfEngine& engine, std::size_t doc_id, const DocumentSource& source,
    const PreparedDocument& prepared, fonts::GlyphReport* glyph_report,
    const std::shared_ptr<assets::AssetTable>& assets);

}  // namespace qm::pipeline
