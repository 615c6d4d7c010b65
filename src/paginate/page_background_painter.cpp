#include "paginate/page_background_painter.h"

#include <memory>

namespace qm::paginate {

using canvas::pt_add;
using canvas::pt_mul_int;
using canvas::pt_neg;

void PageBackgroundPainter::paint(Canvas& canvas, const PageContext&) const {
    // A NaN alpha is not "0 or less" and paints, without opacity.
    if (color_.a <= 0.0f) return;
    canvas::canvas_save_state(canvas);
    canvas::canvas_set_fill_color(canvas, canvas::Color{color_.r, color_.g, color_.b});
    if (color_.a < 1.0f) canvas::canvas_set_opacity(canvas, color_.a, color_.a);
    const Pt twice = pt_mul_int(extent_, 2);
    canvas::canvas_fill_rect(canvas, pt_neg(extent_), pt_neg(extent_), pt_add(page_width_, twice),
                             pt_add(page_height_, twice));
    canvas::canvas_restore_state(canvas);
}

PageTemplate set_page_background_painter(PageTemplate page_template, Pt width, Pt height,
                                         Pt extent, css::CssColor color) {
    page_template.painter = std::make_shared<PageBackgroundPainter>(extent, width, height, color);
    return page_template;
}

}  // namespace qm::paginate
