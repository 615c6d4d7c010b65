#include "paint/box_geometry.h"

namespace qm::paint {

using canvas::pt_add;
using canvas::pt_max;
using canvas::pt_snap_to_css_pixel;
using canvas::pt_sub;

namespace {

// Applies op(radius, edge value) to every radius with the edge it runs along.
template <typename Op>
CornerRadii per_edge(const CornerRadii& r, const EdgeInsets& e, Op op) {
    return CornerRadii{clamp_zero(op(r.top_left_h, e.left)),     clamp_zero(op(r.top_left_v, e.top)),
                       clamp_zero(op(r.top_right_h, e.right)),   clamp_zero(op(r.top_right_v, e.top)),
                       clamp_zero(op(r.bottom_right_h, e.right)), clamp_zero(op(r.bottom_right_v, e.bottom)),
                       clamp_zero(op(r.bottom_left_h, e.left)),  clamp_zero(op(r.bottom_left_v, e.bottom))};
}

EdgeInsets uniform_insets(Pt d) { return EdgeInsets{d, d, d, d}; }

}  // namespace

CornerRadii inner_corner_radii(const CornerRadii& radii, const EdgeInsets& insets) {
    return per_edge(radii, insets, pt_sub);
}

CornerRadii outer_corner_radii(const CornerRadii& radii, const EdgeInsets& outsets) {
    return per_edge(radii, outsets, pt_add);
}

CornerRadii background_clip_radii(VisualBox box, const CornerRadii& radii, const EdgeInsets& borders,
                                  const EdgeInsets& paddings) {
    if (box == VisualBox::BorderBox) return radii;
    if (box == VisualBox::PaddingBox) return inner_corner_radii(radii, borders);
    const EdgeInsets sums{pt_add(borders.top, paddings.top), pt_add(borders.right, paddings.right),
                          pt_add(borders.bottom, paddings.bottom), pt_add(borders.left, paddings.left)};
    return inner_corner_radii(radii, sums);
}

CornerRadii grow_corner_radii(const CornerRadii& radii, Pt distance) {
    return outer_corner_radii(radii, uniform_insets(distance));
}

CornerRadii shrink_corner_radii(const CornerRadii& radii, Pt distance) {
    return inner_corner_radii(radii, uniform_insets(distance));
}

bool has_positive_radius(const CornerRadii& r) {
    const Pt zero{};
    return r.top_left_h > zero || r.top_left_v > zero || r.top_right_h > zero || r.top_right_v > zero ||
           r.bottom_right_h > zero || r.bottom_right_v > zero || r.bottom_left_h > zero ||
           r.bottom_left_v > zero;
}

CornerRadii uniform_corner_radii(Pt r) { return CornerRadii{r, r, r, r, r, r, r, r}; }

std::pair<Pt, Pt> snap_to_css_pixel(bool snap, Pt start, Pt length) {
    if (!snap) return {start, length};
    const Pt snapped_start = pt_snap_to_css_pixel(start);
    const Pt snapped_end = pt_snap_to_css_pixel(pt_add(start, length));
    return {snapped_start, clamp_zero(pt_sub(snapped_end, snapped_start))};
}

Rect background_area_geometry(VisualBox box, const Rect& border_box, const EdgeInsets& borders,
                              Pt padding_top, Pt padding_left, Pt content_width, Pt content_height) {
    Rect out = border_box;
    if (box == VisualBox::PaddingBox) {
        out = Rect{pt_add(border_box.x, borders.left), pt_add(border_box.y, borders.top),
                   pt_sub(pt_sub(border_box.width, borders.left), borders.right),
                   pt_sub(pt_sub(border_box.height, borders.top), borders.bottom)};
    } else if (box != VisualBox::BorderBox) {
        out = Rect{pt_add(pt_add(border_box.x, borders.left), padding_left),
                   pt_add(pt_add(border_box.y, borders.top), padding_top), content_width, content_height};
    }
    out.width = clamp_zero(out.width);
    out.height = clamp_zero(out.height);
    return out;
}

}  // namespace qm::paint
