#pragma once
// The closed outline of an axis-aligned ellipse as one move, four cubic curves and a close (the
// control points a quarter circle needs, kappa = 0.5522848), for circular list bullets. Records
// no paint: the caller fills or strokes afterwards.

#include "canvas/canvas.h"

namespace qm::text {

void append_ellipse_path(canvas::Canvas& canvas, canvas::Pt cx, canvas::Pt cy, canvas::Pt rx, canvas::Pt ry);

}  // namespace qm::text
