#include "paint/border_strokes.h"

#include "paint/rounded_paths.h"

namespace qm::paint {

using canvas::pt_add;
using canvas::pt_sub;

void stroke_rounded_rect(Canvas& canvas, Pt x, Pt y, Pt width, Pt height, Pt radius) {
    if (radius > Pt{}) append_box_outline_path(canvas, x, y, width, height, radius);
    else canvas_quad_path(canvas, x, y, width, height);
    canvas_stroke(canvas);
}

void stroke_box_outline_path(Canvas& canvas, Pt x, Pt y, Pt width, Pt height, const CornerRadii& radii) {
    if (!has_positive_radius(radii)) {
        stroke_rounded_rect(canvas, x, y, width, height, Pt{});
        return;
    }
    append_rounded_rect_path(canvas, x, y, width, height, radii, false);
    canvas_stroke(canvas);
}

void fill_border_strips(Canvas& canvas, Pt x, Pt y, Pt width, Pt height, Pt band, const Color& top,
                        const Color& right, const Color& left, const Color& bottom) {
    if (width <= Pt{} || height <= Pt{} || band <= Pt{}) return;
    const Pt side_height = pt_sub(height, canvas::pt_mul_f32(band, 2.0f));
    canvas_set_fill_color(canvas, top);
    canvas_fill_rect(canvas, x, y, width, band);
    canvas_set_fill_color(canvas, bottom);
    canvas_fill_rect(canvas, x, pt_sub(pt_add(y, height), band), width, band);
    if (side_height <= Pt{}) return;
    canvas_set_fill_color(canvas, left);
    canvas_fill_rect(canvas, x, pt_add(y, band), band, side_height);
    canvas_set_fill_color(canvas, right);
    canvas_fill_rect(canvas, pt_sub(pt_add(x, width), band), pt_add(y, band), band, side_height);
}

}  // namespace qm::paint
