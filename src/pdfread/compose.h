#pragma once
// Composing: a new PDF whose every page draws one page of a template PDF and, above it, one page
// of a source PDF shifted by an offset, following a plan.

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "pdfread/finalize_blocks.h"

namespace qm::pdfread {

struct ComposeCatalogEntry {
    std::string path;
    std::optional<std::uint32_t> expected_page_count;
};
// By template id, iterated in byte order.
using ComposeCatalog = std::map<std::string, ComposeCatalogEntry, std::less<>>;

// One output page: a template page (0-based) and a source page drawn over it at (dx, dy).
struct ComposePlanItem {
    std::string template_id;
    std::uint32_t template_page = 0;
    std::uint32_t overlay_page = 0;
    float dx = 0;
    float dy = 0;
};

// Which annotations of the template page the output page carries.
enum class AnnotationMode : std::uint8_t { None = 0, LinkOnly = 1, CarryWidgets = 2 };

// "none", "link_only", "carry_widgets".
[[nodiscard]] std::string_view annotation_mode_name(AnnotationMode mode);
// The mode a caller's text names (trimmed, ASCII case ignored), or nothing for an unknown or
// blank text.
[[nodiscard]] std::optional<AnnotationMode> parse_annotation_mode(std::string_view text);

// Writes one page per plan item and returns their number; nothing is written on a failure.
[[nodiscard]] FinalizeResult<std::uint32_t> compose_template_pages(const ComposeCatalog& catalog,
                                                                   const std::string& source_path,
                                                                   const std::string& output_path,
                                                                   std::span<const ComposePlanItem> plan,
                                                                   AnnotationMode mode);

// Copies of the template page's Link (and, carrying widgets, Widget) annotations, each added to
// the document with P naming the new page; nothing when none is carried.
[[nodiscard]] FinalizeResult<std::optional<pdfread::PdfArray>> carry_page_annotations(
    pdfread::PdfDocument& document, const pdfread::PdfDictionary& template_page, std::uint32_t new_page,
    AnnotationMode mode);

}  // namespace qm::pdfread
