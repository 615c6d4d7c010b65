#include "paint/border_dispatch.h"

#include <algorithm>
#include <cmath>

#include "base/panic.h"
#include "paint/border_corners.h"
#include "paint/border_sides.h"
#include "paint/rounded_border_sides.h"

namespace qm::paint {

using canvas::pt_add;

namespace {

std::size_t index_of(BoxSide side) { return static_cast<std::size_t>(side); }

Pt width_of(const EdgeInsets& w, BoxSide side) {
    switch (side) {
        case BoxSide::Top: return w.top;
        case BoxSide::Right: return w.right;
        case BoxSide::Bottom: return w.bottom;
        case BoxSide::Left: return w.left;
    }
    return Pt{};
}

bool all_equal(const BorderColors& c) { return c[1] == c[0] && c[2] == c[0] && c[3] == c[0]; }
bool all_equal(const EdgeInsets& w) { return w.right == w.top && w.bottom == w.top && w.left == w.top; }
bool all_are(const BorderStyles& s, BorderStyle style) {
    return std::all_of(s.begin(), s.end(), [style](BorderStyle v) { return v == style; });
}

// Lower first: dotted, dashed and double; then the 3D styles; solid last.
int style_priority(BorderStyle style) {
    if (style == BorderStyle::Solid) return 3;
    if (is_3d_border_style(style)) return 2;
    return 1;
}

int side_rank(BoxSide side) {
    switch (side) {
        case BoxSide::Top: return 0;
        case BoxSide::Bottom: return 1;
        case BoxSide::Right: return 2;
        case BoxSide::Left: return 3;
    }
    return 0;
}

// The uniform shortcuts paint the horizontal sides first and the vertical ones over them.
void for_each_side_uniform(auto&& paint_one) {
    for (BoxSide side : {BoxSide::Top, BoxSide::Bottom, BoxSide::Left, BoxSide::Right}) paint_one(side);
}

}  // namespace

void paint_border_side(Canvas& canvas, BoxSide side, const Rect& box, const EdgeInsets& widths,
                       const BorderSideStyle& side_style, BorderStyle style, bool horizontal_rects,
                       const std::optional<CornerRadii>& radii) {
    const Pt w = width_of(widths, side);
    if (w <= Pt{} || is_unset_border_color(side_style.color)) return;
    canvas_save_state(canvas);
    const bool horizontal = side == BoxSide::Top || side == BoxSide::Bottom;
    const bool band_style = style == BorderStyle::Solid || is_3d_border_style(style);
    // Callers ask for whole bands only for solid and 3D styles; any other style falls back to
    // the mitred side below.
    QM_DEBUG_ASSERT(!(horizontal_rects && horizontal) || band_style);
    if (horizontal_rects && horizontal && band_style) {
        if (style == BorderStyle::Solid) paint_solid_border_side(canvas, side, box, w, side_style.color);
        else paint_3d_border_side(canvas, side, box, w, side_style.color, style);
        canvas_restore_state(canvas);
        return;
    }
    const Point o_tl{box.x, box.y};
    const Point o_tr{pt_add(box.x, box.width), box.y};
    const Point o_br{o_tr.x, pt_add(box.y, box.height)};
    const Point o_bl{box.x, o_br.y};
    const CornerSplitPoints j = border_corner_split_points(box, widths, radii);
    std::array<Point, 4> quad;
    switch (side) {
        case BoxSide::Top: quad = {o_tl, o_tr, j[1], j[0]}; break;
        case BoxSide::Right: quad = {o_tr, o_br, j[2], j[1]}; break;
        case BoxSide::Bottom: quad = {o_br, o_bl, j[3], j[2]}; break;
        case BoxSide::Left: quad = {o_bl, o_tl, j[0], j[3]}; break;
    }
    if (style == BorderStyle::Solid) canvas_set_fill_color(canvas, side_style.color);
    canvas_move_to(canvas, quad[0].x, quad[0].y);
    for (std::size_t i = 1; i < 4; ++i) canvas_line_to(canvas, quad[i].x, quad[i].y);
    canvas_close_path(canvas);
    if (style == BorderStyle::Solid) {
        canvas_fill(canvas);
    } else {
        canvas_clip_path(canvas, false);
        if (is_3d_border_style(style)) {
            paint_3d_border_side(canvas, side, box, w, side_style.color, style);
        } else if (style == BorderStyle::Dotted || style == BorderStyle::Dashed) {
            if (radii) paint_dotted_rounded_border(canvas, box, widths, w, side_style.color, style, *radii);
            else paint_dashed_border(canvas, side, box, w, side_style.color, style);
        } else if (style == BorderStyle::Double) {
            if (radii) paint_clipped_border_side(canvas, box, widths, side_style.color, *radii);
            else paint_double_border(canvas, side, box, w, side_style.color, false);
        }
    }
    canvas_restore_state(canvas);
}

void paint_border_sides(Canvas& canvas, const Rect& box, const EdgeInsets& widths, const BorderColors& colors,
                        const BorderStyles& styles, const std::optional<CornerRadii>& radii) {
    const bool same_color = all_equal(colors) && !is_unset_border_color(colors[0]);
    const bool same_width = all_equal(widths);
    const Color& color = colors[0];
    if (same_color && all_are(styles, BorderStyle::Solid)) {
        for_each_side_uniform([&](BoxSide side) {
            const Pt w = width_of(widths, side);
            if (w > Pt{}) paint_solid_border_side(canvas, side, box, w, color);
        });
        return;
    }
    if (same_color && same_width && widths.top > Pt{}) {
        if (all_are(styles, BorderStyle::Double)) {
            for_each_side_uniform(
                [&](BoxSide side) { paint_double_border(canvas, side, box, widths.top, color, true); });
            return;
        }
        for (BorderStyle dash : {BorderStyle::Dotted, BorderStyle::Dashed}) {
            if (!all_are(styles, dash)) continue;
            for_each_side_uniform(
                [&](BoxSide side) { paint_dashed_border(canvas, side, box, widths.top, color, dash); });
            return;
        }
    }
    const bool all_positive = widths.top > Pt{} && widths.right > Pt{} && widths.bottom > Pt{} && widths.left > Pt{};
    const bool all_set = std::none_of(colors.begin(), colors.end(), is_unset_border_color);
    const bool same_3d = is_3d_border_style(styles[0]) && all_are(styles, styles[0]) && same_width &&
                         all_equal(colors);
    const bool horizontal_rects =
        !radii && all_positive && all_set && (all_are(styles, BorderStyle::Solid) || same_3d);
    std::array<BoxSide, 4> order{BoxSide::Top, BoxSide::Bottom, BoxSide::Left, BoxSide::Right};
    if (radii) {
        order = {BoxSide::Top, BoxSide::Bottom, BoxSide::Right, BoxSide::Left};
        std::stable_sort(order.begin(), order.end(), [&](BoxSide a, BoxSide b) {
            const int pa = style_priority(styles[index_of(a)]), pb = style_priority(styles[index_of(b)]);
            return pa != pb ? pa < pb : side_rank(a) < side_rank(b);
        });
    }
    for (BoxSide side : order) {
        const std::size_t i = index_of(side);
        const BorderSideStyle side_style{colors[i], 1.0f, side, styles[i]};
        paint_border_side(canvas, side, box, widths, side_style, styles[i], horizontal_rects, radii);
    }
}

void paint_box_borders(Canvas& canvas, const Rect& box, const EdgeInsets& widths, const BorderColors& colors,
                       const std::array<float, 4>& opacities, const BorderStyles& styles,
                       const std::optional<CornerRadii>& radii) {
    const float top = opacities[0];
    const bool agree = std::fabs(top - opacities[1]) <= kOpacityTolerance &&
                       std::fabs(top - opacities[2]) <= kOpacityTolerance &&
                       std::fabs(top - opacities[3]) <= kOpacityTolerance;
    if (agree) {
        const float o = top < 0.0f ? 0.0f : (top > 1.0f ? 1.0f : top);
        if (o <= 0.0f) return;
        if (o >= 1.0f) {
            paint_border_sides(canvas, box, widths, colors, styles, radii);
            return;
        }
        canvas_save_state(canvas);
        canvas_set_opacity(canvas, o, o);
        paint_border_sides(canvas, box, widths, colors, styles, radii);
        canvas_restore_state(canvas);
        return;
    }
    for (BoxSide side : {BoxSide::Top, BoxSide::Bottom, BoxSide::Left, BoxSide::Right}) {
        const std::size_t i = index_of(side);
        const float opacity = opacities[i];
        if (opacity <= 0.0f) continue;
        canvas_save_state(canvas);
        if (opacity < 1.0f) canvas_set_opacity(canvas, opacity, opacity);
        const BorderSideStyle side_style{colors[i], opacity, side, styles[i]};
        paint_border_side(canvas, side, box, widths, side_style, styles[i], false, radii);
        canvas_restore_state(canvas);
    }
}

}  // namespace qm::paint
