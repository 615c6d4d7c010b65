#include "paint/rounded_paths.h"

namespace qm::paint {

using canvas::pt_add;
using canvas::pt_min;
using canvas::pt_mul_f32;
using canvas::pt_sub;
using canvas::pt_to_f32;

namespace {

// The smallest side length / radius sum over the sides whose radii overlap, starting at 1.
float overlap_factor(Pt width, Pt height, const CornerRadii& r) {
    float f = 1.0f;
    const std::pair<Pt, Pt> sides[] = {
        {width, pt_add(r.top_left_h, r.top_right_h)},
        {width, pt_add(r.bottom_right_h, r.bottom_left_h)},
        {height, pt_add(r.top_right_v, r.bottom_right_v)},
        {height, pt_add(r.bottom_left_v, r.top_left_v)},
    };
    for (const auto& [length, sum] : sides) {
        if (sum > Pt{} && length < sum) {
            const float q = pt_to_f32(length) / pt_to_f32(sum);
            if (q < f) f = q;
        }
    }
    return f;
}

CornerRadii scaled(const CornerRadii& r, float f) {
    return CornerRadii{pt_mul_f32(r.top_left_h, f),     pt_mul_f32(r.top_left_v, f),
                       pt_mul_f32(r.top_right_h, f),    pt_mul_f32(r.top_right_v, f),
                       pt_mul_f32(r.bottom_right_h, f), pt_mul_f32(r.bottom_right_v, f),
                       pt_mul_f32(r.bottom_left_h, f),  pt_mul_f32(r.bottom_left_v, f)};
}

CornerRadii clamped(const CornerRadii& r) {
    return CornerRadii{clamp_zero(r.top_left_h),     clamp_zero(r.top_left_v),
                       clamp_zero(r.top_right_h),    clamp_zero(r.top_right_v),
                       clamp_zero(r.bottom_right_h), clamp_zero(r.bottom_right_v),
                       clamp_zero(r.bottom_left_h),  clamp_zero(r.bottom_left_v)};
}

void rectangle_path(Canvas& canvas, Pt x, Pt y, Pt width, Pt height) {
    const Pt right = pt_add(x, width);
    const Pt bottom = pt_add(y, height);
    canvas_move_to(canvas, x, y);
    canvas_line_to(canvas, right, y);
    canvas_line_to(canvas, right, bottom);
    canvas_line_to(canvas, x, bottom);
    canvas_close_path(canvas);
}

}  // namespace

Point ellipse_arc_point(ArcQuadrant quadrant, Pt cx, Pt cy, Pt rx, Pt ry, float a, float b) {
    float fx = a, fy = b;
    switch (quadrant) {
        case ArcQuadrant::TopRight: break;
        case ArcQuadrant::BottomRight: fx = -b; fy = a; break;
        case ArcQuadrant::BottomLeft: fx = -a; fy = -b; break;
        case ArcQuadrant::TopLeft: fx = b; fy = -a; break;
    }
    return Point{pt_add(cx, pt_mul_f32(rx, fx)), pt_add(cy, pt_mul_f32(ry, fy))};
}

void append_arc_path(Canvas& canvas, Pt cx, Pt cy, Pt rx, Pt ry, ArcQuadrant quadrant) {
    for (std::size_t i = 0; i < kQuarterArcPoints.size(); i += 3) {
        Point p[3];
        for (std::size_t k = 0; k < 3; ++k) {
            const auto [a, b] = kQuarterArcPoints[i + k];
            p[k] = ellipse_arc_point(quadrant, cx, cy, rx, ry, a, b);
        }
        canvas_curve_to(canvas, p[0].x, p[0].y, p[1].x, p[1].y, p[2].x, p[2].y);
    }
}

void append_rounded_rect_path(Canvas& canvas, Pt x, Pt y, Pt width, Pt height, const CornerRadii& radii,
                              bool arc_corners) {
    const CornerRadii base = clamped(radii);
    const CornerRadii r = scaled(base, overlap_factor(width, height, base));
    if (!has_positive_radius(r)) {
        rectangle_path(canvas, x, y, width, height);
        return;
    }
    const Pt right = pt_add(x, width);
    const Pt bottom = pt_add(y, height);
    // A rounded corner: four arc cubics, or one cubic with arms of kappa times each radius.
    auto corner = [&](Pt h, Pt v, Point corner_point, Point centre, ArcQuadrant quadrant, Point c1, Point c2,
                      Point end) {
        if (!(h > Pt{} && v > Pt{})) {
            canvas_line_to(canvas, corner_point.x, corner_point.y);
            return;
        }
        if (arc_corners) {
            append_arc_path(canvas, centre.x, centre.y, h, v, quadrant);
            return;
        }
        canvas_curve_to(canvas, c1.x, c1.y, c2.x, c2.y, end.x, end.y);
    };
    canvas_move_to(canvas, pt_add(x, r.top_left_h), y);

    {  // top edge, top-right corner
        const Pt h = r.top_right_h, v = r.top_right_v;
        const Pt kh = pt_mul_f32(h, kCornerKappa), kv = pt_mul_f32(v, kCornerKappa);
        canvas_line_to(canvas, pt_sub(right, h), y);
        corner(h, v, Point{right, y}, Point{pt_sub(right, h), pt_add(y, v)}, ArcQuadrant::TopRight,
               Point{pt_add(pt_sub(right, h), kh), y}, Point{right, pt_sub(pt_add(y, v), kv)},
               Point{right, pt_add(y, v)});
    }
    {  // right edge, bottom-right corner
        const Pt h = r.bottom_right_h, v = r.bottom_right_v;
        const Pt kh = pt_mul_f32(h, kCornerKappa), kv = pt_mul_f32(v, kCornerKappa);
        canvas_line_to(canvas, right, pt_sub(bottom, v));
        corner(h, v, Point{right, bottom}, Point{pt_sub(right, h), pt_sub(bottom, v)}, ArcQuadrant::BottomRight,
               Point{right, pt_add(pt_sub(bottom, v), kv)}, Point{pt_add(pt_sub(right, h), kh), bottom},
               Point{pt_sub(right, h), bottom});
    }
    {  // bottom edge, bottom-left corner
        const Pt h = r.bottom_left_h, v = r.bottom_left_v;
        const Pt kh = pt_mul_f32(h, kCornerKappa), kv = pt_mul_f32(v, kCornerKappa);
        canvas_line_to(canvas, pt_add(x, h), bottom);
        corner(h, v, Point{x, bottom}, Point{pt_add(x, h), pt_sub(bottom, v)}, ArcQuadrant::BottomLeft,
               Point{pt_sub(pt_add(x, h), kh), bottom}, Point{x, pt_add(pt_sub(bottom, v), kv)},
               Point{x, pt_sub(bottom, v)});
    }
    {  // left edge, top-left corner
        const Pt h = r.top_left_h, v = r.top_left_v;
        const Pt kh = pt_mul_f32(h, kCornerKappa), kv = pt_mul_f32(v, kCornerKappa);
        canvas_line_to(canvas, x, pt_add(y, v));
        corner(h, v, Point{x, y}, Point{pt_add(x, h), pt_add(y, v)}, ArcQuadrant::TopLeft,
               Point{x, pt_sub(pt_add(y, v), kv)}, Point{pt_sub(pt_add(x, h), kh), y}, Point{pt_add(x, h), y});
    }
    canvas_close_path(canvas);
}

void fill_rounded_rect(Canvas& canvas, Pt x, Pt y, Pt width, Pt height, const CornerRadii& radii) {
    append_rounded_rect_path(canvas, x, y, width, height, radii, false);
    canvas_fill(canvas);
}

void clip_rounded_box(Canvas& canvas, Pt x, Pt y, Pt width, Pt height, const CornerRadii& radii) {
    if (!has_positive_radius(radii)) {
        canvas_clip_rect(canvas, x, y, width, height);
        return;
    }
    append_rounded_rect_path(canvas, x, y, width, height, radii, false);
    canvas_clip_path(canvas, false);
}

void clip_border_ring(Canvas& canvas, const Rect& box, const EdgeInsets& widths, const CornerRadii& radii) {
    append_rounded_rect_path(canvas, box.x, box.y, box.width, box.height, radii, true);
    const Pt inner_width = canvas::pt_sub(box.width, canvas::pt_add(widths.left, widths.right));
    const Pt inner_height = canvas::pt_sub(box.height, canvas::pt_add(widths.top, widths.bottom));
    if (inner_width > Pt{} && inner_height > Pt{}) {
        append_rounded_rect_path(canvas, canvas::pt_add(box.x, widths.left), canvas::pt_add(box.y, widths.top),
                                 inner_width, inner_height, inner_corner_radii(radii, widths), true);
    }
    canvas_clip_path(canvas, true);
}

void append_box_outline_path(Canvas& canvas, Pt x, Pt y, Pt width, Pt height, Pt radius) {
    if (radius <= Pt{}) {
        canvas_fill_rect(canvas, x, y, width, height);
        return;
    }
    const Pt r = pt_min(radius, pt_min(pt_mul_f32(width, 0.5f), pt_mul_f32(height, 0.5f)));
    const Pt k = pt_mul_f32(r, kCornerKappa);
    const Pt right = pt_add(x, width);
    const Pt bottom = pt_add(y, height);
    const Pt r_minus_k = pt_sub(r, k);
    canvas_move_to(canvas, pt_add(x, r), y);
    canvas_line_to(canvas, pt_sub(right, r), y);
    canvas_curve_to(canvas, pt_add(pt_sub(right, r), k), y, right, pt_add(y, r_minus_k), right, pt_add(y, r));
    canvas_line_to(canvas, right, pt_sub(bottom, r));
    canvas_curve_to(canvas, right, pt_add(pt_sub(bottom, r), k), pt_add(pt_sub(right, r), k), bottom,
                    pt_sub(right, r), bottom);
    canvas_line_to(canvas, pt_add(x, r), bottom);
    canvas_curve_to(canvas, pt_add(x, r_minus_k), bottom, x, pt_add(pt_sub(bottom, r), k), x, pt_sub(bottom, r));
    canvas_line_to(canvas, x, pt_add(y, r));
    canvas_curve_to(canvas, x, pt_add(y, r_minus_k), pt_add(x, r_minus_k), y, pt_add(x, r), y);
    canvas_close_path(canvas);
}

}  // namespace qm::paint
