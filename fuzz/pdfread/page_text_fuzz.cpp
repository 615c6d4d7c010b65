// Arbitrary bytes through page text: open, then the text of every page (fonts, ToUnicode CMaps,
// encodings, content with inline images). The same bytes also go straight to the CMap parser and
// the content splitter. A result or an error, never a crash, a hang or unbounded memory: the
// budgets are lowered so that every input's work stays small.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <variant>

#include "../pdf_fuzz_limits.h"
#include "base/panic.h"
#include "pdfread/content_operations.h"
#include "pdfread/document.h"
#include "pdfread/limits.h"
#include "pdfread/page_text.h"
#include "pdfread/to_unicode.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace qm::pdfread;
    const std::span<const std::uint8_t> bytes(data, size);
    const PdfReadLimits limits = qm::fuzz::small_pdf_read_limits();

    const ToUnicodeMap map = parse_to_unicode_cmap(bytes);
    for (std::uint32_t code = 0; code < 4; ++code) (void)map.lookup(static_cast<std::uint8_t>(code + 1), code);
    PdfReadScope scope(limits);
    (void)parse_content_operations(bytes, &scope);

    auto opened = PdfDocument::parse(bytes, limits);
    if (opened.is_err()) return 0;
    const PdfDocument& document = opened.value();
    const PdfPageMap pages = pdf_collect_pages(document);
    PdfReadScope text_scope(limits);
    for (const auto& [number, id] : pages) {
        const auto entries = pdf_extract_page_text(document, number, &pages, &text_scope);
        // A failed page is one error; otherwise runs of text, with the error of each form that
        // could not be read where it is drawn. A budget running out ends the page.
        for (const PdfTextEntry& entry : entries) {
            if (const auto* text = std::get_if<std::string>(&entry)) {
                QM_VERIFY(!text->empty());
            } else {
                QM_VERIFY(entries.size() == 1 || !pdf_budget_exceeded(std::get<PdfReadError>(entry)));
            }
        }
    }
    return 0;
}
