#pragma once
// What text extraction needs of a page's fonts (ISO 32000-1 §9.6-§9.10): the code length, the
// ToUnicode map and the simple-font encoding. Loading also resolves the XObject, ColorSpace and
// ExtGState dictionaries of the resources, so that a page whose resources cannot be resolved
// fails as it does when it is drawn.

#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "pdfread/base_encodings.h"
#include "pdfread/document.h"
#include "pdfread/limits.h"
#include "pdfread/to_unicode.h"

namespace qm::pdfread {

struct PdfTextFont {
    ToUnicodeMap to_unicode;
    std::map<std::uint8_t, std::string> differences;  // single-byte code -> text of its glyph name
    PdfBaseEncoding base_encoding = PdfBaseEncoding::Standard;
    bool two_byte_codes = false;
};

// Fonts by resource name (the name's bytes as lossy UTF-8).
using PdfTextFonts = std::map<std::string, PdfTextFont, std::less<>>;

// Fails only when the font object is a reference that cannot be resolved. With a scope the
// decoded ToUnicode streams count against its budget.
[[nodiscard]] PdfResult<PdfTextFont> load_pdf_text_font(const PdfDocument& document, const PdfObject& font,
                                                        PdfReadScope* scope = nullptr);

// Fails, with no partial result, when the resources object, its Font, XObject, ColorSpace or
// ExtGState value, an ExtGState entry or a font object cannot be resolved; anything merely
// malformed leaves defaults.
[[nodiscard]] PdfResult<PdfTextFonts> load_pdf_text_resources(const PdfDocument& document, const PdfObject& resources,
                                                              PdfReadScope* scope = nullptr);

// The page's inherited Resources loaded; a page without them (or whose lookup fails) has no fonts.
[[nodiscard]] PdfResult<PdfTextFonts> pdf_page_text_fonts(const PdfDocument& document, PdfObjectId page,
                                                          PdfReadScope* scope = nullptr);

// The text a string operand shows in the font: its ToUnicode entries, else the simple font's
// Differences and base encoding, else the string as a PDF text string, else lossy UTF-8.
// Nothing for an operand that is not a String when the text-string decoding fails.
[[nodiscard]] std::optional<std::string> text_operand_unicode(const PdfObject& operand, const PdfTextFont* font);

// The text of one show-text operand: strings in the font, the elements of an array in order,
// and one space for a number below -100 (a word gap in a TJ array).
void show_text_array_text(const PdfObject& element, const PdfTextFont* font, std::string& out);

}  // namespace qm::pdfread
