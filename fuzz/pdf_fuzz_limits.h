#pragma once
// The reader's budgets lowered for fuzzing PDF files: every input's work stays small.

#include "pdfread/limits.h"

namespace qm::fuzz {

inline pdfread::PdfReadLimits small_pdf_read_limits() {
    pdfread::PdfReadLimits limits;
    limits.max_decoded_per_scope = 8u << 20;
    limits.max_values = 200000;
    limits.max_xref_entries = 100000;
    limits.scan_work_base = 1u << 20;
    limits.max_content_parts = 4096;
    limits.max_page_content_bytes = 4u << 20;
    return limits;
}

}  // namespace qm::fuzz
