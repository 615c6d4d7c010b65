#pragma once
// The render pipeline: one document from its source and its prepared CSS to the final pages, in
// a fixed order of stages — HTML resource warnings, story, layout and pagination, page data,
// page layers (watermark, header and footer), the plan step and the render summary. It writes
// no PDF.

#include <cstddef>
#include <optional>

#include "base/result.h"
#include "canvas/display_list.h"
#include "engine/engine_build.h"
#include "engine/engine_error.h"
#include "fonts/glyph_report.h"
#include "pipeline/page_data_layers.h"
#include "pipeline/layout_stage.h"
#include "pipeline/prepared_document.h"

namespace qm::pipeline {

struct PipelineOutput {
    canvas::Document document;
    // Present when the engine has a paginated context.
    std::optional<PageData> page_data;
};

[[nodiscard]] Result<PipelineOutput, engine::EngineError> render_document_pipeline(const engine::PdfEngine& engine,
                                                                                  std::size_t doc_id,
                                                                                  const DocumentSource& source,
                                                                                  const PreparedDocument& prepared,
                                                                                  fonts::GlyphReport* glyph_report);

}  // namespace qm::pipeline
