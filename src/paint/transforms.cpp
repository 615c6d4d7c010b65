#include "paint/transforms.h"

#include <cmath>

#include "css/value_length.h"

namespace qm::paint {

using css::TransformFunction;
using canvas::pt_to_f32;

namespace {

// Distances at or below this (2^-150 pt) vanish in single precision.
constexpr double kMinPerspective = 0x1p-150;

CanvasMatrix translation(double x, double y, double z) {
    CanvasMatrix m;
    m[0][3] = x;
    m[1][3] = y;
    m[2][3] = z;
    return m;
}

// The perspective projection of distance d (in points), or the identity for an unusable one.
CanvasMatrix perspective_of(Pt distance) {
    CanvasMatrix m;
    const float d = pt_to_f32(distance);
    if (static_cast<double>(d) <= kMinPerspective || !std::isfinite(d)) return m;
    m[3][2] = static_cast<double>(-1.0f / d);
    return m;
}

CanvasMatrix function_matrix(const TransformFunction& f, Pt font_size, Pt root_font_size, Pt ref_width, Pt ref_height) {
    auto length = [&](const css::CssLength& l, Pt base) {
        return static_cast<double>(pt_to_f32(css::resolve_length_to_pt(l, base, font_size, root_font_size)));
    };
    CanvasMatrix m;
    std::visit(
        [&](const auto& v) {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, TransformFunction::Translate>) {
                m[0][3] = length(v.x, ref_width);
                m[1][3] = length(v.y, ref_height);
            } else if constexpr (std::is_same_v<T, TransformFunction::Translate3d>) {
                m[0][3] = length(v.x, ref_width);
                m[1][3] = length(v.y, ref_height);
                m[2][3] = length(v.z, ref_width);
            } else if constexpr (std::is_same_v<T, TransformFunction::Scale>) {
                m[0][0] = v.sx;
                m[1][1] = v.sy;
            } else if constexpr (std::is_same_v<T, TransformFunction::Scale3d>) {
                m[0][0] = v.sx;
                m[1][1] = v.sy;
                m[2][2] = v.sz;
            } else if constexpr (std::is_same_v<T, TransformFunction::Rotate>) {
                if (!std::isfinite(v.angle)) return;
                const double c = std::cos(static_cast<double>(v.angle)), s = std::sin(static_cast<double>(v.angle));
                m[0][0] = c, m[0][1] = -s, m[1][0] = s, m[1][1] = c;
            } else if constexpr (std::is_same_v<T, TransformFunction::Rotate3d>) {
                double x = v.x, y = v.y, z = v.z;
                const double d = std::sqrt(x * x + y * y + z * z);
                if (!std::isfinite(v.angle) || d <= 0x1p-52 || !std::isfinite(d)) return;
                x /= d, y /= d, z /= d;
                const double c = std::cos(static_cast<double>(v.angle)), s = std::sin(static_cast<double>(v.angle));
                const double w = 1.0 - c;
                m[0][0] = x * x * w + c, m[0][1] = x * y * w - z * s, m[0][2] = x * z * w + y * s;
                m[1][0] = x * y * w + z * s, m[1][1] = y * y * w + c, m[1][2] = y * z * w - x * s;
                m[2][0] = x * z * w - y * s, m[2][1] = y * z * w + x * s, m[2][2] = z * z * w + c;
            } else if constexpr (std::is_same_v<T, TransformFunction::Skew>) {
                m[0][1] = std::tan(v.ax);
                m[1][0] = std::tan(v.ay);
            } else if constexpr (std::is_same_v<T, TransformFunction::Matrix>) {
                m[0][0] = v.a, m[0][1] = v.c, m[1][0] = v.b, m[1][1] = v.d;
                m[0][3] = static_cast<double>(pt_to_f32(v.e));
                m[1][3] = static_cast<double>(pt_to_f32(v.f));
            } else if constexpr (std::is_same_v<T, TransformFunction::Perspective>) {
                m = perspective_of(css::resolve_length_to_pt(v.distance, Pt{}, font_size, root_font_size));
            } else if constexpr (std::is_same_v<T, TransformFunction::Matrix3d>) {
                // CSS lists the matrix column by column; its translation is in CSS pixels.
                const auto& k = v.m;
                for (int row = 0; row < 4; ++row)
                    for (int col = 0; col < 4; ++col) m[row][col] = k[col * 4 + row];
                for (int row = 0; row < 3; ++row) m[row][3] = static_cast<double>(k[12 + row] * 0.75f);
            }
        },
        f.value);
    return m;
}

}  // namespace

void record_css_transform_ops(Canvas& canvas, const css::TransformList& functions, Pt font_size, Pt root_font_size,
                              Pt ref_width, Pt ref_height) {
    for (const auto& f : functions) {
        std::visit(
            [&](const auto& v) {
                using T = std::decay_t<decltype(v)>;
                if constexpr (std::is_same_v<T, TransformFunction::Translate>) {
                    canvas_translate(canvas, css::resolve_length_to_pt(v.x, ref_width, font_size, root_font_size),
                                     css::resolve_length_to_pt(v.y, ref_height, font_size, root_font_size));
                } else if constexpr (std::is_same_v<T, TransformFunction::Scale>) {
                    canvas_scale(canvas, v.sx, v.sy);
                } else if constexpr (std::is_same_v<T, TransformFunction::Rotate>) {
                    canvas_rotate(canvas, v.angle);
                } else if constexpr (std::is_same_v<T, TransformFunction::Skew>) {
                    const float tx = std::tan(v.ax), ty = std::tan(v.ay);
                    if (std::isfinite(tx) && std::isfinite(ty)) canvas_concat_matrix(canvas, 1, ty, tx, 1, Pt{}, Pt{});
                } else if constexpr (std::is_same_v<T, TransformFunction::Matrix>) {
                    if (std::isfinite(v.a) && std::isfinite(v.b) && std::isfinite(v.c) && std::isfinite(v.d))
                        canvas_concat_matrix(canvas, v.a, v.b, v.c, v.d, v.e, v.f);
                }
            },
            f.value);
    }
}

CanvasMatrix apply_css_transforms(const css::TransformList& functions, Pt font_size, Pt root_font_size,
                                  const TransformOriginPoint& origin,
                                  const std::optional<canvas::PerspectiveEntry>& perspective, Pt ref_width,
                                  Pt ref_height) {
    CanvasMatrix m;
    for (const auto& f : functions)
        m = canvas::canvas_matrix_multiply(m, function_matrix(f, font_size, root_font_size, ref_width, ref_height));
    auto f32 = [](Pt p) { return static_cast<double>(pt_to_f32(p)); };
    const CanvasMatrix to_origin = translation(f32(origin.x), f32(origin.y), f32(origin.z));
    const CanvasMatrix from_origin =
        translation(f32(canvas::pt_neg(origin.x)), f32(canvas::pt_neg(origin.y)), f32(canvas::pt_neg(origin.z)));
    m = canvas::canvas_matrix_multiply(canvas::canvas_matrix_multiply(to_origin, m), from_origin);
    if (!perspective) return m;
    const CanvasMatrix p = canvas::canvas_matrix_multiply(
        canvas::canvas_matrix_multiply(translation(f32(perspective->origin_x), f32(perspective->origin_y), 0),
                                       perspective_of(perspective->distance)),
        translation(f32(canvas::pt_neg(perspective->origin_x)), f32(canvas::pt_neg(perspective->origin_y)), 0));
    return canvas::canvas_matrix_multiply(p, m);
}

}  // namespace qm::paint
