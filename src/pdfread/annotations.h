#pragma once
// What a page's annotations show (ISO 32000-1 §12.5.5): each one's normal appearance stream and
// the matrix that fits the stream's box, under its own Matrix, to the annotation's rectangle.

#include <array>
#include <vector>

#include "pdfread/document.h"
#include "pdfread/optional_content.h"

namespace qm::pdfread {

struct PdfAnnotationAppearance {
    PdfObjectId form;               // the appearance stream, a form XObject
    std::array<double, 6> matrix;   // from the form's space, after its own Matrix, to page space
};

// In the order of the page's Annots. On a turned page an annotation flagged NoRotate stays upright,
// turned about its rectangle's upper-left corner. Pop-ups, annotations flagged Hidden or NoView, hidden by
// optional content, or without a normal appearance stream (for their state, when they have states) show
// nothing and are left out.
[[nodiscard]] std::vector<PdfAnnotationAppearance> pdf_page_annotation_appearances(const PdfDocument& document,
                                                                                    PdfObjectId page,
                                                                                    const PdfHiddenContent& hidden);

}  // namespace qm::pdfread
