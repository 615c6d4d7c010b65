#pragma once
// What a tagged file holds beyond its catalog flags, for the PDF/UA seed checks: content that
// lies neither in a structure element's marked content nor in an artifact (ISO 14289-1 7.1,
// ISO 32000-1 §14.8.2.2), Figure elements without a text alternative (ISO 14289-1 7.3), table
// captions standing beside their Table instead of inside it (ISO 32000-1 §14.8.4.3.4), and
// whether the language and the title are given.

#include <cstdint>
#include <optional>

#include "pdfread/document.h"
#include "pdfread/limits.h"

namespace qm::pdfread {

struct PdfTaggedContentFacts {
    // Text-showing and painting operators of the pages, and of the forms they draw where they
    // draw them outside marked content, that lie in no artifact and in no marked content whose
    // MCID a structure element names (by its Pg, or a marked-content reference's Pg or Stm). A
    // form drawn inside either is covered whole.
    std::uint64_t untagged_text_operators = 0;
    std::uint64_t untagged_paint_operators = 0;
    std::optional<std::uint32_t> first_untagged_page;  // numbered from 1
    // Structure elements by their standard type (through the RoleMap).
    std::uint64_t figure_count = 0;
    std::uint64_t figures_without_alternative = 0;  // no Alt and no ActualText, or blank ones
    std::uint64_t table_count = 0;
    std::uint64_t captions_beside_tables = 0;  // a Caption next to a Table sibling
    bool lang = false;                         // the catalog's Lang is a text that is not blank
    bool title = false;                        // the Info Title or the metadata's dc:title, not blank

    friend bool operator==(const PdfTaggedContentFacts&, const PdfTaggedContentFacts&) = default;
};

// Every page and the whole structure tree are read within one scope of the default limits; a
// page whose content does not decode is that reader error.
[[nodiscard]] PdfResult<PdfTaggedContentFacts> read_pdf_tagged_content_facts(const PdfDocument& document);

}  // namespace qm::pdfread
