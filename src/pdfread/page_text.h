#pragma once
// A page's content as one byte buffer, and its plain text: the strings of its text-showing
// operators in stream order, the page's and those of the form XObjects it draws, with a space
// or a line feed where the text jumps ahead on its line or moves to another line, cut into runs
// at font changes that start a new line. Nothing is reordered by geometry.

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "pdfread/document.h"
#include "pdfread/limits.h"
#include "pdfread/page_tree.h"

namespace qm::pdfread {

// More levels of references and arrays in a page's Contents than this is an error.
inline constexpr std::uint32_t kMaxContentNesting = 256;

// The decoded streams of the page's Contents joined, each ending in a line feed; empty without
// Contents. Without a scope the call counts against one of its own with the default limits.
[[nodiscard]] PdfResult<std::vector<std::uint8_t>> pdf_page_content(const PdfDocument& document, PdfObjectId page,
                                                                    PdfReadScope* scope = nullptr);

// Appends the streams of one Contents value; on failure the buffer holds no partial content of
// the value.
[[nodiscard]] PdfResult<Unit> pdf_append_content(const PdfDocument& document, const PdfObject& contents,
                                                 std::vector<std::uint8_t>& out, std::uint32_t nesting,
                                                 PdfReadScope& scope);

// Either exactly one error or zero or more text runs.
using PdfTextEntry = std::variant<std::string, PdfReadError>;

// The text runs of a page (numbered from 1 as pdf_collect_pages numbers them). Never fails as a
// whole: a failure of the page is the single entry, and a form XObject that cannot be read is an
// entry among the runs where it is drawn. Callers that walk every page pass the page map they walk,
// and a scope when the pages together must stay within one budget; without one the page counts
// against a scope of its own with the default limits.
[[nodiscard]] std::vector<PdfTextEntry> pdf_extract_page_text(const PdfDocument& document, std::uint32_t page_number,
                                                              const PdfPageMap* pages = nullptr,
                                                              PdfReadScope* scope = nullptr);

}  // namespace qm::pdfread
