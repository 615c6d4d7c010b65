#include "paint/border_rings.h"

#include <cmath>

#include "paint/border_strokes.h"
#include "paint/rounded_paths.h"

namespace qm::paint {

using canvas::pt_add;
using canvas::pt_mul_f32;
using canvas::pt_sub;

namespace {

constexpr float kOpaque = 0.999999f;

// One pass of a ring: the whole outline stroked under a clip that `clip` records.
template <typename ClipFn>
void stroke_ring_pass(Canvas& canvas, const Rect& outline, Pt line_width, const Color& color,
                      const CornerRadii& radii, ClipFn&& clip) {
    if (outline.height <= Pt{} || outline.width <= Pt{} || line_width <= Pt{}) return;
    canvas_save_state(canvas);
    clip();
    canvas_set_stroke_color(canvas, color);
    canvas_set_line_width(canvas, line_width);
    set_border_dash_style(canvas, BorderStyle::Solid, line_width);
    stroke_box_outline_path(canvas, outline.x, outline.y, outline.width, outline.height, radii);
    canvas_restore_state(canvas);
}

void clip_triangle(Canvas& canvas, Point a, Point b, Point c) {
    canvas_move_to(canvas, a.x, a.y);
    canvas_line_to(canvas, b.x, b.y);
    canvas_line_to(canvas, c.x, c.y);
    canvas_close_path(canvas);
    canvas_clip_path(canvas, false);
}

// The box inset by `inset` on every side, radii shrunk alike, stroked when it keeps an area.
void stroke_inset_outline(Canvas& canvas, const Rect& box, Pt inset, const CornerRadii& radii) {
    const Pt shrink = pt_mul_f32(inset, 2.0f);
    const Rect r{pt_add(box.x, inset), pt_add(box.y, inset), pt_sub(box.width, shrink), pt_sub(box.height, shrink)};
    if (r.width <= Pt{} || r.height <= Pt{}) return;
    stroke_box_outline_path(canvas, r.x, r.y, r.width, r.height, shrink_corner_radii(radii, inset));
}

}  // namespace

void stroke_clipped_box_outline(Canvas& canvas, const Rect& outline, Pt line_width, const Color& color,
                                const CornerRadii& radii, const Rect& clip) {
    stroke_ring_pass(canvas, outline, line_width, color, radii,
                     [&] { canvas_clip_rect(canvas, clip.x, clip.y, clip.width, clip.height); });
}

void paint_3d_border_ring(Canvas& canvas, const Rect& box, Pt offset, Pt line_width, const Color& first_shade,
                          const Color& second_shade, const CornerRadii& radii) {
    if (line_width <= Pt{}) return;
    const Pt d = pt_mul_f32(offset, 2.0f);
    const Rect ring{pt_add(box.x, offset), pt_add(box.y, offset), pt_sub(box.width, d), pt_sub(box.height, d)};
    if (ring.width <= Pt{} || ring.height <= Pt{}) return;
    const CornerRadii ring_radii = shrink_corner_radii(radii, offset);
    const Pt m = pt_mul_f32(line_width, 2.0f);
    const Pt m2 = pt_mul_f32(m, 2.0f);
    const Pt hh = pt_mul_f32(box.height, 0.5f);
    const Pt left = pt_sub(box.x, m), top = pt_sub(box.y, m);
    const Pt right = pt_add(box.x, box.width), bottom = pt_add(box.y, box.height);
    const Rect top_clip{left, top, pt_add(box.width, m2), pt_add(hh, m)};
    const Rect bottom_clip{left, pt_add(box.y, hh), pt_add(box.width, m2), pt_add(hh, m)};
    stroke_clipped_box_outline(canvas, ring, line_width, first_shade, ring_radii, top_clip);
    stroke_clipped_box_outline(canvas, ring, line_width, second_shade, ring_radii, bottom_clip);
    // The side passes take the triangles between the 45-degree lines through the outer corners.
    const Point apex_left{pt_add(box.x, hh), pt_add(box.y, hh)};
    const Point apex_right{pt_sub(right, hh), pt_add(box.y, hh)};
    stroke_ring_pass(canvas, ring, line_width, first_shade, ring_radii, [&] {
        clip_triangle(canvas, Point{left, top}, apex_left, Point{left, pt_add(bottom, m)});
    });
    stroke_ring_pass(canvas, ring, line_width, second_shade, ring_radii, [&] {
        clip_triangle(canvas, Point{pt_add(right, m), top}, Point{pt_add(right, m), pt_add(bottom, m)}, apex_right);
    });
}

void paint_uniform_3d_border(Canvas& canvas, const Rect& box, Pt width, const Color& color, BorderStyle style,
                             const CornerRadii& radii) {
    if (width <= Pt{} || !is_3d_border_style(style)) return;
    const auto [first, second] = shade_border_color(style, color);
    if (style == BorderStyle::Inset || style == BorderStyle::Outset) {
        paint_3d_border_ring(canvas, box, pt_mul_f32(width, 0.5f), width, first, second, radii);
        return;
    }
    const Pt a = pt_mul_f32(width, 0.5f);
    const Pt b = pt_sub(width, a);
    if (a <= Pt{} || b <= Pt{}) return;
    const auto inner = shade_border_color(style == BorderStyle::Groove ? BorderStyle::Ridge : BorderStyle::Groove, color);
    paint_3d_border_ring(canvas, box, pt_mul_f32(a, 0.5f), a, first, second, radii);
    paint_3d_border_ring(canvas, box, pt_add(a, pt_mul_f32(b, 0.5f)), b, inner.first, inner.second, radii);
}

void paint_uniform_rounded_border_ring(Canvas& canvas, const Rect& box, const EdgeInsets& widths,
                                       const Color& color, const CornerRadii& radii) {
    if (box.width <= Pt{} || box.height <= Pt{}) return;
    if (widths.top <= Pt{} && widths.right <= Pt{} && widths.bottom <= Pt{} && widths.left <= Pt{}) return;
    canvas_set_fill_color(canvas, color);
    append_rounded_rect_path(canvas, box.x, box.y, box.width, box.height, radii, false);
    const Pt iw = pt_sub(pt_sub(box.width, widths.left), widths.right);
    const Pt ih = pt_sub(pt_sub(box.height, widths.top), widths.bottom);
    if (iw > Pt{} && ih > Pt{})
        append_rounded_rect_path(canvas, pt_add(box.x, widths.left), pt_add(box.y, widths.top), iw, ih,
                                 inner_corner_radii(radii, widths), false);
    canvas_fill_even_odd(canvas);
}

void paint_uniform_stroked_border(Canvas& canvas, const Rect& box, Pt width, const Color& color, BorderStyle style,
                                  const CornerRadii& radii) {
    if (width <= Pt{}) return;
    const Pt half = pt_mul_f32(width, 0.5f);
    const Rect r{pt_add(box.x, half), pt_add(box.y, half), pt_sub(box.width, width), pt_sub(box.height, width)};
    if (r.width <= Pt{} || r.height <= Pt{}) return;
    canvas_save_state(canvas);
    canvas_set_stroke_color(canvas, color);
    canvas_set_line_width(canvas, width);
    set_border_dash_style(canvas, style, width);
    stroke_box_outline_path(canvas, r.x, r.y, r.width, r.height, shrink_corner_radii(radii, half));
    canvas_restore_state(canvas);
}

void paint_uniform_double_border(Canvas& canvas, const Rect& box, Pt width, const Color& color,
                                 const CornerRadii& radii) {
    if (width <= Pt{}) return;
    const Pt third = canvas::pt_from_f32(canvas::pt_to_f32(width) / 3.0f);
    if (third <= Pt{}) return;
    canvas_save_state(canvas);
    canvas_set_stroke_color(canvas, color);
    canvas_set_line_width(canvas, third);
    set_border_dash_style(canvas, BorderStyle::Solid, third);
    const Pt outer = pt_mul_f32(third, 0.5f);
    stroke_inset_outline(canvas, box, outer, radii);
    stroke_inset_outline(canvas, box, pt_sub(width, outer), radii);
    canvas_restore_state(canvas);
}

std::optional<Pt> uniform_double_border_inset(const BorderStyles& styles, const BorderColors& colors,
                                              const std::array<float, 4>& opacities, const EdgeInsets& widths) {
    if (!(widths.top > Pt{})) return std::nullopt;
    if (widths.right != widths.top || widths.bottom != widths.top || widths.left != widths.top) return std::nullopt;
    for (BorderStyle s : styles)
        if (s != BorderStyle::Double) return std::nullopt;
    const float t = opacities[0];
    if (!(std::fabs(t - opacities[1]) <= kOpacityTolerance && std::fabs(t - opacities[2]) <= kOpacityTolerance &&
          t >= kOpaque && std::fabs(t - opacities[3]) <= kOpacityTolerance))
        return std::nullopt;
    if (!(colors[1] == colors[0] && colors[2] == colors[0] && colors[3] == colors[0])) return std::nullopt;
    if (is_unset_border_color(colors[0])) return std::nullopt;
    return canvas::pt_div_f32(widths.top, 6.0f);
}

}  // namespace qm::paint
