#pragma once
// Where neighbouring border sides meet: the inner end of the split line of each corner, which
// runs from the outer corner towards the padding-box corner and, for a rounded inner corner,
// stops on the chord between the ends of the inner curve. Integer arithmetic on milli-points.

#include <array>
#include <optional>

#include "canvas/pt.h"
#include "paint/box_geometry.h"

namespace qm::paint {

using canvas::Point;

// Top-left, top-right, bottom-right, bottom-left.
using CornerSplitPoints = std::array<Point, 4>;

// The crossing of the line through p1 and p2 with the line through p3 and p4, measured from p1
// and rounded once to whole milli-points (halves away from zero); none for parallel lines.
[[nodiscard]] std::optional<Point> intersect_lines(Point p1, Point p2, Point p3, Point p4);

// The split point of each corner of the border box. Without radii, or where the inner radii of
// a corner are not both positive, it is the padding-box corner (clamped into the box).
[[nodiscard]] CornerSplitPoints border_corner_split_points(const Rect& box, const EdgeInsets& widths,
                                                           const std::optional<CornerRadii>& radii);

}  // namespace qm::paint
