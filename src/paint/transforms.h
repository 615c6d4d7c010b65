#pragma once
// CSS transforms (CSS Transforms 1 and 2): a transform list recorded step by step through the
// canvas's own transform operations, or composed with its origin and an enclosing perspective
// into one 4x4 matrix.

#include <optional>

#include "canvas/canvas.h"
#include "css/transform_types.h"

namespace qm::paint {

using canvas::Canvas;
using canvas::CanvasMatrix;
using canvas::Pt;

// Records translate, scale, rotate, skew and matrix entries in list order (the first is the
// outermost); other kinds, and skews or matrices with non-finite values, are passed over. The
// caller brackets the call with the transform-origin shifts. Percentages of a translation
// resolve against the reference width and height.
void record_css_transform_ops(Canvas& canvas, const css::TransformList& functions, Pt font_size, Pt root_font_size,
                              Pt ref_width, Pt ref_height);

struct TransformOriginPoint {
    Pt x, y, z;
};

// The whole list as one matrix M = F1·F2·...·Fn about the origin, T(o)·M·T(-o), with the
// perspective P = T(p)·Q·T(-p) in front when one is given.
[[nodiscard]] CanvasMatrix apply_css_transforms(const css::TransformList& functions, Pt font_size, Pt root_font_size,
                                                const TransformOriginPoint& origin,
                                                const std::optional<canvas::PerspectiveEntry>& perspective,
                                                Pt ref_width, Pt ref_height);

}  // namespace qm::paint
