#include "text/ellipse_path.h"

namespace qm::text {
namespace {

using canvas::Pt;

// r x 5522848 / 10000000 on whole milli-points, halves away from zero.
Pt kappa_of(Pt radius) {
    const i128 product = i128{canvas::pt_to_milli(radius)} * 5522848;
    const i128 magnitude = ((product < 0 ? -product : product) + 5000000) / 10000000;
    return canvas::pt_from_milli(product < 0 ? -magnitude : magnitude);
}

}  // namespace

void append_ellipse_path(canvas::Canvas& canvas, Pt cx, Pt cy, Pt rx, Pt ry) {
    using canvas::pt_add;
    using canvas::pt_sub;
    const Pt kx = kappa_of(rx);
    const Pt ky = kappa_of(ry);
    canvas::canvas_move_to(canvas, pt_add(cx, rx), cy);
    canvas::canvas_curve_to(canvas, pt_add(cx, rx), pt_add(cy, ky), pt_add(cx, kx), pt_add(cy, ry), cx, pt_add(cy, ry));
    canvas::canvas_curve_to(canvas, pt_sub(cx, kx), pt_add(cy, ry), pt_sub(cx, rx), pt_add(cy, ky), pt_sub(cx, rx), cy);
    canvas::canvas_curve_to(canvas, pt_sub(cx, rx), pt_sub(cy, ky), pt_sub(cx, kx), pt_sub(cy, ry), cx, pt_sub(cy, ry));
    canvas::canvas_curve_to(canvas, pt_add(cx, kx), pt_sub(cy, ry), pt_add(cx, rx), pt_sub(cy, ky), pt_add(cx, rx), cy);
    canvas::canvas_close_path(canvas);
}

}  // namespace qm::text
