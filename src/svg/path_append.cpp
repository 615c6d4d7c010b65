#include "svg/path_append.h"

namespace qm::svg {
namespace {

canvas::Pt place(float c, canvas::Pt origin) { return canvas::pt_add(canvas::pt_from_f32(c), origin); }

}  // namespace

void append_svg_path(canvas::Canvas& canvas, std::span<const css::PathSeg> segs, canvas::Pt ox, canvas::Pt oy) {
    for (const css::PathSeg& seg : segs) {
        switch (seg.kind) {
            case css::PathSeg::Kind::MoveTo:
                canvas::canvas_move_to(canvas, place(seg.x, ox), place(seg.y, oy));
                break;
            case css::PathSeg::Kind::LineTo:
                canvas::canvas_line_to(canvas, place(seg.x, ox), place(seg.y, oy));
                break;
            case css::PathSeg::Kind::CurveTo:
                canvas::canvas_curve_to(canvas, place(seg.x1, ox), place(seg.y1, oy), place(seg.x2, ox),
                                        place(seg.y2, oy), place(seg.x, ox), place(seg.y, oy));
                break;
            case css::PathSeg::Kind::Close:
                canvas::canvas_close_path(canvas);
                break;
        }
    }
}

}  // namespace qm::svg
