#pragma once
// PDF text strings (ISO 32000-1 §7.9.2.2): UTF-16 or UTF-8 after a byte-order mark, else
// PDFDocEncoding.

#include <string>

#include "pdfread/object.h"

namespace qm::pdfread {

// The UTF-8 text of a String. Not a String: not-a-type "a string"; bytes after a mark that do
// not decode: "invalid UTF-16BE PDF string", "invalid UTF-16LE PDF string" or "invalid UTF-8 PDF
// string". Without a mark, bytes PDFDocEncoding leaves undefined (and every byte below 0x18)
// become U+FFFD.
[[nodiscard]] PdfResult<std::string> pdf_decode_text_string(const PdfObject& object);

}  // namespace qm::pdfread
