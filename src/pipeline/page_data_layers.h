#pragma once
// The page data layers of a render: per page, the watermark, the header drawn from HTML, the
// header text and the footer text, with their page placeholders expanded for the page they land
// on. A watermark goes behind the content unless a body background fills the page; then it goes
// over it, and the JIT log says so.

#include <memory>

#include "assets/asset_table.h"
#include "engine/engine_build.h"
#include "fonts/glyph_report.h"
#include "paginate/page_data_totals.h"
#include "pipeline/page_layers.h"
#include "pipeline/page_layers.h"
#include "pipeline/prepared_document.h"

namespace qm::pipeline {

using PageData = paginate::PageDataTotals;

// Header HTML is rendered once per distinct configured text when its placeholders stand in text
// only, else once per distinct expanded text; with a glyph report, on every page. Images resolve
// in the render's `assets`.
[[nodiscard]] PageLayers add_page_data_layers(const engine::PdfEngine& engine, const canvas::Document& document,
                                              const PreparedStyles& styles, const PageData* page_data,
                                              fonts::GlyphReport* glyph_report,
                                              const std::shared_ptr<assets::AssetTable>& assets);

}  // namespace qm::pipeline
