#pragma once
// The 2-D affine matrix of SVG drawings: (x, y) maps to (a·x + c·y + e, b·x + d·y + f), all in
// single precision. M × N applies N to points first, as SVG transform lists compose.

#include <optional>

namespace qm::svg {

struct Matrix {
    float a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;

    static constexpr Matrix identity() { return {}; }
    static constexpr Matrix translate(float tx, float ty) { return {1, 0, 0, 1, tx, ty}; }
    static constexpr Matrix scale(float sx, float sy) { return {sx, 0, 0, sy, 0, 0}; }
    // Radians, about the origin.
    static Matrix rotate(float radians);
    // Radians: x moves by tan(angle) · y, or y by tan(angle) · x.
    static Matrix skew_x(float radians);
    static Matrix skew_y(float radians);

    friend constexpr bool operator==(const Matrix&, const Matrix&) = default;
};

struct MappedPoint {
    float x = 0, y = 0;
};

[[nodiscard]] Matrix operator*(const Matrix& m, const Matrix& n);
[[nodiscard]] MappedPoint apply(const Matrix& m, float x, float y);
// sqrt(|ad − bc|): how lengths scale under the matrix; 0 when that is not a number.
[[nodiscard]] float length_scale(const Matrix& m);
// The matrix undoing m; none when m collapses the plane or is not finite.
[[nodiscard]] std::optional<Matrix> inverse(const Matrix& m);

}  // namespace qm::svg
