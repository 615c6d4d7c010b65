#pragma once
// Edits of a document's object graph for stamping and composing: references collected and
// remapped, unreachable objects pruned, objects renumbered, plain streams compressed. A finished
// document goes through prune, renumber from 1 and compress before it is written; a second
// document is renumbered from the first one's max + 1 before its objects are merged in.

#include <cstdint>
#include <deque>
#include <map>

#include "pdfread/document.h"

namespace qm::pdfread {

// Appends the id of every Reference inside the object: arrays in order, dictionaries and stream
// dictionaries in key order (stream data is not looked at).
void pdf_collect_references(const PdfObject& object, std::deque<PdfObjectId>& queue);
void pdf_collect_dictionary_references(const PdfDictionary& dict, std::deque<PdfObjectId>& queue);

// Removes every object the trailer cannot reach; with no Reference in the trailer nothing is
// removed.
void pdf_prune_unreachable_objects(PdfDocument& document);

// Gives the i-th object in id order the id (first + i, 0) and rewrites every Reference in the
// objects and the trailer. A Reference to an object the table does not hold becomes Null, so that
// it cannot come to name an unrelated object. Fails, before changing anything, when the numbers
// would pass 4294967295.
[[nodiscard]] PdfResult<Unit> pdf_renumber_objects(PdfDocument& document, std::uint32_t first);

// Replaces every Reference whose id the map holds by the mapped id.
void pdf_remap_references(PdfObject& object, const std::map<PdfObjectId, PdfObjectId>& map);

// Flate-compresses every stream without a Filter entry whose data then gets strictly shorter.
void pdf_compress_streams(PdfDocument& document);

}  // namespace qm::pdfread
