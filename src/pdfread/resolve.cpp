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

const PdfObject* resolve_or_null(const PdfObjectTable& objects, const PdfObject& object) {
    auto resolved = pdf_resolve_reference(objects, object);
    return resolved.is_ok() ? resolved.value() : nullptr;
}

const PdfObject* resolved_entry(const PdfObjectTable& objects, const PdfDictionary& dict, std::string_view key) {
    const PdfObject* value = dictionary_get(dict, key);
    return value == nullptr ? nullptr : resolve_or_null(objects, *value);
}

const PdfDictionary* resolved_dictionary_entry(const PdfObjectTable& objects, const PdfDictionary& dict,
                                              std::string_view key) {
    const PdfObject* value = resolved_entry(objects, dict, key);
    return value ? value->as_dictionary() : nullptr;
}

const PdfArray* resolved_array_entry(const PdfObjectTable& objects, const PdfDictionary& dict, std::string_view key) {
    const PdfObject* value = resolved_entry(objects, dict, key);
    return value ? value->as_array() : nullptr;
}

}  // namespace qm::pdfread
