#pragma once
// The content streams of existing PDF pages turned into display-list commands: every coordinate
// mapped onto the top-down page, paths held back until painted or clipped, forms run between a
// save and a restore inside their BBox, and text drawn from embedded programs where the font
// allows, else as Unicode text.

#include <cstdint>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "canvas/display_list.h"
#include "pdfread/optional_content.h"
#include "raster/display_list_painter.h"
#include "pdfread/content_operations.h"
#include "pdfcontent/page_state.h"

namespace qm::pdfcontent {

// What one page's interpretation shares with the forms it draws, and with the pages after it.
struct PdfPageContext {
    const pdfread::PdfDocument& document;
    float page_height = 792;
    const PdfRasterLimits& limits;
    pdfread::PdfReadScope& scope;
    EmbeddedFonts& fonts;
    raster::DecodedImageCache& images;  // converted once per call, under the ids their DrawImage commands carry
    std::uint64_t& work;  // commands and form operations of the call so far
    std::set<pdfread::PdfObjectId> active_forms;
    float page_width = 612;
    std::uint64_t soft_mask_groups = 0;  // numbers the forms soft masks, patterns and groups make, unique in the call
    std::uint32_t dpi = raster::kDefaultDpi;      // what shadings without a painter gradient are painted at
    std::uint64_t made_images = 0;       // inline images and painted shadings, numbered for their ids
    // Why each image that could not be converted was not, by the id it would be drawn under.
    std::unordered_map<std::string, std::string> image_failures{};
    // What the page in progress could not draw, each said once, in the order met.
    std::vector<std::string> left_out{};
    std::unordered_set<std::string> left_out_seen{};
    pdfread::PdfHiddenContent hidden_content{};  // what the document's default configuration hides
    raster::GroupCompositings groups{};          // the call's groups that are not plain isolated ones

    void leave_out(std::string message);
};

// A stream that could not be read, or was read only up to an error: the page goes on without
// it and says so; one of the call's budgets running out fails the call.
[[nodiscard]] PdfRasterResult<Unit> pdf_leave_out(PdfPageContext& context, std::string_view what,
                                                  const pdfread::PdfReadError& error);

// Resources of a page or form: fonts loaded for drawing (their programs entered in the call's
// embedded fonts), XObject references, ExtGState entries and the colour spaces that read.
// `owner` is the page, form or pattern whose entry `resources` is. Fails when the resources
// object, one of those categories, an ExtGState entry or a font object cannot be resolved.
[[nodiscard]] PdfRasterResult<PdfPageResources> load_pdf_resources(PdfPageContext& context,
                                                                   const pdfread::PdfObject& resources,
                                                                   pdfread::PdfObjectId owner);

// Runs the operations as they are read with `state` and `stack` (the stream's own q levels),
// appending to `out`; every operation counts against the work limit. Fails only for a drawn
// XObject that cannot be read, or past the work limit; the reader's own error is the caller's.
[[nodiscard]] PdfRasterResult<Unit> pdf_content_interpreter(PdfPageContext& context,
                                                            pdfread::PdfContentReader& operations,
                                                            const PdfPageResources& resources,
                                                            PdfGraphicsState& state,
                                                            std::vector<PdfGraphicsState>& stack,
                                                            std::vector<canvas::CanvasCommand>& out);

}  // namespace qm::pdfcontent
