#include "pdfread/base_encodings.h"

#include <array>

namespace qm::pdfread {
namespace {

#include "pdfread/base_encoding_tables.inc"

}  // namespace

std::optional<PdfBaseEncoding> pdf_encoding_from_name(std::string_view name) {
    if (name == "StandardEncoding") return PdfBaseEncoding::Standard;
    if (name == "MacRomanEncoding") return PdfBaseEncoding::MacRoman;
    if (name == "MacExpertEncoding") return PdfBaseEncoding::MacExpert;
    if (name == "WinAnsiEncoding") return PdfBaseEncoding::WinAnsi;
    if (name == "PDFDocEncoding") return PdfBaseEncoding::PdfDoc;
    return std::nullopt;
}

char32_t base_encoding_code_point(PdfBaseEncoding encoding, std::uint8_t code) {
    switch (encoding) {
        case PdfBaseEncoding::MacRoman: return kMacRomanEncoding[code];
        case PdfBaseEncoding::MacExpert: return kMacExpertEncoding[code];
        case PdfBaseEncoding::WinAnsi: return kWinAnsiEncoding[code];
        case PdfBaseEncoding::PdfDoc: return kPdfDocEncoding[code];
        case PdfBaseEncoding::Standard: break;
    }
    return kStandardEncoding[code];
}

}  // namespace qm::pdfread
