#include "paint/border_sides.h"

#include <cmath>
#include <cstdint>

#include "base/numeric.h"

namespace qm::paint {

using canvas::pt_add;
using canvas::pt_from_f32;
using canvas::pt_from_milli;
using canvas::pt_sub;
using canvas::pt_to_f32;
using canvas::pt_to_milli;

namespace {

using canvas::kCssPixelMilli;
constexpr std::int64_t kMaxDotCount = 2147483646;

bool first_shade_side(BoxSide side) { return side == BoxSide::Top || side == BoxSide::Left; }

// a / b rounded half away from zero, b > 0.
std::int64_t div_round(i128 a, std::int64_t b) {
    const u128 magnitude = a < 0 ? u128(-a) : u128(a);
    const auto q = static_cast<i128>(div_round_half_away(magnitude, static_cast<u128>(b)));
    return clamp_i128<std::int64_t>(a < 0 ? -q : q);
}

// A count from a single-precision quotient: truncated to 32 bits, large values to INT32_MAX.
std::int64_t count_from(float v) {
    if (v > 2147483520.0f) return INT32_MAX;
    return saturating_cast<std::int32_t>(v);
}

// The skipped length of a dotted side of length L: dots of diameter w with spaces near w.
std::vector<Pt> fitted_dotted_pattern(std::int64_t length, std::int64_t w, float wf) {
    const std::int64_t period = pt_to_milli(pt_from_f32(wf + wf));
    if (length <= period) return {Pt{}, pt_from_milli(period)};
    std::int64_t n = period > 0 ? (length + w) / period : 1;
    if (n < 1) n = 1;
    if (n > kMaxDotCount) n = kMaxDotCount;
    const std::int64_t more = div_round(i128{length} - i128{n + 1} * w, n);
    std::int64_t space = more;
    if (n >= 2) {
        const std::int64_t fewer = div_round(i128{length} - i128{n} * w, n - 1);
        const i128 fewer_off = i128{fewer} - w, more_off = i128{more} - w;
        if ((fewer_off < 0 ? -fewer_off : fewer_off) < (more_off < 0 ? -more_off : more_off)) space = fewer;
    }
    // The period is 8 milli-points short of space + w so that the last dot fits the side.
    const std::int64_t skip = space + w - 8;
    return {Pt{}, pt_from_milli(skip < 0 ? 0 : skip)};
}

std::vector<Pt> fitted_dashed_pattern(Pt length, std::int64_t w, float wf) {
    const Pt dash = pt_from_f32(wf + wf);
    const Pt period = pt_from_f32(3.0f * wf);
    const float lf = pt_to_f32(length), df = pt_to_f32(dash), yf = pt_to_f32(period);
    std::int64_t by_floor = df <= 0.0f ? 1 : count_from(std::floor(lf / df));
    std::int64_t by_round = yf <= 0.0f ? 1 : count_from(std::round(lf / yf));
    by_floor = by_floor < 1 ? 1 : by_floor;
    by_round = by_round < 1 ? 1 : by_round;
    std::int64_t k = by_floor < by_round ? by_floor : by_round;
    if (k == 1) return {length, pt_from_milli(w)};
    const std::int64_t l = pt_to_milli(length), d = pt_to_milli(dash);
    std::int64_t gap = div_round(i128{l} - i128{k} * d, k - 1);
    if (by_floor > by_round && gap >= d) {
        ++k;
        gap = div_round(i128{l} - i128{k} * d, k - 1);
    }
    return {dash, pt_from_milli(gap < 0 ? 0 : gap)};
}

}  // namespace

void paint_solid_border_side(Canvas& canvas, BoxSide side, const Rect& box, Pt width, const Color& color) {
    canvas_set_fill_color(canvas, color);
    const Pt right = pt_add(box.x, box.width);
    const Pt bottom = pt_add(box.y, box.height);
    switch (side) {
        case BoxSide::Top: canvas_fill_rect(canvas, box.x, box.y, box.width, width); return;
        case BoxSide::Right: canvas_fill_rect(canvas, pt_sub(right, width), box.y, width, box.height); return;
        case BoxSide::Bottom: canvas_fill_rect(canvas, box.x, pt_sub(bottom, width), box.width, width); return;
        case BoxSide::Left: canvas_fill_rect(canvas, box.x, box.y, width, box.height); return;
    }
}

void paint_3d_border_side(Canvas& canvas, BoxSide side, const Rect& box, Pt width, const Color& color,
                          BorderStyle style) {
    if (!is_3d_border_style(style)) return;
    const bool first = first_shade_side(side);
    const auto shades = shade_border_color(style, color);
    if (style == BorderStyle::Inset || style == BorderStyle::Outset) {
        paint_solid_border_side(canvas, side, box, width, first ? shades.first : shades.second);
        return;
    }
    const Pt half = canvas::pt_mul_f32(width, 0.5f);
    const Pt rest = pt_sub(width, half);
    if (half <= Pt{} || rest <= Pt{}) return;
    const auto inner = shade_border_color(style == BorderStyle::Groove ? BorderStyle::Ridge : BorderStyle::Groove, color);
    const Pt x = box.x, y = box.y, w = box.width, h = box.height;
    const Pt right = pt_add(x, w), bottom = pt_add(y, h);
    Rect outer_band, inner_band;
    switch (side) {
        case BoxSide::Top:
            outer_band = {x, y, w, half};
            inner_band = {x, pt_add(y, half), w, rest};
            break;
        case BoxSide::Right:
            outer_band = {pt_sub(right, half), y, half, h};
            inner_band = {pt_sub(right, width), y, rest, h};
            break;
        case BoxSide::Bottom:
            outer_band = {x, pt_sub(bottom, half), w, half};
            inner_band = {x, pt_sub(bottom, width), w, rest};
            break;
        case BoxSide::Left:
            outer_band = {x, y, half, h};
            inner_band = {pt_add(x, half), y, rest, h};
            break;
    }
    canvas_set_fill_color(canvas, first ? shades.first : shades.second);
    canvas_fill_rect(canvas, outer_band.x, outer_band.y, outer_band.width, outer_band.height);
    canvas_set_fill_color(canvas, first ? inner.first : inner.second);
    canvas_fill_rect(canvas, inner_band.x, inner_band.y, inner_band.width, inner_band.height);
}

void paint_double_border(Canvas& canvas, BoxSide side, const Rect& box, Pt width, const Color& color,
                         bool uniform) {
    std::int64_t t = pt_to_milli(pt_from_f32(pt_to_f32(width) / 3.0f));
    if (t >= kCssPixelMilli) t -= t % kCssPixelMilli;
    if (t <= 0) return;
    const Pt line = pt_from_milli(t);
    const Pt inner = canvas::pt_max(pt_sub(width, line), Pt{});
    canvas_set_fill_color(canvas, color);
    const Pt x = box.x, y = box.y, w = box.width, h = box.height;
    const Pt right = pt_add(x, w), bottom = pt_add(y, h);
    Rect outer_line, inner_line;
    switch (side) {
        case BoxSide::Top: outer_line = {x, y, w, line}; break;
        case BoxSide::Right: outer_line = {pt_sub(right, line), y, line, h}; break;
        case BoxSide::Bottom: outer_line = {x, pt_sub(bottom, line), w, line}; break;
        case BoxSide::Left: outer_line = {x, y, line, h}; break;
    }
    const Pt far_right = pt_sub(pt_sub(right, inner), line);
    const Pt far_bottom = pt_sub(pt_sub(bottom, inner), line);
    if (!uniform) {
        switch (side) {
            case BoxSide::Top: inner_line = {x, pt_add(y, inner), w, line}; break;
            case BoxSide::Right: inner_line = {far_right, y, line, h}; break;
            case BoxSide::Bottom: inner_line = {x, far_bottom, w, line}; break;
            case BoxSide::Left: inner_line = {pt_add(x, inner), y, line, h}; break;
        }
    } else {
        const Pt twice = pt_from_f32(pt_to_f32(inner) + pt_to_f32(inner));
        const Pt iw = canvas::pt_max(pt_sub(w, twice), Pt{});
        const Pt ih = canvas::pt_max(pt_sub(h, twice), Pt{});
        const Pt ix = pt_add(x, inner), iy = pt_add(y, inner);
        switch (side) {
            case BoxSide::Top: inner_line = {ix, iy, iw, line}; break;
            case BoxSide::Right: inner_line = {far_right, iy, line, ih}; break;
            case BoxSide::Bottom: inner_line = {ix, far_bottom, iw, line}; break;
            case BoxSide::Left: inner_line = {ix, iy, line, ih}; break;
        }
    }
    canvas_fill_rect(canvas, outer_line.x, outer_line.y, outer_line.width, outer_line.height);
    canvas_fill_rect(canvas, inner_line.x, inner_line.y, inner_line.width, inner_line.height);
}

void paint_dashed_border(Canvas& canvas, BoxSide side, const Rect& box, Pt width, const Color& color,
                         BorderStyle style) {
    canvas_save_state(canvas);
    canvas_set_stroke_color(canvas, color);
    canvas_set_line_width(canvas, canvas::pt_max(width, Pt{}));
    const bool vertical = side == BoxSide::Right || side == BoxSide::Left;
    const Pt length = vertical ? box.height : box.width;
    const std::int64_t w = pt_to_milli(width);
    const float wf = pt_to_f32(width);
    const Pt half = pt_from_f32(0.5f * wf);
    const bool dotted = style == BorderStyle::Dotted;
    if (dotted) {
        canvas_set_line_cap(canvas, 1);
        record_border_dash(canvas, fitted_dotted_pattern(pt_to_milli(length), w, wf));
    } else if (style == BorderStyle::Dashed) {
        canvas_set_line_cap(canvas, 0);
        record_border_dash(canvas, fitted_dashed_pattern(length, w, wf));
    } else {
        set_border_dash_style(canvas, style, width);
    }
    // The centre line of the band; a dotted line stops half a width short of both corners.
    const Pt x = box.x, y = box.y;
    const Pt right = pt_add(x, box.width), bottom = pt_add(y, box.height);
    const Pt start_inset = dotted ? half : Pt{};
    Pt x0, y0, x1, y1;
    switch (side) {
        case BoxSide::Top: x0 = pt_add(x, start_inset), x1 = pt_sub(right, start_inset), y0 = y1 = pt_add(y, half); break;
        case BoxSide::Bottom:
            x0 = pt_add(x, start_inset), x1 = pt_sub(right, start_inset), y0 = y1 = pt_sub(bottom, half);
            break;
        case BoxSide::Right: y0 = pt_add(y, start_inset), y1 = pt_sub(bottom, start_inset), x0 = x1 = pt_sub(right, half); break;
        case BoxSide::Left: y0 = pt_add(y, start_inset), y1 = pt_sub(bottom, start_inset), x0 = x1 = pt_add(x, half); break;
    }
    canvas_move_to(canvas, x0, y0);
    canvas_line_to(canvas, x1, y1);
    canvas_stroke(canvas);
    canvas_restore_state(canvas);
}

}  // namespace qm::paint
