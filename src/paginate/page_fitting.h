#pragma once
// Fitting HTML pages to their page areas after pagination, in place:
// - when the content of some page is wider than its page area, every page's content (its
//   commands after the "qm.page_template" marker) is shrunk by one common factor about the top
//   left corner of its page area and clipped to it;
// - content that runs below a page area is repeated at the top of the next page, and content
//   that starts above a page area at the bottom of the previous page (page_continuation.h);
// - otherwise the document is left exactly as it was.
// The facts come from the pages' markers: page size, page area, scroll extents.

#include <cstdint>
#include <optional>
#include <vector>

#include "canvas/display_list.h"

namespace qm::paginate {

using canvas::Pt;
using canvas::Rect;

struct PageFitFacts {
    // Smallest top and largest bottom scroll marker of the page, in milli-points.
    std::optional<std::int64_t> scroll_top;
    std::optional<std::int64_t> scroll_bottom;
    std::int64_t page_width_milli = 0;
    Pt page_width;
    Pt page_height;
    Rect page_area;
    // The content's right edge, never left of the page area's right edge.
    std::int64_t max_right_milli = 0;
    // The factor that fits this page's content to its page area horizontally; 1 when it fits.
    float local_scale = 1.0f;
    // Just behind the first "qm.page_template" marker; 0 without one. Commands from here on are
    // the page's tail, the part that is fitted.
    std::uint32_t template_marker_end = 0;
};

inline constexpr std::string_view kMetaHtmlCanvasBackground = "__qm_html_canvas_background";
inline constexpr std::string_view kPageShrinkDebugVariable = "QUILLMARK_PAGE_SHRINK_DEBUG";

[[nodiscard]] PageFitFacts page_fit_facts(const canvas::Page& page, canvas::Size document_size);

// Never fails; the number and order of pages never change.
void fit_html_pages_to_page_area(canvas::Document& document);

}  // namespace qm::paginate
