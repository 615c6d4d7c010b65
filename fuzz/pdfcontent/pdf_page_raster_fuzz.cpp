// Arbitrary bytes as a PDF file whose first page is drawn at 18 DPI: resources, fonts, forms and
// content interpreted into commands, then painted. A result or an error, never a crash, a hang or
// unbounded memory: the read budgets and the work limit are lowered so every input stays small.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "../input_budget.h"
#include "../pdf_fuzz_limits.h"
#include "base/panic.h"
#include "base/parallel.h"
#include "pdfread/document.h"
#include "pdfread/page_tree.h"
#include "pdfcontent/page_driver.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace qm;
    // Painting and coding on workers beside the calling thread bump the same coverage counters:
    // a page 250000 pixels wide and 3 high took 4.8 s of user CPU that way against 0.1 s alone.
    const WorkerCountOverride one_thread(1);
    pdfcontent::PdfRasterOptions options;
    options.dpi = 18;
    options.limits.max_commands = 200000;
    options.limits.read = fuzz::small_pdf_read_limits();
    const pdfread::PdfReadLimits& read = options.limits.read;

    auto opened = pdfread::PdfDocument::parse(std::span<const std::uint8_t>(data, size), read);
    if (opened.is_err()) return 0;
    const pdfread::PdfPageMap pages = pdfread::pdf_collect_pages(opened.value());
    if (pages.empty()) return 0;
    pdfread::PdfReadScope scope(read);
    pdfcontent::EmbeddedFonts fonts;
    auto images = std::make_shared<raster::DecodedImageCache>(nullptr);
    std::uint64_t work = 0;
    pdfcontent::PdfPageContext context{opened.value(), 792, options.limits, scope, fonts, *images, work, {}, 612, 0,
                                   options.dpi};
    auto page = pdfcontent::interpret_pdf_page(context, pages.begin()->second);
    if (page.is_err()) return 0;
    QM_VERIFY(work <= options.limits.max_commands);
    // Pages too large for a small raster are refused by size alone, before any painting.
    if (canvas::pt_to_f32(page.value().width) * canvas::pt_to_f32(page.value().height) > 4.0e7f) return 0;
    const auto registry = pdfcontent::embedded_font_registry(fonts);
    std::vector<pdfcontent::RasterPage> one;
    one.push_back(std::move(page).value());
    auto pngs =
        pdfcontent::render_raster_pages(std::move(one), options, registry.get(), std::move(images), context.groups);
    QM_VERIFY(pngs.is_err() || pngs.value().size() == 1);
    if (pngs.is_ok()) fuzz::budget_pixels(fuzz::png_pixels(pngs.value()));
    return 0;
}
