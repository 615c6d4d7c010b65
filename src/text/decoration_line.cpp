#include "text/decoration_line.h"

namespace qm::text {
namespace {

using canvas::Pt;
using canvas::pt_add;
using canvas::pt_from_f32;
using canvas::pt_from_milli;
using canvas::pt_max;
using canvas::pt_min;
using canvas::pt_sub;

constexpr std::uint8_t kButtCap = 0;
constexpr std::uint8_t kRoundCap = 1;

void set_width(canvas::Canvas& canvas, Pt thickness) { canvas::canvas_set_line_width(canvas, pt_max(thickness, Pt{})); }
void clear_dash(canvas::Canvas& canvas) { canvas::canvas_set_dash(canvas, {}, Pt{}); }

void draw_wavy(canvas::Canvas& canvas, Pt x, Pt y, Pt width, Pt thickness, float t) {
    if (width <= Pt{}) return;
    const Pt a = pt_max(pt_from_f32(1.25f * t), pt_from_milli(1000));
    const Pt wavelength = pt_max(pt_from_f32(6.0f * t), pt_from_milli(6000));
    const Pt h = pt_from_f32(canvas::pt_to_f32(wavelength) * 0.5f);
    const Pt q = pt_from_f32(canvas::pt_to_f32(h) * 0.5f);
    canvas::canvas_set_line_cap(canvas, kButtCap);
    clear_dash(canvas);
    set_width(canvas, thickness);
    canvas::canvas_move_to(canvas, x, y);
    Pt p{};
    for (std::uint64_t k = 0; p < width; ++k) {
        const Pt s = pt_min(h, pt_sub(width, p));
        const Pt e = pt_add(p, s);
        const Pt cy = k % 2 == 0 ? pt_sub(y, a) : pt_add(y, a);
        canvas::canvas_curve_to(canvas, pt_add(x, pt_min(pt_add(p, q), e)), cy, pt_add(x, pt_max(pt_sub(e, q), p)), cy,
                                pt_add(x, e), y);
        // A saturated end can stop advancing; the line is done then.
        if (e <= p) break;
        p = e;
    }
    canvas::canvas_stroke(canvas);
}

}  // namespace

void draw_decoration_line(DecorationStyle style, canvas::Canvas& canvas, Pt x, Pt y, Pt width, Pt thickness) {
    if (thickness <= Pt{}) return;
    const float t = canvas::pt_to_f32(thickness);
    const Pt twice = pt_from_f32(t + t);
    switch (style) {
        case DecorationStyle::Solid:
            canvas::stroke_solid_hline(canvas, x, y, width, thickness);
            return;
        case DecorationStyle::Double: {
            const Pt d = pt_max(twice, pt_from_milli(1000));
            canvas::stroke_solid_hline(canvas, x, pt_sub(y, d), width, thickness);
            canvas::stroke_solid_hline(canvas, x, pt_add(y, d), width, thickness);
            return;
        }
        case DecorationStyle::Dotted: {
            canvas::canvas_set_line_cap(canvas, kRoundCap);
            const Pt on = pt_max(pt_from_f32(0.01f * t), pt_from_milli(10));
            canvas::canvas_set_dash(canvas, {on, twice}, Pt{});
            set_width(canvas, thickness);
            canvas::canvas_stroke_hline(canvas, x, y, width);
            clear_dash(canvas);
            canvas::canvas_set_line_cap(canvas, kButtCap);
            return;
        }
        case DecorationStyle::Dashed:
            canvas::canvas_set_line_cap(canvas, kButtCap);
            canvas::canvas_set_dash(canvas, {pt_from_f32(3.0f * t), twice}, Pt{});
            set_width(canvas, thickness);
            canvas::canvas_stroke_hline(canvas, x, y, width);
            clear_dash(canvas);
            return;
        case DecorationStyle::Wavy:
            draw_wavy(canvas, x, y, width, thickness, t);
            return;
    }
}

}  // namespace qm::text
