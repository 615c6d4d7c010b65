#pragma once
// Budgets of one reading call (an opening, a page, an inspection, a finalisation): what a small
// hostile file could otherwise multiply into hours of work or gigabytes of memory. The limits
// are production values; tests and fuzzing lower them.

#include <cstdint>
#include <string_view>

#include "pdfread/read_error.h"

namespace qm::pdfread {

// The most bytes one filter step ever produces: LZW reads less input than this, so that its bit
// count fits 32 bits. Limits may set a smaller step.
inline constexpr std::uint32_t kDecodeStepLimit = 536'870'912;

struct PdfReadLimits {
    std::uint64_t max_input_bytes = 4'294'967'295;        // offsets are 32-bit
    std::uint64_t max_decoded_per_scope = 2'147'483'648;  // sum of decoded output in one scope
    std::uint32_t max_decoded_per_step = kDecodeStepLimit;  // one filter step's output, at most kDecodeStepLimit
    std::uint64_t max_values = 33'554'432;                // PdfObject values parsed in one scope
    std::uint32_t max_xref_entries = 8'388'607;           // ISO 32000-1 Annex C, indirect objects
    std::uint64_t scan_work_factor = 32;                  // failed-candidate bytes <= factor x size + base
    std::uint64_t scan_work_base = 16u << 20;
    std::uint32_t max_content_parts = 1'048'576;        // Contents elements visited for one page
    std::uint64_t max_page_content_bytes = 536'870'912;  // one page's joined content
    std::uint64_t max_content_operations = 16'777'216;   // operations read for one page's text, forms included
};

inline constexpr std::string_view kDecodedBudgetExceeded = "decoded data exceeds document safety limit";
inline constexpr std::string_view kValueBudgetExceeded = "PDF object count exceeds safety limit";
inline constexpr std::string_view kXrefBudgetExceeded = "xref entry count exceeds safety limit";
inline constexpr std::string_view kContentPartsExceeded = "content part count exceeds safety limit";
inline constexpr std::string_view kPageContentExceeded = "page content exceeds safety limit";
inline constexpr std::string_view kContentOperationsExceeded = "content operation count exceeds safety limit";

// Whether the error is one of these budgets running out: the call's, not one stream's, fault.
[[nodiscard]] bool pdf_budget_exceeded(const PdfReadError& error);

// The counters of one call; never kept in a document, never shared between threads.
struct PdfReadScope {
    explicit PdfReadScope(const PdfReadLimits& limits) : limits(&limits) {}

    const PdfReadLimits* limits;
    std::uint64_t decoded = 0;
    std::uint64_t values = 0;
    std::uint64_t xref_entries = 0;
    std::uint64_t scan_work = 0;

    // Each counts `count` more and fails once its limit is passed.
    [[nodiscard]] PdfResult<Unit> add_values(std::uint64_t count);
    [[nodiscard]] PdfResult<Unit> add_decoded(std::uint64_t bytes);
    [[nodiscard]] PdfResult<Unit> add_xref_entries(std::uint64_t count);
    // Bytes of failed scan candidates and trailer attempts; false once the work for data of this
    // size is used up, and the search stops with what it found.
    [[nodiscard]] bool spend_scan_work(std::uint64_t bytes, std::uint64_t data_size);
    // The decoded bytes still allowed in this scope.
    [[nodiscard]] std::uint64_t decoded_left() const;
};

}  // namespace qm::pdfread
