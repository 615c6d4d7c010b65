// Transforms, and the path operations that map their points while the canvas folds.
#include "canvas/canvas.h"

#include <cmath>

namespace qm::canvas {

namespace {

using I = detail::CanvasInternals;

// Folded transforms carry lengths in single precision.
double folded_length(Pt p) { return static_cast<double>(pt_to_f32(p)); }

// Multiplies M into the folded matrix and reports true, or reports false when not folding.
bool fold(Canvas& canvas, const CanvasMatrix& m) {
    CanvasState& state = I::state(canvas);
    if (!state.folding) return false;
    state.matrix = canvas_matrix_multiply(state.matrix, m);
    return true;
}

CanvasMatrix translation(Pt x, Pt y) {
    return CanvasMatrix::affine(1, 0, 0, 1, folded_length(x), folded_length(y));
}

Point mapped(Canvas& canvas, Pt x, Pt y) {
    const CanvasState& state = I::state(canvas);
    if (!state.folding) return Point{x, y};
    return canvas_transform_point(state.matrix, x, y);
}

// The corners (x, y), (x + w, y), (x + w, y + h), (x, y + h), sums on the grid.
std::array<Point, 4> rect_corners(Pt x, Pt y, Pt width, Pt height) {
    const Pt right = pt_add(x, width);
    const Pt bottom = pt_add(y, height);
    return {Point{x, y}, Point{right, y}, Point{right, bottom}, Point{x, bottom}};
}

void record_quad(Canvas& canvas, const std::array<Point, 4>& corners) {
    I::record(canvas, MoveTo{corners[0].x, corners[0].y});
    I::record(canvas, LineTo{corners[1].x, corners[1].y});
    I::record(canvas, LineTo{corners[2].x, corners[2].y});
    I::record(canvas, LineTo{corners[3].x, corners[3].y});
    I::record(canvas, ClosePath{});
}

// Records the mapped rectangle path and returns true when folding.
bool record_folded_rect(Canvas& canvas, Pt x, Pt y, Pt width, Pt height) {
    const CanvasState& state = I::state(canvas);
    if (!state.folding) return false;
    record_quad(canvas, canvas_transform_quad(state.matrix, rect_corners(x, y, width, height)));
    return true;
}

}  // namespace

CanvasMatrix canvas_matrix_multiply(const CanvasMatrix& a, const CanvasMatrix& b) {
    CanvasMatrix out;
    for (std::size_t i = 0; i < 4; ++i)
        for (std::size_t j = 0; j < 4; ++j)
            out.m[i][j] = a.m[i][0] * b.m[0][j] + a.m[i][1] * b.m[1][j] + a.m[i][2] * b.m[2][j] +
                          a.m[i][3] * b.m[3][j];
    return out;
}

void canvas_begin_folding(Canvas& canvas, const CanvasMatrix& m) {
    CanvasState& state = I::state(canvas);
    // Assign rather than multiply into the identity: 0 × inf would give NaN.
    state.matrix = state.folding ? canvas_matrix_multiply(state.matrix, m) : m;
    state.folding = true;
}

Point canvas_transform_point(const CanvasMatrix& matrix, Pt x, Pt y) {
    const auto& m = matrix.m;
    const double px = folded_length(x);
    const double py = folded_length(y);
    double w = (m[3][0] * px + m[3][1] * py) + m[3][3];
    // A degenerate or unusable w leaves the point affine.
    if (!std::isfinite(w) || std::fabs(w) <= 1e-9) w = 1.0;
    const auto mx = static_cast<float>(((m[0][0] * px + m[0][1] * py) + m[0][3]) / w);
    const auto my = static_cast<float>(((m[1][0] * px + m[1][1] * py) + m[1][3]) / w);
    return Point{pt_from_f32(mx), pt_from_f32(my)};
}

std::array<Point, 4> canvas_transform_quad(const CanvasMatrix& matrix,
                                           const std::array<Point, 4>& corners) {
    std::array<Point, 4> out;
    for (std::size_t i = 0; i < 4; ++i) out[i] = canvas_transform_point(matrix, corners[i].x, corners[i].y);
    return out;
}

void canvas_translate(Canvas& canvas, Pt x, Pt y) {
    if (!fold(canvas, translation(x, y))) I::record(canvas, Translate{x, y});
}

void canvas_scale(Canvas& canvas, float sx, float sy) {
    CanvasMatrix m;
    m.m[0][0] = static_cast<double>(sx);
    m.m[1][1] = static_cast<double>(sy);
    if (!fold(canvas, m)) I::record(canvas, Scale{sx, sy});
}

void canvas_rotate(Canvas& canvas, float angle) {
    CanvasMatrix m;
    if (std::isfinite(angle)) {
        const double c = static_cast<double>(std::cos(angle));
        const double s = static_cast<double>(std::sin(angle));
        m = CanvasMatrix::affine(c, s, -s, c, 0, 0);
    }
    if (!fold(canvas, m)) I::record(canvas, Rotate{angle});
}

void canvas_concat_matrix(Canvas& canvas, float a, float b, float c, float d, Pt e, Pt f) {
    const CanvasMatrix m = CanvasMatrix::affine(a, b, c, d, folded_length(e), folded_length(f));
    if (!fold(canvas, m)) I::record(canvas, ConcatMatrix{a, b, c, d, e, f});
}

void canvas_css_transform_origin(Canvas& canvas, Pt x, Pt y, bool inverse) {
    const CanvasMatrix m = inverse ? translation(pt_neg(x), pt_neg(y)) : translation(x, y);
    if (!fold(canvas, m)) I::record(canvas, CssTransformOrigin{x, y, inverse});
}

void canvas_move_to(Canvas& canvas, Pt x, Pt y) {
    const Point p = mapped(canvas, x, y);
    I::record(canvas, MoveTo{p.x, p.y});
}

void canvas_line_to(Canvas& canvas, Pt x, Pt y) {
    const Point p = mapped(canvas, x, y);
    I::record(canvas, LineTo{p.x, p.y});
}

void canvas_curve_to(Canvas& canvas, Pt x1, Pt y1, Pt x2, Pt y2, Pt x, Pt y) {
    const Point c1 = mapped(canvas, x1, y1);
    const Point c2 = mapped(canvas, x2, y2);
    const Point end = mapped(canvas, x, y);
    I::record(canvas, CurveTo{c1.x, c1.y, c2.x, c2.y, end.x, end.y});
}

void canvas_clip_rect(Canvas& canvas, Pt x, Pt y, Pt width, Pt height) {
    if (record_folded_rect(canvas, x, y, width, height))
        I::record(canvas, ClipPath{false});
    else
        I::record(canvas, ClipRect{x, y, width, height});
}

void canvas_fill_rect(Canvas& canvas, Pt x, Pt y, Pt width, Pt height) {
    if (record_folded_rect(canvas, x, y, width, height))
        I::record(canvas, Fill{});
    else
        I::record(canvas, DrawRect{x, y, width, height});
}

void canvas_quad_path(Canvas& canvas, Pt x, Pt y, Pt width, Pt height) {
    if (!record_folded_rect(canvas, x, y, width, height))
        record_quad(canvas, rect_corners(x, y, width, height));
}

void canvas_stroke_hline(Canvas& canvas, Pt x, Pt y, Pt length) {
    const Point start = mapped(canvas, x, y);
    const Point end = mapped(canvas, pt_add(x, length), y);
    I::record(canvas, MoveTo{start.x, start.y});
    I::record(canvas, LineTo{end.x, end.y});
    I::record(canvas, Stroke{});
}

}  // namespace qm::canvas
