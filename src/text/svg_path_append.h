#pragma once
// The segments of a compiled SVG path as canvas path commands, placed at the drawing's origin.

#include <variant>
#include <vector>

#include "canvas/canvas.h"

namespace qm::text {

// One segment of a compiled SVG path; coordinates in points relative to the drawing's origin.
struct SvgPathSeg {
    struct MoveTo {
        float x, y;
    };
    struct LineTo {
        float x, y;
    };
    struct CurveTo {
        float x1, y1, x2, y2, x, y;
    };
    struct Close {};
    std::variant<MoveTo, LineTo, CurveTo, Close> segment;
};

// One command per segment, points on the milli-point grid at the origin and through the
// canvas's folded transform; nothing is checked, inserted or dropped.
void append_svg_path(canvas::Canvas& canvas, const std::vector<SvgPathSeg>& segs, canvas::Pt origin_x,
                     canvas::Pt origin_y);

}  // namespace qm::text
