#pragma once
// Cross-reference streams and object streams (ISO 32000-1 §7.5.7, §7.5.8).

#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "pdfread/document.h"

namespace qm::pdfread {

// The entries of the cross-reference stream at the offset into `out`; the stream's dictionary.
[[nodiscard]] PdfResult<PdfDictionary> pdf_read_xref_stream(std::span<const std::uint8_t> data, std::size_t offset,
                                                            XrefTable& out, const PdfParseContext& context = {});

// The objects of an object stream, (number, value) in header order.
[[nodiscard]] PdfResult<std::vector<std::pair<std::uint32_t, PdfObject>>> pdf_parse_object_stream(
    const PdfStream& stream, PdfReadScope* scope = nullptr);

// Directed by a cross-reference table: each compressed entry's object, stored under (n, 0)
// replacing. Without one (after a scan): every object stream's members, each stored only where
// (n, 0) is still free.
[[nodiscard]] PdfResult<Unit> pdf_expand_object_streams(PdfObjectTable& objects, const XrefTable* directed,
                                                        PdfReadScope* scope = nullptr);

// Walks an object table in key order and yields its object streams: the streams whose Type is
// the Name ObjStm. Borrows the table; inserting into it does not disturb the walk.
struct ObjectStreamCursor {
    explicit ObjectStreamCursor(const PdfObjectTable& objects) : at(objects.begin()), end(objects.end()) {}
    PdfObjectTable::const_iterator at;
    PdfObjectTable::const_iterator end;
};
// The next object stream, or null at the end.
[[nodiscard]] const PdfStream* next_object_stream(ObjectStreamCursor& cursor);

}  // namespace qm::pdfread
