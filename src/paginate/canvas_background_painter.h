#pragma once
// The HTML canvas background in the page area of every page, bracketed by the Meta markers
// "__qm_html_canvas_background" "begin" and "end" that the page area fitting pass reads. The
// render installs it at the head of each framed template's page painter chain, on copies of the
// templates, so it is recorded after the page background and the printer's marks.

#include <vector>

#include "css/color_types.h"
#include "paginate/page_template.h"

namespace qm::paginate {

class CanvasBackgroundPainter final : public PagePainter {
public:
    CanvasBackgroundPainter(Rect rect, css::CssColor color, PagePaintCallback previous)
        : rect_(rect), color_(color), previous_(std::move(previous)) {}

    // The fill starts one milli-point below a top edge that is not the page's.
    void paint(Canvas& canvas, const PageContext& context) const override;

private:
    Rect rect_;
    css::CssColor color_;
    PagePaintCallback previous_;
};

// Copies of the templates, each with at least one frame given a canvas background painter over
// its first frame at the head of its page painter chain; templates without frames are copied
// unchanged.
[[nodiscard]] std::vector<PageTemplate> with_canvas_background(
    const std::vector<PageTemplate>& templates, css::CssColor color);

}  // namespace qm::paginate
