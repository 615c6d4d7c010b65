#pragma once
// Transform commands as affine matrices in top-down page coordinates (origin at the top-left
// corner, y downwards, points), for readers that follow the current transformation while
// they walk a recorded page.

#include <optional>

#include "canvas/pt.h"

namespace qm::canvas {

class CanvasCommand;

// Maps (x, y) to (a·x + c·y + e, b·x + d·y + f).
struct AffineMatrix {
    float a = 1.0f, b = 0.0f, c = 0.0f, d = 1.0f, e = 0.0f, f = 0.0f;
    friend bool operator==(const AffineMatrix&, const AffineMatrix&) = default;
};

// The page matrix of a transform command on a page of height page_height; none for every
// other command. Evaluated in single precision in a fixed order.
std::optional<AffineMatrix> css_transform_to_matrix(const CanvasCommand& command, Pt page_height);

// N·T: n applies to points before t (a command's matrix before the transforms recorded earlier).
AffineMatrix matrix_then(const AffineMatrix& n, const AffineMatrix& t);

// The matrix that undoes m, computed in double precision; none when m is singular or not finite.
std::optional<AffineMatrix> matrix_inverse(const AffineMatrix& m);

}  // namespace qm::canvas
