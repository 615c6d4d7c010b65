#pragma once
// Page images of an existing PDF file: every page interpreted into display-list commands, the
// embedded font programs registered in a registry of the call's own, then every page painted
// and encoded as PNG.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "canvas/display_list.h"
#include "fonts/registry.h"
#include "pdfcontent/content_interpreter.h"

namespace qm::pdfcontent {

struct PdfRasterOptions {
    std::uint32_t dpi = 0;  // 0 means 150
    bool shaping = true;
    PdfRasterLimits limits;
};

// The commands and size of one interpreted page, and what it could not draw.
struct RasterPage {
    std::vector<canvas::CanvasCommand> commands;
    canvas::Pt width, height;
    std::vector<std::string> left_out{};
};

// Something a page's image left out: a stream that could not be read, or an image that could
// not be converted. Pages count from 1.
struct PdfPageLeftOut {
    std::uint32_t page = 0;
    std::string message;
    friend bool operator==(const PdfPageLeftOut&, const PdfPageLeftOut&) = default;
};

// One PNG per page, in page order, and what the pages left out, in page order.
struct PdfPageImages {
    std::vector<std::vector<std::uint8_t>> pngs;
    std::vector<PdfPageLeftOut> left_out;
};

// The page's size from its CropBox within its MediaBox (arrays of four numbers; else 612 x 792)
// in units of its UserUnit points, the extents at least 1 pt, turned by its Rotate, and its
// content interpreted with the box's lower-left corner at the page origin before the turn.
// Content that cannot be read is drawn as far as it could be read, and said in the page's
// left_out.
[[nodiscard]] PdfRasterResult<RasterPage> interpret_pdf_page(PdfPageContext& context, pdfread::PdfObjectId page);

// A registry of the embedded programs in the order met, each under its name; programs that do
// not register are passed over. Null when the file embeds none.
[[nodiscard]] std::unique_ptr<fonts::FontRegistry> embedded_font_registry(const EmbeddedFonts& fonts);

// The pages painted in order, one PNG each, on an opaque white background, with the images
// their interpretation converted and the groups it found.
[[nodiscard]] PdfRasterResult<std::vector<std::vector<std::uint8_t>>> render_raster_pages(
    std::vector<RasterPage> pages, const PdfRasterOptions& options, const fonts::FontRegistry* registry,
    std::shared_ptr<raster::DecodedImageCache> images, const raster::GroupCompositings& groups);

// The page images of the PDF bytes. `engine_fonts` draws text only when the file embeds no font
// program.
[[nodiscard]] PdfRasterResult<PdfPageImages> pdf_rasterize_bytes(
    std::span<const std::uint8_t> bytes, const PdfRasterOptions& options, const fonts::FontRegistry* engine_fonts);

// The same for the file at the path; a file that cannot be read is the I/O error.
[[nodiscard]] PdfRasterResult<PdfPageImages> pdf_rasterize_pages(
    const std::string& path, const PdfRasterOptions& options, const fonts::FontRegistry* engine_fonts);

}  // namespace qm::pdfcontent
