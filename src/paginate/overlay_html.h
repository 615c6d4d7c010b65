#pragma once
// Page overlays given as HTML snippets (page data layers, watermarks), rendered once into a plain
// command list that the caller places on its pages: the snippet is wrapped into a document, its
// story built, and the story placed into one frame of one page with the placement rules of the
// frame flow. There is no second frame and no second page.

#include <string>
#include <string_view>
#include <vector>

#include "canvas/display_list.h"
#include "layout/flowable.h"

namespace qm::paginate {

// "<!doctype html><html><body>" + html + "</body></html>"; the body carries
// style="background: transparent;" when asked.
[[nodiscard]] std::string overlay_document_text(std::string_view html, bool transparent_body);

// Places the flowables in order in a frame at (0, 0) of the frame size, on a page of the page
// size, and stops after the first one that is not placed whole (the first part of a split stays
// drawn). The commands of the page, markers included; empty for an empty story. Placements are
// not recorded as pagination events, and deferred footnotes are dropped.
[[nodiscard]] std::vector<canvas::CanvasCommand> render_overlay_story(
    std::vector<layout::FlowableBox> story, canvas::Pt page_width, canvas::Pt page_height,
    canvas::Pt frame_width, canvas::Pt frame_height);

}  // namespace qm::paginate
