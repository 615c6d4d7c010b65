#include "paint/clip_shape_commands.h"

#include <cmath>

#include "css/path_data.h"
#include "css/value_length.h"

namespace qm::paint {

using canvas::pt_add;
using canvas::pt_from_f32;
using canvas::pt_mul_f32;
using canvas::pt_sub;
using canvas::pt_to_f32;

namespace {

// The f32 nearest 2/3: a quadratic's control point raised to a cubic's.
constexpr float kRaise = 0.6666667f;

Pt resolve_x(const ShapeLengths& l, const css::CssLength& v) {
    return css::resolve_length_to_pt(v, l.box.width, l.font_size, l.root_font_size);
}
Pt resolve_y(const ShapeLengths& l, const css::CssLength& v) {
    return css::resolve_length_to_pt(v, l.box.height, l.font_size, l.root_font_size);
}

// One walk over the commands, in reference-box coordinates.
class ShapeWalk {
public:
    ShapeWalk(Canvas& canvas, const ShapeLengths& lengths) : canvas_(canvas), l_(lengths) {}

    void start(Point p) {
        current_ = subpath_start_ = p;
        move_to(p);
    }

    void run(const css::ShapeCommand& command) {
        using C = css::ShapeCommand;
        std::visit(
            [&](const auto& c) {
                using T = std::decay_t<decltype(c)>;
                if constexpr (std::is_same_v<T, C::Move>) {
                    current_ = subpath_start_ = target(c.x, c.y, c.by);
                    move_to(current_);
                } else if constexpr (std::is_same_v<T, C::Line>) {
                    current_ = target(c.x, c.y, c.by);
                    line_to(current_);
                } else if constexpr (std::is_same_v<T, C::HLine>) {
                    const Pt x = resolve_x(l_, c.x);
                    current_.x = c.by ? pt_add(current_.x, x) : x;
                    line_to(current_);
                } else if constexpr (std::is_same_v<T, C::VLine>) {
                    const Pt y = resolve_y(l_, c.y);
                    current_.y = c.by ? pt_add(current_.y, y) : y;
                    line_to(current_);
                } else if constexpr (std::is_same_v<T, C::Curve>) {
                    curve(c);
                    return;
                } else if constexpr (std::is_same_v<T, C::Smooth>) {
                    smooth(c);
                    return;
                } else if constexpr (std::is_same_v<T, C::Arc>) {
                    arc(c);
                } else {
                    canvas_close_path(canvas_);
                    current_ = subpath_start_;
                }
                previous_curve_ = false;
            },
            command.value);
    }

private:
    Point page(Point p) const { return Point{pt_add(l_.box.x, p.x), pt_add(l_.box.y, p.y)}; }
    void move_to(Point p) {
        const Point q = page(p);
        canvas_move_to(canvas_, q.x, q.y);
    }
    void line_to(Point p) {
        const Point q = page(p);
        canvas_line_to(canvas_, q.x, q.y);
    }
    void curve_to(Point c1, Point c2, Point end) {
        const Point a = page(c1), b = page(c2), e = page(end);
        canvas_curve_to(canvas_, a.x, a.y, b.x, b.y, e.x, e.y);
    }

    Point target(const css::CssLength& x, const css::CssLength& y, bool by) const {
        const Pt dx = resolve_x(l_, x), dy = resolve_y(l_, y);
        return by ? Point{pt_add(current_.x, dx), pt_add(current_.y, dy)} : Point{dx, dy};
    }

    // The cubic of the quadratic (start, control, end).
    void raised_curve(Point start, Point control, Point end) {
        auto raise = [](Pt from, Pt q) { return pt_add(from, pt_mul_f32(pt_sub(q, from), kRaise)); };
        curve_to(Point{raise(start.x, control.x), raise(start.y, control.y)},
                 Point{raise(end.x, control.x), raise(end.y, control.y)}, end);
    }

    void finish_curve(Point end, Point last_control) {
        last_control_ = last_control;
        previous_curve_ = true;
        current_ = end;
    }

    void curve(const css::ShapeCommand::Curve& c) {
        const Point start = current_;
        const Point end = target(c.x, c.y, c.by);
        const Point c1 = resolve_clip_shape_lengths(l_, c.control1, start, end);
        if (c.control2) {
            const Point c2 = resolve_clip_shape_lengths(l_, *c.control2, start, end);
            curve_to(c1, c2, end);
            finish_curve(end, c2);
            return;
        }
        raised_curve(start, c1, end);
        finish_curve(end, c1);
    }

    void smooth(const css::ShapeCommand::Smooth& c) {
        const Point start = current_;
        const Point end = target(c.x, c.y, c.by);
        const Point reflected =
            previous_curve_ ? Point{pt_add(start.x, pt_sub(start.x, last_control_.x)),
                                    pt_add(start.y, pt_sub(start.y, last_control_.y))}
                            : start;
        if (c.control) {
            const Point c2 = resolve_clip_shape_lengths(l_, *c.control, start, end);
            curve_to(reflected, c2, end);
            finish_curve(end, c2);
            return;
        }
        raised_curve(start, reflected, end);
        finish_curve(end, reflected);
    }

    void arc(const css::ShapeCommand::Arc& c) {
        const Point end = target(c.x, c.y, c.by);
        const Pt rx = resolve_x(l_, c.radius_x), ry = resolve_y(l_, c.radius_y);
        const auto pieces = css::svg_arc_to_curves(css::ArcParams{
            pt_to_f32(current_.x), pt_to_f32(current_.y), std::fabs(pt_to_f32(rx)), std::fabs(pt_to_f32(ry)),
            c.rotation, c.large, c.cw, pt_to_f32(end.x), pt_to_f32(end.y)});
        for (const auto& s : pieces) {
            using K = css::PathSeg::Kind;
            switch (s.kind) {
                case K::MoveTo: break;
                case K::LineTo: line_to(Point{pt_from_f32(s.x), pt_from_f32(s.y)}); break;
                case K::CurveTo:
                    curve_to(Point{pt_from_f32(s.x1), pt_from_f32(s.y1)}, Point{pt_from_f32(s.x2), pt_from_f32(s.y2)},
                             Point{pt_from_f32(s.x), pt_from_f32(s.y)});
                    break;
                case K::Close: canvas_close_path(canvas_); break;
            }
        }
        // The exact end, not the single-precision end of the last piece.
        current_ = end;
    }

    Canvas& canvas_;
    const ShapeLengths& l_;
    Point current_, subpath_start_, last_control_;
    bool previous_curve_ = false;
};

}  // namespace

Point resolve_clip_shape_lengths(const ShapeLengths& lengths, const css::ControlPoint& control, Point start,
                                 Point end) {
    const Pt vx = resolve_x(lengths, control.x);
    const Pt vy = resolve_y(lengths, control.y);
    switch (control.anchor) {
        case css::ControlPointAnchor::Start: return Point{pt_add(start.x, vx), pt_add(start.y, vy)};
        case css::ControlPointAnchor::End: return Point{pt_add(end.x, vx), pt_add(end.y, vy)};
        case css::ControlPointAnchor::Origin: break;
    }
    return Point{vx, vy};
}

void clip_to_shape(Canvas& canvas, const css::BasicShape::Shape& shape, const ShapeLengths& lengths) {
    if (shape.commands.empty()) return;
    ShapeWalk walk(canvas, lengths);
    walk.start(Point{resolve_x(lengths, shape.start_x), resolve_y(lengths, shape.start_y)});
    for (const auto& command : shape.commands) walk.run(command);
    canvas_clip_path(canvas, shape.fill_rule == css::FillRule::Evenodd);
}

}  // namespace qm::paint
