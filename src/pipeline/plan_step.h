#pragma once
// The last stage before the render summary turns the laid-out pages and their page layers
// (watermark, header and footer) into the final pages. With the JIT mode off or planning, the
// layers join the pages: background lists in front of each page's commands, overlay lists after
// them. In replay every page is rebuilt from the compiled output alone.

#include <cstdint>
#include <optional>

#include "canvas/display_list.h"
#include "engine/engine_build.h"
#include "paginate/page_data_totals.h"
#include "pipeline/jit_plan.h"
#include "pipeline/page_layers.h"

namespace qm::pipeline {

// A kind of layer whose list count differs from the page count is left out whole.
void merge_page_layers(canvas::Document& document, const PageLayers& layers);

// `compiled` is the render's compiled output when it was already built; plan and replay build
// it here otherwise (writing its events). Replay writes one "jit.paint" line per page.
[[nodiscard]] canvas::Document run_plan_step(const engine::PdfEngine& engine, std::uint32_t doc_id,
                                             canvas::Document laid_out, const PageLayers& layers,
                                             const paginate::PageDataTotals* page_data,
                                             std::optional<JitPlan> compiled);

// One "jit.paint" line per page of a replayed document, when the engine has a JIT log.
void write_jit_paint_lines(const engine::PdfEngine& engine, std::uint32_t doc_id, const canvas::Document& replayed);

// The plan of a render's laid-out pages and layers, its events written to the engine's JIT log.
[[nodiscard]] JitPlan plan_render(const engine::PdfEngine& engine, std::uint32_t doc_id,
                                  const canvas::Document& laid_out, const PageLayers& layers,
                                  const paginate::PageDataTotals* page_data);

}  // namespace qm::pipeline
