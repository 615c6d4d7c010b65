#include "paginate/overlay_html.h"

#include <utility>

#include "canvas/canvas.h"
#include "paginate/frame_flow.h"

namespace qm::paginate {

std::string overlay_document_text(std::string_view html, bool transparent_body) {
    std::string text = "<!doctype html><html><body";
    if (transparent_body) text += " style=\"background: transparent;\"";
    text += '>';
    text += html;
    text += "</body></html>";
    return text;
}

std::vector<canvas::CanvasCommand> render_overlay_story(std::vector<layout::FlowableBox> story,
                                                        canvas::Pt page_width,
                                                        canvas::Pt page_height,
                                                        canvas::Pt frame_width,
                                                        canvas::Pt frame_height) {
    canvas::Canvas canvas = canvas::canvas_new(page_width, page_height);
    FrameCursor cursor =
        FrameCursor::for_frame(canvas::Rect{canvas::Pt{}, canvas::Pt{}, frame_width, frame_height});
    for (layout::FlowableBox& flowable : story) {
        if (!flowable) continue;
        const PlacementOutcome outcome = place_in_frame(cursor, std::move(flowable), canvas);
        if (outcome.result != PlacementResult::Placed) break;
    }
    draw_frame_footnotes(cursor, canvas);
    canvas::Document document = canvas::canvas_finish(std::move(canvas));
    if (document.pages.empty()) return {};
    return std::move(document.pages.front().commands);
}

}  // namespace qm::paginate
