#include "svg/path_append.h"

namespace qm::svg {
namespace {

canvas::Pt place(float c, canvas::Pt origin) { return canvas::pt_add(canvas::pt_from_f32(c), origin); }

}  // namespace

void append_svg_path(canvas::Canvas& canvas, std::span<const PathSeg> segs, canvas::Pt ox, canvas::Pt oy) {
    for (const PathSeg& seg : segs) {
        switch (seg.kind) {
            case PathSeg::Kind::MoveTo:
                canvas::canvas_move_to(canvas, place(seg.x, ox), place(seg.y, oy));
                break;
            case PathSeg::Kind::LineTo:
                canvas::canvas_line_to(canvas, place(seg.x, ox), place(seg.y, oy));
                break;
            case PathSeg::Kind::CurveTo:
                canvas::canvas_curve_to(canvas, place(seg.x1, ox), place(seg.y1, oy), place(seg.x2, ox),
                                        place(seg.y2, oy), place(seg.x, ox), place(seg.y, oy));
                break;
            case PathSeg::Kind::Close:
                canvas::canvas_close_path(canvas);
                break;
        }
    }
}

}  // namespace qm::svg
