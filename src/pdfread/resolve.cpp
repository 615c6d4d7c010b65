#include "pdfread/resolve.h"

namespace qm::pdfread {

PdfResult<const PdfObject*> pdf_get_object(const PdfObjectTable& objects, PdfObjectId id) {
    const auto found = objects.find(id);
    if (found == objects.end()) return make_err(PdfReadError::missing_object(id));
    return &found->second;
}

PdfResult<const PdfObject*> pdf_resolve_reference(const PdfObjectTable& objects, const PdfObject& object) {
    const PdfObject* current = &object;
    for (std::uint32_t lookups = 0; const PdfObjectId* id = current->as_reference(); ++lookups) {
        if (lookups > kMaxReferenceChain) return make_err(PdfReadError::parse("PDF reference chain limit exceeded"));
        current = TRY(pdf_get_object(objects, *id));
    }
    return current;
}

}  // namespace qm::pdfread
