#include "raster/pdf_page_driver.h"

#include <cmath>

#include "canvas/canvas.h"
#include "fonts/registry.h"
#include "pdfread/content_operations.h"
#include "pdfread/page_text.h"
#include "pdfread/page_tree.h"
#include "pdfread/resolve.h"

namespace qm::raster {

namespace {

using pdfread::PdfObject;

constexpr std::array<float, 4> kLetterBox{0, 0, 612, 792};

Err<PdfRasterError> read_failure(const pdfread::PdfReadError& error) { return make_err(pdf_raster_read_error(error)); }

// The page's box as [x0 y0 x1 y1]: four numbers, else US Letter.
std::array<float, 4> media_box(const pdfread::PdfDocument& document, pdfread::PdfObjectId page) {
    auto found = pdfread::pdf_page_inherited_media_box(document.objects, page);
    if (found.is_err()) return kLetterBox;
    const PdfObject* box = pdfread::resolve_or_null(document.objects, *found.value());
    const pdfread::PdfArray* array = box ? box->as_array() : nullptr;
    if (array == nullptr || array->size() < 4) return kLetterBox;
    std::array<float, 4> out{};
    for (std::size_t i = 0; i < 4; ++i) {
        const auto v = pdfread::pdf_operand_to_f32((*array)[i]);
        if (!v) return kLetterBox;
        out[i] = *v;
    }
    return out;
}

// An extent of at least 1 pt; NaN gives 1.
float extent(float a, float b) {
    const float d = std::fabs(b - a);
    return d >= 1.0f ? d : 1.0f;
}

float finite_or_zero(float v) { return std::isfinite(v) ? v : 0.0f; }

std::string milli_text(canvas::Pt p) { return std::to_string(canvas::pt_to_milli(p)); }

}  // namespace

PdfRasterResult<RasterPage> interpret_pdf_page(PdfPageContext& context, pdfread::PdfObjectId page) {
    const pdfread::PdfDocument& document = context.document;
    const auto box = media_box(document, page);
    const float width = extent(box[0], box[2]);
    const float height = extent(box[1], box[3]);
    RasterPage out{{}, canvas::pt_from_f32(width), canvas::pt_from_f32(height)};

    PdfPageResources resources;
    if (auto found = pdfread::pdf_page_inherited_resources(document.objects, page); found.is_ok())
        resources = TRY(load_pdf_resources(context, *found.value()));
    auto content = pdfread::pdf_page_content(document, page, &context.scope);
    if (content.is_err()) return read_failure(content.error());
    auto operations = pdfread::parse_content_operations(content.value(), &context.scope, pdfread::InlineImageData::Kept);
    if (operations.is_err()) return read_failure(operations.error());
    content = std::vector<std::uint8_t>();

    context.page_height = canvas::pt_to_f32(out.height);
    context.active_forms.clear();
    PdfGraphicsState state;
    // The box's lower-left corner is the page's origin.
    state.ctm = {1, 0, 0, 1, -finite_or_zero(std::min(box[0], box[2])), -finite_or_zero(std::min(box[1], box[3]))};
    std::vector<PdfGraphicsState> stack;
    out.commands.push_back(canvas::Meta{std::string(canvas::kMetaPageSize), milli_text(out.width) + "," + milli_text(out.height)});
    TRY(pdf_content_interpreter(context, operations.value(), resources, state, stack, out.commands));
    return out;
}

std::unique_ptr<fonts::FontRegistry> embedded_font_registry(const EmbeddedFonts& fonts) {
    if (fonts.order.empty()) return nullptr;
    auto registry = std::make_unique<fonts::FontRegistry>();
    for (const std::string& name : fonts.order) {
        const auto& program = fonts.by_name.at(name);
        (void)fonts::register_font_data(*registry, *program, name, fonts::FontSourceKind::PdfEmbeddedFont);
    }
    return registry;
}

PdfRasterResult<std::vector<std::vector<std::uint8_t>>> render_raster_pages(std::vector<RasterPage> pages,
                                                                             const PdfRasterOptions& options,
                                                                             const fonts::FontRegistry* registry,
                                                                             const PdfDecodedImages& images) {
    if (pages.empty()) return make_err(pdf_raster_error("no pages"));
    canvas::Document doc{{pages.front().width, pages.front().height}, {}};
    doc.pages.reserve(pages.size());
    for (RasterPage& page : pages) doc.pages.push_back(canvas::Page{std::move(page.commands)});
    pages.clear();
    auto decoded = std::make_shared<DecodedImageCache>(nullptr);
    for (const auto& [key, image] : images) decoded->insert(key, image);
    auto pngs = render_commands_with_images_to_png(doc, {options.dpi, false, options.shaping}, registry, std::move(decoded));
    if (pngs.is_err()) return make_err(PdfRasterError{std::move(pngs.error())});
    if (pngs.value().size() != doc.pages.size()) return make_err(pdf_raster_error("no rendered page output"));
    return std::move(pngs).value();
}

PdfRasterResult<std::vector<std::vector<std::uint8_t>>> pdf_rasterize_bytes(std::span<const std::uint8_t> bytes,
                                                                             const PdfRasterOptions& options,
                                                                             const fonts::FontRegistry* engine_fonts) {
    auto parsed = pdfread::PdfDocument::parse(bytes, options.limits.read);
    if (parsed.is_err()) return read_failure(parsed.error());
    const pdfread::PdfDocument& document = parsed.value();
    const pdfread::PdfPageMap page_ids = pdfread::pdf_collect_pages(document);
    if (page_ids.empty()) return make_err(pdf_raster_error("no pages"));

    pdfread::PdfReadScope scope(options.limits.read);
    EmbeddedFonts fonts;
    PdfDecodedImages images;
    std::uint64_t work = 0;
    PdfPageContext context{document, 792, options.limits, scope, fonts, images, work, {}};
    std::vector<RasterPage> pages;
    pages.reserve(page_ids.size());
    for (const auto& [number, id] : page_ids) pages.push_back(TRY(interpret_pdf_page(context, id)));

    // A file that embeds fonts draws with them alone; the engine's shaper still shapes their text.
    std::unique_ptr<fonts::FontRegistry> own = embedded_font_registry(fonts);
    if (own && engine_fonts != nullptr) own->shape_text_run = engine_fonts->shape_text_run;
    return render_raster_pages(std::move(pages), options, own ? own.get() : engine_fonts, images);
}

PdfRasterResult<std::vector<std::vector<std::uint8_t>>> pdf_rasterize_pages(const std::string& path,
                                                                             const PdfRasterOptions& options,
                                                                             const fonts::FontRegistry* engine_fonts) {
    auto bytes = pdfread::read_pdf_file(path);
    if (bytes.is_err()) return make_err(PdfRasterError{std::move(bytes.error())});
    return pdf_rasterize_bytes(bytes.value(), options, engine_fonts);
}

}  // namespace qm::raster
