#pragma once
// The segments of an SVG path as canvas path commands, placed at the drawing's origin.

#include <span>

#include "canvas/canvas.h"
#include "css/path_data.h"

namespace qm::svg {

// One command per segment, points on the milli-point grid at the origin and through the
// canvas's folded transform; nothing is checked, inserted or dropped.
void append_svg_path(canvas::Canvas& canvas, std::span<const css::PathSeg> segs, canvas::Pt origin_x,
                     canvas::Pt origin_y);

}  // namespace qm::svg
