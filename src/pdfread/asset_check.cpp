#include "pdfread/asset_check.h"

#include "pdfread/document.h"
#include "pdfread/page_tree.h"

namespace qm::pdfread {

std::optional<PdfAssetRefusal> pdf_asset_problem(std::span<const std::uint8_t> bytes) {
    auto document = PdfDocument::parse(bytes);
    if (document.is_err()) return PdfAssetRefusal{PdfAssetProblem::Unreadable, document.error().display()};
    if (pdf_is_encrypted(document.value())) return PdfAssetRefusal{PdfAssetProblem::Encrypted, {}};
    if (pdf_collect_pages(document.value()).empty()) return PdfAssetRefusal{PdfAssetProblem::NoPages, {}};
    return std::nullopt;
}

}  // namespace qm::pdfread
