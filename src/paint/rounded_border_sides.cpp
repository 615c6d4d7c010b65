#include "paint/rounded_border_sides.h"

#include <cmath>

#include "base/numeric.h"
#include "paint/rounded_paths.h"

namespace qm::paint {

using canvas::pt_add;
using canvas::pt_from_f32;
using canvas::pt_from_milli;
using canvas::pt_mul_f32;
using canvas::pt_sub;
using canvas::pt_to_f32;
using canvas::pt_to_milli;

namespace {

constexpr std::int64_t kMaxMarkCount = 2147483646;
constexpr float kCssPixel = 0.75f;
constexpr float kDashedLineFactor = 2.2f;

// Differences of the cosines and sines of neighbouring 22.5-degree angles.
constexpr float kChords[4][2] = {
    {0.38268343f, 0.076120496f},
    {0.32442334f, 0.21677274f},
    {0.21677274f, 0.32442334f},
    {0.076120496f, 0.38268343f},
};

i128 round_div(i128 a, i128 b) {
    const u128 m = a < 0 ? u128(-a) : u128(a);
    const auto q = static_cast<i128>((m + u128(b) / 2) / u128(b));
    return a < 0 ? -q : q;
}

i128 magnitude(i128 v) { return v < 0 ? -v : v; }

Pt half_of(Pt width) { return pt_from_f32(pt_to_f32(width) * 0.5f); }

// The ring's length: the straight parts plus the four corner chords, with the corner radii
// scaled to fit their sides, snapped to whole CSS pixels.
Pt ring_length(Pt cw, Pt ch, const CornerRadii& centre) {
    float f = 1.0f;
    const std::pair<Pt, Pt> sides[] = {
        {cw, pt_add(centre.top_left_h, centre.top_right_h)},
        {cw, pt_add(centre.bottom_left_h, centre.bottom_right_h)},
        {ch, pt_add(centre.top_left_v, centre.bottom_left_v)},
        {ch, pt_add(centre.top_right_v, centre.bottom_right_v)},
    };
    for (const auto& [length, sum] : sides)
        if (length < sum) f = nan_min(f, pt_to_f32(length) / pt_to_f32(sum));
    auto fit = [f](Pt r) { return pt_from_f32(f * pt_to_f32(r)); };
    const CornerRadii r{fit(centre.top_left_h),     fit(centre.top_left_v),    fit(centre.top_right_h),
                        fit(centre.top_right_v),    fit(centre.bottom_right_h), fit(centre.bottom_right_v),
                        fit(centre.bottom_left_h),  fit(centre.bottom_left_v)};
    const Pt straight = pt_add(
        pt_add(pt_sub(pt_sub(cw, r.top_left_h), r.top_right_h), pt_sub(pt_sub(ch, r.top_right_v), r.bottom_right_v)),
        pt_add(pt_sub(pt_sub(cw, r.bottom_right_h), r.bottom_left_h),
               pt_sub(pt_sub(ch, r.bottom_left_v), r.top_left_v)));
    float p = pt_to_f32(straight);
    p += corner_arc_length(r.top_left_h, r.top_left_v);
    p += corner_arc_length(r.top_right_h, r.top_right_v);
    p += corner_arc_length(r.bottom_right_h, r.bottom_right_v);
    p += corner_arc_length(r.bottom_left_h, r.bottom_left_v);
    float k = std::round(p / kCssPixel);
    if (k < 0.0f) k = 0.0f;
    return pt_from_f32(k * kCssPixel);
}

}  // namespace

float corner_arc_length(Pt h, Pt v) {
    if (!(h > Pt{} && v > Pt{})) return pt_to_f32(canvas::pt_max(pt_add(h, v), Pt{}));
    const float hf = pt_to_f32(h), vf = pt_to_f32(v);
    float sum = 0.0f;
    for (const auto& c : kChords) sum += std::hypot(hf * c[0], vf * c[1]);
    return sum;
}

Pt dotted_border_dot_layout(Pt path_length, Pt dash, Pt gap) {
    const i128 c = pt_to_milli(path_length), a = pt_to_milli(dash), b = pt_to_milli(gap);
    i128 period = a + b;
    if (period < 1) period = 1;
    i128 n = c / period;
    if (n < 1) n = 1;
    if (n > kMaxMarkCount) n = kMaxMarkCount;
    i128 g1 = round_div(c - n * a, n);
    const i128 g2 = round_div(c - (n + 1) * a, n + 1);
    if (g1 < 0) g1 = 0;
    if (g2 <= 0) return pt_from_milli(g1);
    return pt_from_milli(magnitude(g1 - b) < magnitude(g2 - b) ? g1 : g2);
}

void paint_dotted_rounded_border(Canvas& canvas, const Rect& box, const EdgeInsets& widths, Pt side_width,
                                 const Color& color, BorderStyle style, const CornerRadii& radii) {
    const EdgeInsets half{half_of(widths.top), half_of(widths.right), half_of(widths.bottom), half_of(widths.left)};
    const Pt cx = pt_add(box.x, half.left), cy = pt_add(box.y, half.top);
    const Pt cw = pt_sub(pt_sub(box.width, half.left), half.right);
    const Pt ch = pt_sub(pt_sub(box.height, half.top), half.bottom);
    if (cw <= Pt{} || ch <= Pt{}) return;
    const CornerRadii centre = inner_corner_radii(radii, half);
    const Pt length = ring_length(cw, ch, centre);

    canvas_save_state(canvas);
    canvas_set_stroke_color(canvas, color);
    const float wf = pt_to_f32(side_width);
    Pt line_width = side_width;
    if (style == BorderStyle::Dashed) {
        const Pt widest = canvas::pt_max(canvas::pt_max(widths.top, widths.right), canvas::pt_max(widths.bottom, widths.left));
        line_width = pt_from_f32(kDashedLineFactor * pt_to_f32(widest));
    }
    canvas_set_line_width(canvas, canvas::pt_max(line_width, Pt{}));
    if (style == BorderStyle::Dotted) {
        canvas_set_line_cap(canvas, 1);
        const Pt dot_period = pt_from_f32(2.0f * wf);
        if (length < dot_period) {
            record_border_dash(canvas, {Pt{}, dot_period});
        } else {
            const Pt g = dotted_border_dot_layout(length, side_width, side_width);
            record_border_dash(canvas, {Pt{}, pt_sub(pt_add(g, side_width), pt_from_milli(8))});
        }
    } else if (style == BorderStyle::Dashed) {
        canvas_set_line_cap(canvas, 0);
        const Pt dash = pt_from_f32(2.0f * wf);
        if (length <= canvas::pt_mul_int(dash, 2)) {
            record_border_dash(canvas, {});
        } else if (length <= canvas::pt_mul_int(pt_add(dash, side_width), 2)) {
            record_border_dash(canvas, {canvas::pt_mul_div(length, 1, 3), canvas::pt_mul_div(length, 1, 6)});
        } else {
            record_border_dash(canvas, {dash, dotted_border_dot_layout(length, dash, side_width)});
        }
    } else {
        set_border_dash_style(canvas, style, side_width);
    }
    append_rounded_rect_path(canvas, cx, cy, cw, ch, centre, true);
    canvas_stroke(canvas);
    canvas_restore_state(canvas);
}

EdgeInsets clipped_border_side_geometry(const EdgeInsets& widths, float factor) {
    auto inset = [factor](Pt width) {
        const float pixels = std::round(pt_to_f32(width) / kCssPixel * factor / 3.0f);
        const Pt snapped = canvas::pt_max(pt_from_f32(pixels * kCssPixel), Pt{});
        return canvas::pt_min(snapped, width);
    };
    return EdgeInsets{inset(widths.top), inset(widths.right), inset(widths.bottom), inset(widths.left)};
}

bool append_inset_rounded_rect_path(Canvas& canvas, const Rect& box, const EdgeInsets& insets,
                                    const CornerRadii& radii) {
    const Pt iw = pt_sub(pt_sub(box.width, insets.left), insets.right);
    const Pt ih = pt_sub(pt_sub(box.height, insets.top), insets.bottom);
    if (iw <= Pt{} || ih <= Pt{}) return false;
    append_rounded_rect_path(canvas, pt_add(box.x, insets.left), pt_add(box.y, insets.top), iw, ih,
                             inner_corner_radii(radii, insets), true);
    return true;
}

void paint_clipped_border_side(Canvas& canvas, const Rect& box, const EdgeInsets& widths, const Color& color,
                               const CornerRadii& radii) {
    const EdgeInsets outer = clipped_border_side_geometry(widths, 1.0f);
    const EdgeInsets inner = clipped_border_side_geometry(widths, 2.0f);
    canvas_set_fill_color(canvas, color);

    canvas_save_state(canvas);
    // The rectangle path is recorded only when the inset rectangle leaves a hole to clip with.
    const bool outer_hole = pt_sub(pt_sub(box.width, outer.left), outer.right) > Pt{} &&
                            pt_sub(pt_sub(box.height, outer.top), outer.bottom) > Pt{};
    if (outer_hole) {
        canvas_quad_path(canvas, box.x, box.y, box.width, box.height);
        append_inset_rounded_rect_path(canvas, box, outer, radii);
        canvas_clip_path(canvas, true);
        canvas_fill_rect(canvas, box.x, box.y, box.width, box.height);
    }
    canvas_restore_state(canvas);

    canvas_save_state(canvas);
    if (append_inset_rounded_rect_path(canvas, box, inner, radii)) {
        canvas_clip_path(canvas, false);
        canvas_fill_rect(canvas, box.x, box.y, box.width, box.height);
    }
    canvas_restore_state(canvas);
}

}  // namespace qm::paint
