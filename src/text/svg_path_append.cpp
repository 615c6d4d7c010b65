#include "text/svg_path_append.h"

namespace qm::text {
namespace {

canvas::Pt place(float c, canvas::Pt origin) { return canvas::pt_add(canvas::pt_from_f32(c), origin); }

}  // namespace

void append_svg_path(canvas::Canvas& canvas, const std::vector<SvgPathSeg>& segs, canvas::Pt ox, canvas::Pt oy) {
    for (const SvgPathSeg& seg : segs) {
        if (const auto* m = std::get_if<SvgPathSeg::MoveTo>(&seg.segment)) {
            canvas::canvas_move_to(canvas, place(m->x, ox), place(m->y, oy));
        } else if (const auto* l = std::get_if<SvgPathSeg::LineTo>(&seg.segment)) {
            canvas::canvas_line_to(canvas, place(l->x, ox), place(l->y, oy));
        } else if (const auto* c = std::get_if<SvgPathSeg::CurveTo>(&seg.segment)) {
            canvas::canvas_curve_to(canvas, place(c->x1, ox), place(c->y1, oy), place(c->x2, ox), place(c->y2, oy),
                                    place(c->x, ox), place(c->y, oy));
        } else {
            canvas::canvas_close_path(canvas);
        }
    }
}

}  // namespace qm::text
