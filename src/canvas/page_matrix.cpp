#include "canvas/page_matrix.h"

#include <cmath>

#include "canvas/display_list.h"

namespace qm::canvas {

namespace {

// The command's linear part (p0..p3) and shift (t0, t1) in the recorded, bottom-up frame.
struct Parts {
    float p0, p1, p2, p3, t0, t1;
};

std::optional<Parts> parts_of(const CanvasCommand& command, Pt page_height) {
    if (const auto* t = command.get_if<Translate>())
        return Parts{1.0f, 0.0f, 0.0f, 1.0f, -pt_to_f32(t->y), pt_to_f32(t->x)};
    if (const auto* o = command.get_if<CssTransformOrigin>()) {
        const float s = o->inverse ? -1.0f : 1.0f;
        // The difference is taken on the milli-point grid before the conversion.
        return Parts{1.0f, 0.0f, 0.0f, 1.0f, s * pt_to_f32(pt_sub(page_height, o->y)),
                     s * pt_to_f32(o->x)};
    }
    if (const auto* s = command.get_if<Scale>()) return Parts{s->sy, 0.0f, 0.0f, s->sx, 0.0f, 0.0f};
    if (const auto* r = command.get_if<Rotate>()) {
        const float sin = std::sin(r->angle);
        const float cos = std::cos(r->angle);
        return Parts{cos, sin, -sin, cos, 0.0f, 0.0f};
    }
    if (const auto* m = command.get_if<ConcatMatrix>())
        return Parts{m->d, -m->c, -m->b, m->a, -pt_to_f32(m->f), pt_to_f32(m->e)};
    return std::nullopt;
}

}  // namespace

std::optional<AffineMatrix> css_transform_to_matrix(const CanvasCommand& command, Pt page_height) {
    const auto parts = parts_of(command, page_height);
    if (!parts) return std::nullopt;
    const float h = pt_to_f32(page_height);
    const Parts& p = *parts;
    AffineMatrix out;
    out.a = p.p3;
    out.b = -p.p2;
    out.c = -p.p1;
    out.d = p.p0;
    out.e = (h * p.p1) + p.t1;
    out.f = (h - p.t0) - (h * p.p0);
    return out;
}

AffineMatrix matrix_then(const AffineMatrix& n, const AffineMatrix& t) {
    return {n.a * t.a + n.b * t.c,        n.a * t.b + n.b * t.d,        n.c * t.a + n.d * t.c,
            n.c * t.b + n.d * t.d,        n.e * t.a + n.f * t.c + t.e, n.e * t.b + n.f * t.d + t.f};
}

std::optional<AffineMatrix> matrix_inverse(const AffineMatrix& m) {
    const double a = m.a, b = m.b, c = m.c, d = m.d, e = m.e, f = m.f;
    const double det = a * d - b * c;
    if (!std::isfinite(det) || std::fabs(det) < 1e-12) return std::nullopt;
    const AffineMatrix inverse{static_cast<float>(d / det),
                               static_cast<float>(-b / det),
                               static_cast<float>(-c / det),
                               static_cast<float>(a / det),
                               static_cast<float>((c * f - d * e) / det),
                               static_cast<float>((b * e - a * f) / det)};
    for (float v : {inverse.a, inverse.b, inverse.c, inverse.d, inverse.e, inverse.f})
        if (!std::isfinite(v)) return std::nullopt;
    return inverse;
}

}  // namespace qm::canvas
