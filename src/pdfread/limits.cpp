#include "pdfread/limits.h"

#include <string>

#include "base/numeric.h"

namespace qm::pdfread {
namespace {

PdfResult<Unit> count_against(std::uint64_t& counter, std::uint64_t count, std::uint64_t limit,
                              PdfReadError (*make)(std::string), std::string_view message) {
    counter = saturating_add(counter, count);
    if (counter > limit) return make_err(make(std::string(message)));
    return Unit{};
}

}  // namespace

bool pdf_budget_exceeded(const PdfReadError& error) {
    for (const std::string_view budget : {kDecodedBudgetExceeded, kValueBudgetExceeded, kXrefBudgetExceeded,
                                          kContentPartsExceeded, kPageContentExceeded}) {
        if (error.text == budget) return true;
    }
    return false;
}

PdfResult<Unit> PdfReadScope::add_values(std::uint64_t count) {
    return count_against(values, count, limits->max_values, PdfReadError::parse, kValueBudgetExceeded);
}

PdfResult<Unit> PdfReadScope::add_decoded(std::uint64_t bytes) {
    return count_against(decoded, bytes, limits->max_decoded_per_scope, PdfReadError::stream, kDecodedBudgetExceeded);
}

PdfResult<Unit> PdfReadScope::add_xref_entries(std::uint64_t count) {
    return count_against(xref_entries, count, limits->max_xref_entries, PdfReadError::parse, kXrefBudgetExceeded);
}

bool PdfReadScope::spend_scan_work(std::uint64_t bytes, std::uint64_t data_size) {
    const std::uint64_t allowed =
        saturating_add(saturating_mul(limits->scan_work_factor, data_size), limits->scan_work_base);
    scan_work = saturating_add(scan_work, bytes);
    return scan_work <= allowed;
}

std::uint64_t PdfReadScope::decoded_left() const {
    return decoded >= limits->max_decoded_per_scope ? 0 : limits->max_decoded_per_scope - decoded;
}

}  // namespace qm::pdfread
