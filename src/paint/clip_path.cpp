#include "paint/clip_path.h"

#include <cmath>

#include "css/value_length.h"
#include "paint/clip_shape_commands.h"
#include "paint/rounded_paths.h"

namespace qm::paint {

using canvas::pt_add;
using canvas::pt_max;
using canvas::pt_min;
using canvas::pt_mul_f32;
using canvas::pt_sub;
using canvas::pt_to_f32;
using css::BasicShape;
using css::CssLength;

namespace {

constexpr float kSqrtTwo = 1.4142135f;

Pt half(Pt v) { return pt_mul_f32(v, 0.5f); }

struct Lengths {
    Rect box;
    Pt font_size, root_font_size;
    Pt x(const CssLength& l) const { return css::resolve_length_to_pt(l, box.width, font_size, root_font_size); }
    Pt y(const CssLength& l) const { return css::resolve_length_to_pt(l, box.height, font_size, root_font_size); }
};

CornerRadii resolve_radii(const std::array<CssLength, 8>& r, Pt width, Pt height, Pt font_size, Pt root_font_size) {
    auto h = [&](int i) { return css::resolve_length_to_pt(r[i], width, font_size, root_font_size); };
    auto v = [&](int i) { return css::resolve_length_to_pt(r[i + 4], height, font_size, root_font_size); };
    return CornerRadii{h(0), v(0), h(1), v(1), h(2), v(2), h(3), v(3)};
}

void clip_inset(Canvas& canvas, const BasicShape::Inset& s, const Lengths& l) {
    const Pt top = l.y(s.top), right = l.x(s.right), bottom = l.y(s.bottom), left = l.x(s.left);
    const Rect r{pt_add(l.box.x, left), pt_add(l.box.y, top), clamp_zero(pt_sub(pt_sub(l.box.width, left), right)),
                 clamp_zero(pt_sub(pt_sub(l.box.height, top), bottom))};
    clip_rounded_rect(canvas, r, s.round, l.font_size, l.root_font_size);
}

void clip_xywh(Canvas& canvas, const BasicShape::Xywh& s, const Lengths& l) {
    const Pt x = l.x(s.x), y = l.y(s.y), w = l.x(s.width), h = l.y(s.height);
    const Rect r{pt_add(l.box.x, x), pt_add(l.box.y, y), clamp_zero(w), clamp_zero(h)};
    clip_rounded_rect(canvas, r, s.round, l.font_size, l.root_font_size);
}

void clip_circle(Canvas& canvas, const BasicShape::Circle& s, const Lengths& l) {
    const Rect& b = l.box;
    const Pt cx = pt_add(b.x, l.x(s.center_x)), cy = pt_add(b.y, l.y(s.center_y));
    Pt r;
    if (const auto* keyword = std::get_if<css::ShapeRadius::Keyword>(&s.radius.value)) {
        using K = css::ShapeRadius::Keyword;
        const Pt sides[4] = {canvas::pt_abs(pt_sub(cx, b.x)), canvas::pt_abs(pt_sub(pt_add(b.x, b.width), cx)),
                             canvas::pt_abs(pt_sub(cy, b.y)), canvas::pt_abs(pt_sub(pt_add(b.y, b.height), cy))};
        switch (*keyword) {
            case K::ClosestSide: r = pt_min(pt_min(sides[0], sides[1]), pt_min(sides[2], sides[3])); break;
            case K::FarthestSide: r = pt_max(pt_max(sides[0], sides[1]), pt_max(sides[2], sides[3])); break;
            case K::ClosestCorner: r = clip_corner_distance(cx, cy, b, false); break;
            case K::FarthestCorner: r = clip_corner_distance(cx, cy, b, true); break;
        }
    } else {
        const CssLength& length = std::get<CssLength>(s.radius.value);
        if (length.is(CssLength::Kind::Percent)) {
            // A percentage of the box's normalised diagonal (CSS Shapes 1, section 3.1).
            const float w = pt_to_f32(b.width), h = pt_to_f32(b.height);
            const float v = length.factor() * (std::sqrt(w * w + h * h) / kSqrtTwo);
            r = std::isfinite(v) ? canvas::pt_from_f32(v) : Pt{};
        } else {
            r = l.x(length);
        }
    }
    r = clamp_zero(r);
    const Pt left = pt_sub(cx, r), top = pt_sub(cy, r);
    if (r > Pt{}) {
        const Pt side = canvas::pt_from_f32(pt_to_f32(r) + pt_to_f32(r));
        append_box_outline_path(canvas, left, top, side, side, r);
    } else {
        // No circle: the empty rectangle at the centre clips everything away.
        canvas_quad_path(canvas, cx, cy, Pt{}, Pt{});
    }
    canvas_clip_path(canvas, false);
}

void clip_ellipse(Canvas& canvas, const BasicShape::Ellipse& s, const Lengths& l) {
    const Rect& b = l.box;
    const Pt cx = pt_add(b.x, l.x(s.center_x)), cy = pt_add(b.y, l.y(s.center_y));
    const Pt rx = clamp_zero(resolve_clip_radius(s.radius_x, cx, b.x, b.width, l.font_size, l.root_font_size));
    const Pt ry = clamp_zero(resolve_clip_radius(s.radius_y, cy, b.y, b.height, l.font_size, l.root_font_size));
    const Pt kx = pt_mul_f32(rx, kCornerKappa), ky = pt_mul_f32(ry, kCornerKappa);
    const Pt left = pt_sub(cx, rx), right = pt_add(cx, rx), top = pt_sub(cy, ry), bottom = pt_add(cy, ry);
    canvas_move_to(canvas, right, cy);
    canvas_curve_to(canvas, right, pt_add(cy, ky), pt_add(cx, kx), bottom, cx, bottom);
    canvas_curve_to(canvas, pt_sub(cx, kx), bottom, left, pt_add(cy, ky), left, cy);
    canvas_curve_to(canvas, left, pt_sub(cy, ky), pt_sub(cx, kx), top, cx, top);
    canvas_curve_to(canvas, pt_add(cx, kx), top, right, pt_sub(cy, ky), right, cy);
    canvas_close_path(canvas);
    canvas_clip_path(canvas, false);
}

void clip_polygon(Canvas& canvas, const BasicShape::Polygon& s, const Lengths& l) {
    if (s.points.empty()) return;
    bool first = true;
    for (const auto& p : s.points) {
        const Pt px = pt_add(l.box.x, l.x(p.x)), py = pt_add(l.box.y, l.y(p.y));
        if (first) canvas_move_to(canvas, px, py);
        else canvas_line_to(canvas, px, py);
        first = false;
    }
    canvas_close_path(canvas);
    canvas_clip_path(canvas, s.fill_rule == css::FillRule::Evenodd);
}

void clip_path_segments(Canvas& canvas, const BasicShape::Path& s, const Rect& box) {
    if (s.segments.empty()) return;
    auto at = [&](Pt x, Pt y) { return Point{pt_add(box.x, x), pt_add(box.y, y)}; };
    using K = css::PathSegment::Kind;
    // A path must begin with a move: one that does not starts at the reference box origin.
    if (s.segments.front().kind != K::MoveTo) canvas_move_to(canvas, box.x, box.y);
    for (const auto& seg : s.segments) {
        switch (seg.kind) {
            case K::MoveTo: {
                const Point p = at(seg.x, seg.y);
                canvas_move_to(canvas, p.x, p.y);
                break;
            }
            case K::LineTo: {
                const Point p = at(seg.x, seg.y);
                canvas_line_to(canvas, p.x, p.y);
                break;
            }
            case K::CurveTo: {
                const Point c1 = at(seg.x1, seg.y1), c2 = at(seg.x2, seg.y2), e = at(seg.x, seg.y);
                canvas_curve_to(canvas, c1.x, c1.y, c2.x, c2.y, e.x, e.y);
                break;
            }
            case K::ClosePath: canvas_close_path(canvas); break;
        }
    }
    canvas_clip_path(canvas, s.fill_rule == css::FillRule::Evenodd);
}

}  // namespace

ReferenceBox clip_reference_box(css::GeometryBox geometry_box, const Rect& border_box, const ClipEdges& e,
                                const CornerRadii& box_radii) {
    const Rect& b = border_box;
    switch (geometry_box) {
        case css::GeometryBox::MarginBox:
            return ReferenceBox{Rect{pt_sub(b.x, e.margins.left), pt_sub(b.y, e.margins.top),
                                     clamp_zero(pt_add(pt_add(b.width, e.margins.left), e.margins.right)),
                                     clamp_zero(pt_add(pt_add(b.height, e.margins.top), e.margins.bottom))},
                                outer_corner_radii(box_radii, e.margins)};
        case css::GeometryBox::BorderBox: return ReferenceBox{b, box_radii};
        case css::GeometryBox::HalfBorderBox: {
            const EdgeInsets h{half(e.borders.top), half(e.borders.right), half(e.borders.bottom), half(e.borders.left)};
            return ReferenceBox{
                Rect{pt_add(b.x, h.left), pt_add(b.y, h.top),
                     clamp_zero(pt_sub(b.width, half(pt_add(e.borders.left, e.borders.right)))),
                     clamp_zero(pt_sub(b.height, half(pt_add(e.borders.top, e.borders.bottom))))},
                inner_corner_radii(box_radii, h)};
        }
        case css::GeometryBox::PaddingBox:
            return ReferenceBox{Rect{pt_add(b.x, e.borders.left), pt_add(b.y, e.borders.top),
                                     clamp_zero(pt_sub(pt_sub(b.width, e.borders.left), e.borders.right)),
                                     clamp_zero(pt_sub(pt_sub(b.height, e.borders.top), e.borders.bottom))},
                                inner_corner_radii(box_radii, e.borders)};
        case css::GeometryBox::ContentBox: break;
    }
    const EdgeInsets sums{pt_add(e.borders.top, e.paddings.top), pt_add(e.borders.right, e.paddings.right),
                          pt_add(e.borders.bottom, e.paddings.bottom), pt_add(e.borders.left, e.paddings.left)};
    const Pt layout_left = pt_add(e.layout_borders.left, e.layout_paddings.left);
    const Pt layout_right = pt_add(e.layout_borders.right, e.layout_paddings.right);
    return ReferenceBox{Rect{pt_add(b.x, sums.left), pt_add(b.y, sums.top),
                             clamp_zero(pt_sub(pt_sub(b.width, layout_left), layout_right)), e.content_height},
                        inner_corner_radii(box_radii, sums)};
}

Rect resolve_clip_rect(Pt font_size, Pt root_font_size, const std::array<CssLength, 4>& edges, const Rect& box) {
    auto resolve = [&](const CssLength& l, Pt base, Pt when_auto) {
        return l.is(CssLength::Kind::Auto) ? when_auto : css::resolve_length_to_pt(l, base, font_size, root_font_size);
    };
    const Pt top = resolve(edges[0], box.height, Pt{});
    const Pt left = resolve(edges[3], box.width, Pt{});
    const Pt right = resolve(edges[1], box.width, box.width);
    const Pt bottom = resolve(edges[2], box.height, box.height);
    return Rect{pt_add(box.x, left), pt_add(box.y, top), pt_sub(pt_max(right, left), left),
                pt_sub(pt_max(bottom, top), top)};
}

void clip_rounded_rect(Canvas& canvas, const Rect& rect, const std::optional<css::RoundRadii>& radii, Pt font_size,
                       Pt root_font_size) {
    if (!radii) {
        canvas_clip_rect(canvas, rect.x, rect.y, rect.width, rect.height);
        return;
    }
    const std::array<CssLength, 8> all{radii->horizontal[0], radii->horizontal[1], radii->horizontal[2],
                                       radii->horizontal[3], radii->vertical[0],   radii->vertical[1],
                                       radii->vertical[2],   radii->vertical[3]};
    append_rounded_rect_path(canvas, rect.x, rect.y, rect.width, rect.height,
                             resolve_radii(all, rect.width, rect.height, font_size, root_font_size), false);
    canvas_clip_path(canvas, false);
}

Pt resolve_clip_radius(const css::ShapeRadius& radius, Pt c, Pt start, Pt extent, Pt font_size, Pt root_font_size) {
    if (const auto* length = std::get_if<CssLength>(&radius.value))
        return css::resolve_length_to_pt(*length, extent, font_size, root_font_size);
    const Pt d1 = canvas::pt_abs(pt_sub(c, start));
    const Pt d2 = canvas::pt_abs(pt_sub(pt_add(start, extent), c));
    using K = css::ShapeRadius::Keyword;
    const auto keyword = std::get<K>(radius.value);
    return keyword == K::ClosestSide || keyword == K::ClosestCorner ? pt_min(d1, d2) : pt_max(d1, d2);
}

Pt clip_corner_distance(Pt cx, Pt cy, const Rect& box, bool farthest) {
    const Pt right = pt_add(box.x, box.width), bottom = pt_add(box.y, box.height);
    const Point corners[4] = {{box.x, box.y}, {right, box.y}, {box.x, bottom}, {right, bottom}};
    Pt best;
    for (int i = 0; i < 4; ++i) {
        const float dx = pt_to_f32(pt_sub(corners[i].x, cx)), dy = pt_to_f32(pt_sub(corners[i].y, cy));
        const Pt d = canvas::pt_from_f32(std::sqrt(dx * dx + dy * dy));
        if (i == 0 || (farthest ? d > best : d < best)) best = d;
    }
    return best;
}

bool build_clip_path(Canvas& canvas, const ClipBox& box, const ClipValues& values) {
    const auto [x, width] = snap_to_css_pixel(box.snap_x, pt_add(box.x, box.margins.left), box.border_box_width);
    auto [y, height] = snap_to_css_pixel(box.snap_y, pt_add(box.y, box.margins.top), box.border_box_height);
    const bool has_shape = values.clip_path.kind == css::ClipPathValue::Kind::Shape && values.clip_path.shape;
    if (values.clip_rect) {
        canvas_save_state(canvas);
        const Rect r = resolve_clip_rect(box.font_size, box.root_font_size, *values.clip_rect, Rect{x, y, width, height});
        clip_rounded_rect(canvas, r, std::nullopt, box.font_size, box.root_font_size);
        if (!has_shape) return true;
    } else {
        if (!has_shape) return false;
        canvas_save_state(canvas);
    }

    ClipEdges edges{box.margins, box.borders, box.paddings, box.borders, box.paddings, clamp_zero(box.content_height)};
    CornerRadii radii = resolve_radii(box.border_radii, width, height, box.font_size, box.root_font_size);
    if (box.whole_box && !box.decoration_break_clone) {
        // A slice of an unsplit box is clipped as part of the whole box.
        const WholeBoxGeometry& whole = *box.whole_box;
        height = whole.border_box_height;
        edges.borders = whole.borders;
        edges.paddings = whole.paddings;
        radii = resolve_radii(whole.border_radii, width, height, box.font_size, box.root_font_size);
        const Pt vertical = pt_add(pt_add(whole.borders.top, whole.paddings.top),
                                   pt_add(whole.borders.bottom, whole.paddings.bottom));
        edges.content_height = clamp_zero(pt_sub(height, vertical));
    }
    const ReferenceBox reference = clip_reference_box(values.clip_path.box, Rect{x, y, width, height}, edges, radii);
    const Lengths lengths{reference.rect, box.font_size, box.root_font_size};
    const BasicShape& shape = *values.clip_path.shape;
    std::visit(
        [&](const auto& s) {
            using T = std::decay_t<decltype(s)>;
            if constexpr (std::is_same_v<T, BasicShape::Inset>) clip_inset(canvas, s, lengths);
            else if constexpr (std::is_same_v<T, BasicShape::Circle>) clip_circle(canvas, s, lengths);
            else if constexpr (std::is_same_v<T, BasicShape::Ellipse>) clip_ellipse(canvas, s, lengths);
            else if constexpr (std::is_same_v<T, BasicShape::Xywh>) clip_xywh(canvas, s, lengths);
            else if constexpr (std::is_same_v<T, BasicShape::Rect>)
                clip_rounded_rect(canvas,
                                  resolve_clip_rect(box.font_size, box.root_font_size, {s.top, s.right, s.bottom, s.left},
                                                    reference.rect),
                                  s.round, box.font_size, box.root_font_size);
            else if constexpr (std::is_same_v<T, BasicShape::Polygon>) clip_polygon(canvas, s, lengths);
            else if constexpr (std::is_same_v<T, BasicShape::Path>) clip_path_segments(canvas, s, reference.rect);
            else if constexpr (std::is_same_v<T, BasicShape::Shape>)
                clip_to_shape(canvas, s, ShapeLengths{reference.rect, box.font_size, box.root_font_size});
            else if constexpr (std::is_same_v<T, BasicShape::BoxOnly>)
                clip_rounded_box(canvas, reference.rect.x, reference.rect.y, reference.rect.width,
                                 reference.rect.height, reference.radii);
            // url() references clip nothing here.
        },
        shape.value);
    return true;
}

}  // namespace qm::paint
