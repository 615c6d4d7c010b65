// Arbitrary bytes as a PDF file whose every object is read as a colour space, a function, a
// shading and an image, and then used: colours converted, functions evaluated, shadings painted
// onto a small pixmap, images decoded under a small pixel cap. Results or error values, never a
// crash, a hang or unbounded memory.
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "../pdf_fuzz_limits.h"
#include "pdfread/document.h"
#include "pdfcontent/color_spaces.h"
#include "pdfcontent/functions.h"
#include "pdfcontent/images.h"
#include "pdfcontent/shadings.h"

namespace {

using namespace qm::pdfcontent;
using namespace qm::raster;
using qm::pdfread::PdfDocument;
using qm::pdfread::PdfObject;

void use_object(const PdfDocument& doc, const PdfObject& object, qm::pdfread::PdfReadScope& scope, Pixmap& target) {
    if (auto space = parse_pdf_color_space(doc, object, &scope); space.is_ok()) {
        (void)color_operands_to_rgb(*space, initial_color_operands(*space));
        const std::array<float, 4> operands{0.5f, 2.0f, -1.0f, 7.0f};
        (void)color_operands_to_rgb(*space, operands);
    }
    if (auto set = parse_pdf_function_set(doc, object, &scope); set.is_ok()) {
        std::array<float, kMaxFunctionOutputs> in{}, out{};
        in.fill(0.25f);
        evaluate_pdf_function_set(*set, std::span<const float>(in.data(), set->inputs()), out);
    }
    if (auto shading = parse_pdf_shading(doc, object, &scope); shading.is_ok()) {
        ShadingPaintOptions options;
        options.paint_background = true;
        paint_pdf_shading(target, *shading, scaling(4, 4), nullptr, nullptr, options);
        (void)pdf_shading_stops(*shading, 16);
    }
    if (const auto* stream = object.as_stream()) {
        PdfImageContext context;
        context.max_pixels = 1u << 16;
        context.scope = &scope;
        (void)decode_pdf_image(doc, *stream, context);
        (void)decode_pdf_inline_image(doc, stream->dict, stream->data, context);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const qm::pdfread::PdfReadLimits limits = qm::fuzz::small_pdf_read_limits();
    auto opened = PdfDocument::parse(std::span<const std::uint8_t>(data, size), limits);
    if (opened.is_err()) return 0;
    const PdfDocument& doc = opened.value();
    qm::pdfread::PdfReadScope scope(limits);
    Pixmap target = Pixmap::transparent(16, 16);
    for (const auto& [id, object] : doc.objects) use_object(doc, object, scope, target);
    return 0;
}
