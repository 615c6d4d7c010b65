#pragma once
// The engine's watermark drawn for every page of a laid-out document: a text line, an HTML
// fragment or an image, centred on the page, turned about the page centre, at the watermark's
// opacity, and marked as an artifact or as optional content when its semantics ask.

#include <memory>
#include <vector>

#include "assets/asset_table.h"
#include "engine/engine_build.h"
#include "fonts/glyph_report.h"
#include "pipeline/page_data_layers.h"
#include "pipeline/prepared_document.h"

namespace qm::pipeline {

// The drawing of one watermark kind in a local box whose centre is the origin of the placement.
struct WatermarkDrawing {
    CommandList defines;  // form definitions, kept outside the placement's state
    CommandList body;     // drawn with the page centre at local (0, page height)
};

// Wraps a drawing for a page of the given size: saved state, the semantics' marked content, the
// opacity, the move to the page centre and the turn (degrees, counter-clockwise as seen). On
// `tagged` pages the drawing is a watermark artifact whatever the semantics.
[[nodiscard]] CommandList place_watermark(const engine::ResolvedWatermark& watermark, canvas::Size page,
                                          WatermarkDrawing drawing, bool tagged);

// A text watermark `width` wide, centred on the local origin; the baseline sits a third of the
// font size below the centre so the letters look centred.
[[nodiscard]] WatermarkDrawing text_watermark_drawing(const engine::ResolvedWatermark& watermark,
                                                      canvas::Size page, canvas::Pt width, std::string text);

// One list per page in page order; empty lists when there is no watermark or nothing to draw
// (an empty text, an image that does not resolve). Page placeholders in a text or HTML watermark
// are expanded per page. An image watermark resolves in the render's `assets`.
[[nodiscard]] std::vector<CommandList> build_page_overlays(const engine::PdfEngine& engine,
                                                           const canvas::Document& document,
                                                           const PreparedStyles& styles, const PageData* page_data,
                                                           fonts::GlyphReport* glyph_report,
                                                           const std::shared_ptr<assets::AssetTable>& assets);

}  // namespace qm::pipeline
