#pragma once
// The Path node of one shape: segments mapped into the drawing's space and snapped to the
// milli-point grid, the stroke width and dashes scaled with the matrix, and a gradient fill or
// stroke resolved to a canvas Shading, so that drawing needs no lookup, box or transform.

#include <optional>
#include <utility>
#include <vector>

#include "svg/compile_context.h"
#include "svg/model.h"

namespace qm::svg {

using SvgClip = std::pair<std::vector<css::PathSeg>, bool>;

// Appends the node when something paints: a fill colour, a fill reference, or a stroke colour
// or reference with a positive width. A user-space gradient maps its points through the current matrix and
// its gradientTransform; a bounding-box gradient resolves against the box of the outline in
// user space and then maps the same way. Radii scale by sqrt(|det|) of that matrix.
void build_svg_path_node(SvgCompileContext& ctx, std::vector<SvgNode>& out, const std::vector<css::PathSeg>& outline,
                         const SvgStyle& style, const Matrix& current);

}  // namespace qm::svg
