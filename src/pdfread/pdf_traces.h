#pragma once
// Traces of existing PDF files as plain records: which tagged-PDF markers a file carries, its
// text page by page in the order the reader yields it, and the PDF/UA seed checks drawn from
// both. Seed-level evidence, never a conformance verdict.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/io_error.h"
#include "base/result.h"
#include "pdfread/document.h"
#include "pdfread/page_text.h"
#include "pdfread/tagged_content.h"
#include "trace/report_frame.h"

namespace qm::pdfread {

// The "extractor" of every trace of a PDF file.
inline constexpr std::string_view kPdfReaderExtractorName = "quillmark_pdf_reader";

inline constexpr std::string_view kPdfParseErrorCode = "PDF_PARSE_ERROR";
inline constexpr std::string_view kPdfEncryptedCode = "PDF_ENCRYPTED_UNSUPPORTED";
inline constexpr std::string_view kReadingTraceChunkErrorCode = "READING_TRACE_CHUNK_ERROR";
inline constexpr std::string_view kPageTextChunkErrorCode = "PAGE_TEXT_CHUNK_ERROR";

// Byte strings counted in the raw file, in report order; each is reported without its "/".
inline constexpr std::array<std::string_view, 12> kStructureTokens = {
    "/StructTreeRoot", "/StructElem", "/MarkInfo", "/Marked", "/MCID", "/Alt",
    "/ActualText",     "/Figure",     "/Table",    "/TH",     "/TD",   "/TR",
};
using StructureTokenCounts = std::array<std::uint64_t, kStructureTokens.size()>;

// Raw byte matches at every offset, overlapping ones included: no tokenising, compressed streams
// are not inflated, so "/TH" also counts "/THead".
[[nodiscard]] StructureTokenCounts count_structure_tokens(std::span<const std::uint8_t> bytes);

// Whether the catalog has StructTreeRoot, MarkInfo, a MarkInfo dictionary whose Marked is the
// boolean true, and Lang; and whether the Info dictionary has Title. Entries count when present,
// whatever their value (only Marked is examined).
struct PdfStructureFlags {
    bool struct_tree_root = false;
    bool mark_info = false;
    bool marked_true = false;
    bool lang = false;
    bool title = false;

    friend bool operator==(const PdfStructureFlags&, const PdfStructureFlags&) = default;
};

// Root, MarkInfo and Info are resolved through bounded reference chains; one that ends at a
// missing object (or never ends) is that reader error.
[[nodiscard]] PdfResult<PdfStructureFlags> read_pdf_structure_flags(const PdfDocument& document);

struct PdfStructureTrace {
    std::uint64_t bytes_len = 0;
    StructureTokenCounts token_counts{};
    bool ok = false;  // the file parsed and its flags could be read; all flags false otherwise
    PdfStructureFlags flags;
    std::vector<trace::TraceWarning> warnings;
};

// The trace of bytes already read: a parse or resolution failure is a PDF_PARSE_ERROR warning,
// an encrypted file a PDF_ENCRYPTED_UNSUPPORTED one.
[[nodiscard]] PdfStructureTrace trace_pdf_structure(std::span<const std::uint8_t> bytes);
// The file is read once, as a regular file; a file that cannot be read is the I/O error.
[[nodiscard]] Result<PdfStructureTrace, IoError> trace_pdf_structure_file(const std::string& path);

// One page's chunks as the reader yields them: texts and the errors of pieces it could not
// decode. Page numbers start at 1.
struct PdfPageChunks {
    std::uint32_t page = 0;
    std::vector<PdfTextEntry> chunks;
};
// Every page's chunks in page order, or why the file's content was not read: it did not open
// (PDF_PARSE_ERROR), or it is encrypted.
struct PdfTextPages {
    std::optional<trace::TraceWarning> refused;
    std::vector<PdfPageChunks> pages;
};
// Never fails as a whole; all pages are read within one reading budget.
[[nodiscard]] PdfTextPages pdf_text_pages(std::span<const std::uint8_t> bytes);
// The same for a file; one that cannot be read is the reader's I/O error.
[[nodiscard]] PdfTextPages read_pdf_text_pages(const std::string& path);

struct PdfTextBlock {
    std::uint32_t index = 0;  // the chunk's number on its page, counting every chunk
    std::string text;         // trimmed, never empty

    friend bool operator==(const PdfTextBlock&, const PdfTextBlock&) = default;
};
struct PdfReadingOrderPage {
    std::uint32_t page = 0;
    std::vector<PdfTextBlock> blocks;
};
struct PdfReadingOrderTrace {
    bool ok = false;
    std::vector<PdfReadingOrderPage> pages;
    std::uint64_t total_blocks = 0;
    std::uint32_t non_empty_pages = 0;
    std::vector<trace::TraceWarning> warnings;
};
// Non-empty chunks become blocks in chunk order; nothing is sorted geometrically.
[[nodiscard]] PdfReadingOrderTrace pdf_reading_order_trace(const PdfTextPages& text);

struct PdfPageText {
    std::uint32_t page = 0;
    std::string text;  // the trimmed non-empty chunks joined by line feeds
    std::uint32_t chunk_count = 0;
    std::uint32_t non_empty_chunk_count = 0;
};
struct PdfPageTextExtract {
    bool ok = false;
    std::vector<PdfPageText> pages;
    std::uint32_t non_empty_pages = 0;
    std::uint64_t total_chars = 0;  // UTF-8 bytes
    std::vector<trace::TraceWarning> warnings;
};
[[nodiscard]] PdfPageTextExtract pdf_page_text_extract(const PdfTextPages& text);

// What the seed checks are drawn from: the structure trace's flags, the reading-order trace's
// block count, and the tagged-content facts (none when the file or its content did not read).
struct PdfUaSeedInputs {
    PdfStructureFlags flags;
    std::uint64_t total_blocks = 0;
    std::optional<PdfTaggedContentFacts> tagged;
};

// The tagged-content facts of bytes already read; none when they do not parse or a page's
// content does not decode.
[[nodiscard]] std::optional<PdfTaggedContentFacts> pdf_tagged_content_facts(std::span<const std::uint8_t> bytes);

// The PDF/UA seed checks, in report order: the catalog's marks and structure root, the language
// and the title (all five critical: ISO 14289-1 requires each), the two traces, then content
// outside tags and artifacts, figures without a text alternative and captions beside their
// table (critical). The evidence kind says which facts a check reports.
enum class SeedEvidence : std::uint8_t { None, ReadingOrder, Structure, TaggedContent, Figures, TableCaptions };
struct PdfUaSeedCheck {
    std::string_view id;
    std::string_view verdict;  // "pass", "fail", "warn" or "manual_needed"
    std::string_view severity;
    bool critical = false;
    std::string_view message;
    SeedEvidence evidence = SeedEvidence::None;
};
struct PdfUaSeedChecks {
    std::vector<PdfUaSeedCheck> checks;
    std::uint32_t critical_fail_count = 0;
    std::uint32_t nonpass_count = 0;
};
[[nodiscard]] PdfUaSeedChecks pdf_ua_seed_checks(const PdfUaSeedInputs& inputs);

}  // namespace qm::pdfread
