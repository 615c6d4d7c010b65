#pragma once
// Overflow continuation across HTML pages, during the rebuild of the page area fitting pass.
// Repeated drawing is copied without markers and structure tags, marked as an artifact and
// clipped to the receiving page's area.

#include <vector>

#include "canvas/display_list.h"
#include "paginate/page_fitting.h"

namespace qm::paginate {

// The outermost element scopes of `source_tail` that reach below the page area are drawn again
// on the next page, shifted so that the two page areas' bottom and top edges meet, just before
// the same element (by DOM path) in `next_output_tail`.
void continue_bottom_overflow(const PageFitFacts& page, const PageFitFacts& next,
                              const std::vector<canvas::CanvasCommand>& source_tail,
                              std::vector<canvas::CanvasCommand>& next_output_tail);

// When the page's content starts above its area, its whole tail is drawn again at the bottom of
// the previous page's area, scaled by the document scale.
void continue_top_overflow(const PageFitFacts& page, const PageFitFacts& previous,
                           const std::vector<canvas::CanvasCommand>& source_tail,
                           std::vector<canvas::CanvasCommand>& previous_page,
                           std::uint32_t page_number, float document_scale);

}  // namespace qm::paginate
