#pragma once
// Which objects are a document's pages, in order, and what MediaBox and Resources a page inherits
// from its ancestors (ISO 32000-1 §7.7.3).

#include <array>
#include <cstdint>
#include <map>
#include <optional>

#include "pdfread/document.h"

namespace qm::pdfread {

// Page numbers 1, 2, … in the order the pages were collected.
using PdfPageMap = std::map<std::uint32_t, PdfObjectId>;

// The catalog's Pages: nothing when the trailer's Root is no reference, does not resolve to a
// dictionary, or that names no Pages by reference.
[[nodiscard]] std::optional<PdfObjectId> pdf_page_tree_root(const PdfDocument& document);

// Depth-first, pre-order over the References in Kids from the catalog's Pages; a node is entered
// once; a Type Page node ends its branch; Count is never read. When that finds nothing, every
// Dictionary or Stream of Type Page in id order. Never fails.
[[nodiscard]] PdfPageMap pdf_collect_pages(const PdfDocument& document);

// The value stored under MediaBox (or Resources, CropBox, Rotate) on the page or its nearest
// ancestor, as stored: a Reference is not followed. At most 256 Parent links are walked.
[[nodiscard]] PdfResult<const PdfObject*> pdf_page_inherited_media_box(const PdfObjectTable& objects, PdfObjectId page);
[[nodiscard]] PdfResult<const PdfObject*> pdf_page_inherited_resources(const PdfObjectTable& objects, PdfObjectId page);
[[nodiscard]] PdfResult<const PdfObject*> pdf_page_inherited_crop_box(const PdfObjectTable& objects, PdfObjectId page);
[[nodiscard]] PdfResult<const PdfObject*> pdf_page_inherited_rotate(const PdfObjectTable& objects, PdfObjectId page);

// Clockwise quarter turns of the page's inherited Rotate, 0 to 3: 0 when it is no multiple of 90.
[[nodiscard]] int pdf_page_quarter_turns(const PdfObjectTable& objects, PdfObjectId page);

// A box as x0 y0 x1 y1 with x0 <= x1 and y0 <= y1: an array (or a reference to one) of finite
// numbers, at least four, of which the first four count; nothing for anything else.
[[nodiscard]] std::optional<std::array<float, 4>> pdf_box_numbers(const PdfObjectTable& objects, const PdfObject& box);

// What a viewer shows of the page (ISO 32000-1 §14.11.2): its CropBox within its MediaBox; the
// MediaBox where the CropBox is missing, unreadable or outside it; US Letter without a usable
// MediaBox.
[[nodiscard]] std::array<float, 4> pdf_page_visible_box(const PdfObjectTable& objects, PdfObjectId page);

}  // namespace qm::pdfread
