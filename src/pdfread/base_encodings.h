#pragma once
// The five base encodings of simple fonts (ISO 32000-1 Annex D) as Unicode tables.

#include <cstdint>
#include <optional>
#include <string_view>

namespace qm::pdfread {

enum class PdfBaseEncoding : std::uint8_t { Standard = 0, MacRoman = 1, MacExpert = 2, WinAnsi = 3, PdfDoc = 4 };

// StandardEncoding, MacRomanEncoding, MacExpertEncoding, WinAnsiEncoding or PDFDocEncoding,
// compared exactly; nothing for any other name.
[[nodiscard]] std::optional<PdfBaseEncoding> pdf_encoding_from_name(std::string_view name);

// The code point of a code, 0 where the encoding has no character for it.
[[nodiscard]] char32_t base_encoding_code_point(PdfBaseEncoding encoding, std::uint8_t code);

}  // namespace qm::pdfread
