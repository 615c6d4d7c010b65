#pragma once
// Replays a compiled SVG drawing onto a canvas at an origin: the one place where drawing nodes
// become display-list commands. Nothing is resolved here; coordinates become Pt on the
// milli-point grid and state commands are recorded only when they change the canvas's state.
//
// A path without a clip leaves its opacity, dash and miter limit set on the canvas, so callers
// bracket a drawing with canvas_save_state / canvas_restore_state (or draw on a canvas of their
// own); every other node restores what it saves.

#include <span>

#include "canvas/canvas.h"
#include "svg/model.h"

namespace qm::svg {

void svg_node_to_drawing(std::span<const SvgNode> nodes, canvas::Canvas& canvas, canvas::Pt origin_x,
                         canvas::Pt origin_y);

// Concatenates a node's matrix placed at the origin, compensating the page-height flip of the
// canvas's ConcatMatrix convention.
void concat_svg_transform(canvas::Canvas& canvas, const Matrix& m, canvas::Pt origin_x, canvas::Pt origin_y);

}  // namespace qm::svg
