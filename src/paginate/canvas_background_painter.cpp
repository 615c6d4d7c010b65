#include "paginate/canvas_background_painter.h"

#include <memory>

#include "paginate/page_fitting.h"

namespace qm::paginate {

void CanvasBackgroundPainter::paint(Canvas& canvas, const PageContext& context) const {
    run_painter(previous_, canvas, context);
    canvas::canvas_meta(canvas, kMetaHtmlCanvasBackground, "begin");
    canvas::canvas_save_state(canvas);
    canvas::canvas_set_fill_color(canvas, canvas::Color{color_.r, color_.g, color_.b});
    // There is no test for a zero alpha: the rectangle is filled even then.
    if (color_.a < 1.0f) {
        const float alpha = color_.a > 0.0f ? color_.a : 0.0f;
        canvas::canvas_set_opacity(canvas, alpha, alpha);
    }
    Rect fill = rect_;
    const std::int64_t y = canvas::pt_to_milli(fill.y);
    const std::int64_t height = canvas::pt_to_milli(fill.height);
    if (y > 0 && height > 1) {
        fill.y = canvas::pt_from_milli(y + 1);
        fill.height = canvas::pt_from_milli(height - 1);
    }
    canvas::canvas_fill_rect(canvas, fill.x, fill.y, fill.width, fill.height);
    canvas::canvas_restore_state(canvas);
    canvas::canvas_meta(canvas, kMetaHtmlCanvasBackground, "end");
}

std::vector<PageTemplate> with_canvas_background(const std::vector<PageTemplate>& templates,
                                                 css::CssColor color) {
    std::vector<PageTemplate> copies = templates;
    for (PageTemplate& copy : copies) {
        if (copy.frames.empty()) continue;
        copy.painter = std::make_shared<CanvasBackgroundPainter>(copy.frames.front(), color,
                                                                 std::move(copy.painter));
    }
    return copies;
}

}  // namespace qm::paginate
