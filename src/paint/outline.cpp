#include "paint/outline.h"

#include "paint/border_rings.h"
#include "paint/border_strokes.h"

namespace qm::paint {

using canvas::pt_add;
using canvas::pt_mul_int;
using canvas::pt_sub;

namespace {

Rect grown(const Rect& box, Pt e) {
    const Pt twice = pt_mul_int(e, 2);
    return Rect{pt_sub(box.x, e), pt_sub(box.y, e), pt_add(box.width, twice), pt_add(box.height, twice)};
}

bool usable(const Rect& r) { return r.width > Pt{} && r.height > Pt{}; }

// A stroke along the box grown by `distance`: the grown radii on a rounded box, quarter circles
// of the distance on a square one.
void stroke_at(Canvas& canvas, const Rect& box, Pt distance, bool rounded, const CornerRadii& radii) {
    const Rect s = grown(box, distance);
    if (rounded) stroke_box_outline_path(canvas, s.x, s.y, s.width, s.height, grow_corner_radii(radii, distance));
    else stroke_rounded_rect(canvas, s.x, s.y, s.width, s.height, distance);
}

}  // namespace

void paint_outline(Canvas& canvas, const Rect& box, Pt width, Pt offset, BorderStyle style, const Color& color,
                   const CornerRadii& radii) {
    if (width <= Pt{}) return;
    const bool rounded = has_positive_radius(radii);
    const Pt outer_edge = pt_add(offset, width);
    const Rect r = grown(box, outer_edge);
    const Pt half = canvas::pt_mul_f32(width, 0.5f);
    const Pt middle = pt_add(offset, half);

    if (is_3d_border_style(style)) {
        if (!usable(r)) return;
        if (rounded) {
            paint_uniform_3d_border(canvas, r, width, color, style, grow_corner_radii(radii, outer_edge));
            return;
        }
        canvas_save_state(canvas);
        const auto [s1, s2] = shade_border_color(style, color);
        if (style == BorderStyle::Groove || style == BorderStyle::Ridge) {
            const auto [o1, o2] =
                shade_border_color(style == BorderStyle::Groove ? BorderStyle::Ridge : BorderStyle::Groove, color);
            fill_border_strips(canvas, r.x, r.y, r.width, r.height, half, s1, s2, s1, s2);
            const Rect inner = grown(r, canvas::pt_neg(half));
            fill_border_strips(canvas, inner.x, inner.y, inner.width, inner.height, pt_sub(width, half), o1, o2, o1, o2);
        } else {
            fill_border_strips(canvas, r.x, r.y, r.width, r.height, width, s1, s2, s1, s2);
        }
        canvas_restore_state(canvas);
        return;
    }

    if (style == BorderStyle::Double) {
        const Pt third = canvas::pt_from_f32(canvas::pt_to_f32(width) / 3.0f);
        if (third <= Pt{}) return;
        canvas_save_state(canvas);
        canvas_set_stroke_color(canvas, color);
        canvas_set_line_width(canvas, third);
        set_border_dash_style(canvas, BorderStyle::Solid, third);
        const Pt half_third = canvas::pt_mul_f32(third, 0.5f);
        for (Pt t : {pt_sub(outer_edge, half_third), pt_add(offset, half_third)})
            if (usable(grown(box, t))) stroke_at(canvas, box, t, rounded, radii);
        canvas_restore_state(canvas);
        return;
    }

    if (style == BorderStyle::Dotted || style == BorderStyle::Dashed) {
        if (!usable(grown(box, middle))) return;
        canvas_save_state(canvas);
        canvas_set_stroke_color(canvas, color);
        canvas_set_line_width(canvas, width);
        set_border_dash_style(canvas, style, width);
        stroke_at(canvas, box, middle, rounded, radii);
        canvas_restore_state(canvas);
        return;
    }

    // Solid (and any other style).
    if (rounded) {
        const Rect s = grown(box, middle);
        if (!usable(s)) return;
        canvas_save_state(canvas);
        canvas_set_dash(canvas, {}, Pt{});
        canvas_set_stroke_color(canvas, color);
        canvas_set_line_width(canvas, width);
        stroke_box_outline_path(canvas, s.x, s.y, s.width, s.height, grow_corner_radii(radii, middle));
        canvas_restore_state(canvas);
        return;
    }
    canvas_set_fill_color(canvas, color);
    if (r.width > Pt{}) {
        canvas_fill_rect(canvas, r.x, r.y, r.width, width);
        canvas_fill_rect(canvas, r.x, pt_sub(pt_add(r.y, r.height), width), r.width, width);
    }
    const Pt side = pt_sub(r.height, pt_mul_int(width, 2));
    if (side > Pt{}) {
        canvas_fill_rect(canvas, r.x, pt_add(r.y, width), width, side);
        canvas_fill_rect(canvas, pt_sub(pt_add(r.x, r.width), width), pt_add(r.y, width), width, side);
    }
}

}  // namespace qm::paint
