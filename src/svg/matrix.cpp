#include "svg/matrix.h"

#include <cmath>

namespace qm::svg {

Matrix Matrix::rotate(float radians) {
    const float cos = std::cos(radians);
    const float sin = std::sin(radians);
    return {cos, sin, -sin, cos, 0, 0};
}

Matrix Matrix::skew_x(float radians) { return {1, 0, std::tan(radians), 1, 0, 0}; }

Matrix Matrix::skew_y(float radians) { return {1, std::tan(radians), 0, 1, 0, 0}; }

Matrix operator*(const Matrix& m, const Matrix& n) {
    return {m.a * n.a + m.c * n.b,       m.b * n.a + m.d * n.b,       m.a * n.c + m.c * n.d,
            m.b * n.c + m.d * n.d,       m.a * n.e + m.c * n.f + m.e, m.b * n.e + m.d * n.f + m.f};
}

MappedPoint apply(const Matrix& m, float x, float y) { return {m.a * x + m.c * y + m.e, m.b * x + m.d * y + m.f}; }

float length_scale(const Matrix& m) {
    const float scale = std::sqrt(std::fabs(m.a * m.d - m.b * m.c));
    return std::isnan(scale) ? 0.0f : scale;
}

std::optional<Matrix> inverse(const Matrix& m) {
    const float det = m.a * m.d - m.b * m.c;
    if (!std::isfinite(det) || std::fabs(det) < 1e-12f) return std::nullopt;
    const Matrix inv{m.d / det, -m.b / det, -m.c / det, m.a / det, (m.c * m.f - m.d * m.e) / det,
                     (m.b * m.e - m.a * m.f) / det};
    for (const float v : {inv.a, inv.b, inv.c, inv.d, inv.e, inv.f})
        if (!std::isfinite(v)) return std::nullopt;
    return inv;
}

}  // namespace qm::svg
