#pragma once
// The one bounded way to follow indirect references through an object table.

#include <cstdint>
#include <string_view>

#include "pdfread/object.h"

namespace qm::pdfread {

// References followed after the first lookup before a chain counts as endless.
inline constexpr std::uint32_t kMaxReferenceChain = 256;

// The stored value, borrowed, without resolving a Reference; an absent id is the missing-object
// error for that id.
[[nodiscard]] PdfResult<const PdfObject*> pdf_get_object(const PdfObjectTable& objects, PdfObjectId id);

// A non-Reference comes back as it is. A Reference is looked up, and while the value found is
// again a Reference it is followed, at most 256 more times ("PDF reference chain limit
// exceeded"); an absent id along the way is the missing-object error of that id.
[[nodiscard]] PdfResult<const PdfObject*> pdf_resolve_reference(const PdfObjectTable& objects, const PdfObject& object);

// The same for readers to which a value that cannot be resolved is a missing one: null instead
// of the error.
[[nodiscard]] const PdfObject* resolve_or_null(const PdfObjectTable& objects, const PdfObject& object);
// The value under the key, resolved; null when absent or unresolvable.
[[nodiscard]] const PdfObject* resolved_entry(const PdfObjectTable& objects, const PdfDictionary& dict,
                                              std::string_view key);
// The dictionary or array under the key, resolved; null when absent, unresolvable or another kind.
[[nodiscard]] const PdfDictionary* resolved_dictionary_entry(const PdfObjectTable& objects, const PdfDictionary& dict,
                                                             std::string_view key);
[[nodiscard]] const PdfArray* resolved_array_entry(const PdfObjectTable& objects, const PdfDictionary& dict,
                                                   std::string_view key);

}  // namespace qm::pdfread
