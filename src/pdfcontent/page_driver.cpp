#include "pdfcontent/page_driver.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

#include "base/stop_request.h"
#include "canvas/canvas.h"
#include "fonts/registry.h"
#include "pdfread/annotations.h"
#include "pdfread/content_operations.h"
#include "pdfread/page_text.h"
#include "pdfread/page_tree.h"
#include "pdfread/resolve.h"
#include "pdfcontent/values.h"

namespace qm::pdfcontent {

namespace {

using pdfread::PdfObject;

Err<PdfRasterError> read_failure(const pdfread::PdfReadError& error) { return make_err(pdf_raster_read_error(error)); }

// The size of the page's unit in points: its UserUnit where that is a positive number, else 1.
float user_unit(const pdfread::PdfDocument& document, pdfread::PdfObjectId page) {
    const auto found = pdfread::pdf_get_object(document.objects, page);
    const pdfread::PdfDictionary* dict = found.is_ok() ? found.value()->as_dictionary() : nullptr;
    const std::optional<float> unit = dict != nullptr ? pdf_number_entry(document, *dict, "UserUnit") : std::nullopt;
    return unit && std::isfinite(*unit) && *unit > 0 ? *unit : 1.0f;
}

// An extent in points of at least 1 pt; one too large for a float is the largest, which the page
// size limits refuse.
float extent(float a, float b, float unit) {
    return std::clamp((b - a) * unit, 1.0f, std::numeric_limits<float>::max());
}

// Page space onto the shown page (y up, origin at its lower-left corner, in points): the box's
// corner moved to the origin, its units made points, then the page turned clockwise.
PdfMatrix page_matrix(const std::array<float, 4>& box, float unit, int turns) {
    const float w = extent(box[0], box[2], unit), h = extent(box[1], box[3], unit);
    const PdfMatrix to_origin{unit, 0, 0, unit, -box[0] * unit, -box[1] * unit};
    PdfMatrix turn = kIdentityMatrix;
    if (turns == 1) turn = {0, -1, 1, 0, 0, w};
    if (turns == 2) turn = {-1, 0, 0, -1, w, h};
    if (turns == 3) turn = {0, 1, -1, 0, h, 0};
    return pdf_matrix_multiply(to_origin, turn);
}

std::string milli_text(canvas::Pt p) { return std::to_string(canvas::pt_to_milli(p)); }

// The appearance drawn as a form, alone in resources of its own, under the matrix that fits it to
// the annotation's rectangle.
PdfRasterResult<Unit> draw_annotation(PdfPageContext& context, const pdfread::PdfAnnotationAppearance& annotation,
                                      const PdfMatrix& page, RasterPage& out) {
    static constexpr std::string_view kDrawAppearance = "/Appearance Do";
    PdfPageResources resources;
    resources.xobjects.emplace("Appearance", annotation.form);
    PdfGraphicsState state;
    PdfMatrix fit{};
    std::ranges::transform(annotation.matrix, fit.begin(), [](double v) { return static_cast<float>(v); });
    state.ctm = pdf_matrix_multiply(fit, page);
    std::vector<PdfGraphicsState> stack;
    pdfread::PdfContentReader operations(
        {reinterpret_cast<const std::uint8_t*>(kDrawAppearance.data()), kDrawAppearance.size()}, &context.scope);
    return pdf_content_interpreter(context, operations, resources, state, stack, out.commands);
}

}  // namespace

PdfRasterResult<RasterPage> interpret_pdf_page(PdfPageContext& context, pdfread::PdfObjectId page) {
    const pdfread::PdfDocument& document = context.document;
    const auto box = pdfread::pdf_page_visible_box(document.objects, page);
    const int turns = pdfread::pdf_page_quarter_turns(document.objects, page);
    const float unit = user_unit(document, page);
    const PdfMatrix shown = page_matrix(box, unit, turns);
    float width = extent(box[0], box[2], unit), height = extent(box[1], box[3], unit);
    if (turns % 2 == 1) std::swap(width, height);
    RasterPage out{{}, canvas::pt_from_f32(width), canvas::pt_from_f32(height)};

    context.left_out.clear();
    context.left_out_seen.clear();
    PdfPageResources resources;
    if (auto found = pdfread::pdf_page_inherited_resources(document.objects, page); found.is_ok())
        resources = TRY(load_pdf_resources(context, *found.value(), page));
    auto content = pdfread::pdf_page_content(document, page, &context.scope);
    if (content.is_err()) {
        TRY(pdf_leave_out(context, "page content not drawn", content.error()));
        content = std::vector<std::uint8_t>();
    }
    pdfread::PdfContentReader operations(content.value(), &context.scope, pdfread::InlineImageData::Kept);

    context.page_height = canvas::pt_to_f32(out.height);
    context.page_width = canvas::pt_to_f32(out.width);
    context.active_forms.clear();
    PdfGraphicsState state;
    state.ctm = shown;
    std::vector<PdfGraphicsState> stack;
    out.commands.push_back(canvas::Meta{std::string(canvas::kMetaPageSize), milli_text(out.width) + "," + milli_text(out.height)});
    out.commands.push_back(canvas::SetMiterLimit{state.miter_limit});
    const auto annotations = pdfread::pdf_page_annotation_appearances(document, page, context.hidden_content);
    // Annotations draw over the content from the page's first state: the content runs in a level of its own.
    if (!annotations.empty()) out.commands.push_back(canvas::SaveState{});
    TRY(pdf_content_interpreter(context, operations, resources, state, stack, out.commands));
    if (operations.error()) TRY(pdf_leave_out(context, "page content drawn only up to an error", *operations.error()));
    if (!annotations.empty()) out.commands.insert(out.commands.end(), stack.size() + 1, canvas::RestoreState{});
    for (const pdfread::PdfAnnotationAppearance& annotation : annotations)
        TRY(draw_annotation(context, annotation, shown, out));
    out.left_out = std::move(context.left_out);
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
                                                                             std::shared_ptr<raster::DecodedImageCache> images,
                                                                             const raster::GroupCompositings& groups) {
    if (pages.empty()) return make_err(pdf_raster_error("no pages"));
    canvas::Document doc{{pages.front().width, pages.front().height}, {}};
    doc.pages.reserve(pages.size());
    for (RasterPage& page : pages) doc.pages.push_back(canvas::Page{std::move(page.commands)});
    pages.clear();
    auto pngs = raster::render_commands_with_images_to_png(doc, {options.dpi, false, options.shaping, &groups}, registry,
                                                           std::move(images));
    if (pngs.is_err()) return make_err(PdfRasterError{std::move(pngs.error())});
    if (pngs.value().size() != doc.pages.size()) return make_err(pdf_raster_error("no rendered page output"));
    return std::move(pngs).value();
}

PdfRasterResult<PdfPageImages> pdf_rasterize_bytes(std::span<const std::uint8_t> bytes, const PdfRasterOptions& options,
                                                   const fonts::FontRegistry* engine_fonts) {
    auto parsed = pdfread::PdfDocument::parse(bytes, options.limits.read);
    if (parsed.is_err()) return read_failure(parsed.error());
    const pdfread::PdfDocument& document = parsed.value();
    // Nothing decrypts: an encrypted file's content would be read as garbage.
    if (pdfread::pdf_is_encrypted(document)) return make_err(pdf_raster_error(pdfread::kEncryptedPdfRefusal));
    const pdfread::PdfPageMap page_ids = pdfread::pdf_collect_pages(document);
    if (page_ids.empty()) return make_err(pdf_raster_error("no pages"));

    pdfread::PdfReadScope scope(options.limits.read);
    EmbeddedFonts fonts;
    auto images = std::make_shared<raster::DecodedImageCache>(nullptr);
    std::uint64_t work = 0;
    PdfPageContext context{document, 792, options.limits, scope, fonts, *images, work, {}, 612, 0,
                           options.dpi == 0 ? raster::kDefaultDpi : options.dpi};
    context.hidden_content = pdfread::PdfHiddenContent(document);
    std::vector<RasterPage> pages;
    pages.reserve(page_ids.size());
    PdfPageImages out;
    for (const auto& [number, id] : page_ids) {
        // The caller reports a stop; the pages read so far are what it discards.
        if (stop_requested()) break;
        pages.push_back(TRY(interpret_pdf_page(context, id)));
        for (std::string& message : pages.back().left_out) out.left_out.push_back({number, std::move(message)});
    }

    // A file that embeds fonts draws with them alone; the engine's shaper still shapes their text.
    std::unique_ptr<fonts::FontRegistry> own = embedded_font_registry(fonts);
    if (own && engine_fonts != nullptr) own->shape_text_run = engine_fonts->shape_text_run;
    out.pngs = TRY(render_raster_pages(std::move(pages), options, own ? own.get() : engine_fonts, std::move(images),
                                       context.groups));
    return out;
}

PdfRasterResult<PdfPageImages> pdf_rasterize_pages(const std::string& path, const PdfRasterOptions& options,
                                                   const fonts::FontRegistry* engine_fonts) {
    auto bytes = pdfread::read_pdf_file(path);
    if (bytes.is_err()) return make_err(PdfRasterError{std::move(bytes.error())});
    return pdf_rasterize_bytes(bytes.value(), options, engine_fonts);
}

}  // namespace qm::pdfcontent
