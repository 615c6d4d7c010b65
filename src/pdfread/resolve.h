#pragma once
// The one bounded way to follow indirect references through an object table.

#include <cstdint>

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

}  // namespace qm::pdfread
