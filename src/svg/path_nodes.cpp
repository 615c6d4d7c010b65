#include "svg/path_nodes.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "svg/shapes.h"
#include "svg/values.h"

namespace qm::svg {

namespace {

float resolve_x(const GradientCoord& coord, bool user_space, const SvgBox& box) {
    return user_space && !coord.fraction ? coord.value : box.min_x + coord.value * box.width();
}

float resolve_y(const GradientCoord& coord, bool user_space, const SvgBox& box) {
    return user_space && !coord.fraction ? coord.value : box.min_y + coord.value * box.height();
}

// Periods a reflected or repeated gradient is unrolled into at most; past them it pads.
constexpr float kMaxSpreadPeriods = 64;

// The stops of the periods first .. first + count - 1 laid one after another over 0..1, odd
// periods mirrored when the gradient reflects.
std::vector<canvas::ShadingStop> spread_stops(const std::vector<canvas::ShadingStop>& stops, float first, float count,
                                              bool reflect) {
    // One period reaches from 0 to 1, its end colours held out to its edges.
    std::vector<canvas::ShadingStop> one = stops;
    if (one.front().offset > 0) one.insert(one.begin(), canvas::ShadingStop{0.0f, one.front().color, one.front().alpha});
    if (one.back().offset < 1) one.push_back(canvas::ShadingStop{1.0f, one.back().color, one.back().alpha});
    std::vector<canvas::ShadingStop> out;
    out.reserve(one.size() * static_cast<std::size_t>(count));
    for (float period = 0; period < count; ++period) {
        const bool mirrored = reflect && std::fmod(std::fabs(first + period), 2.0f) == 1.0f;
        for (std::size_t i = 0; i < one.size(); ++i) {
            canvas::ShadingStop stop = mirrored ? one[one.size() - 1 - i] : one[i];
            if (mirrored) stop.offset = 1.0f - stop.offset;
            stop.offset = (period + stop.offset) / count;
            out.push_back(stop);
        }
    }
    return out;
}

// Whether a dash list cuts a line into dashes: one with a negative or infinite entry, or that
// adds up to nothing, leaves the line whole.
bool dashes_a_line(const std::vector<float>& dashes) {
    float total = 0;
    for (float dash : dashes) {
        if (!(dash >= 0) || !std::isfinite(dash)) return false;
        total += dash;
    }
    return total > 0;
}

// The corners of the painted box in the drawing's space.
std::array<MappedPoint, 4> drawn_corners(const SvgBox& box, const Matrix& current) {
    return {apply(current, box.min_x, box.min_y), apply(current, box.max_x, box.min_y),
            apply(current, box.min_x, box.max_y), apply(current, box.max_x, box.max_y)};
}

// `box` is the outline's, which bounding-box units measure; `painted` the box of what the paint
// may cover, out to which a spread gradient is unrolled.
std::optional<Shading> gradient_shading(const SvgGradient& gradient, const SvgBox& box, const SvgBox& painted,
                                        const Matrix& current) {
    const Matrix m = gradient.transform ? current * *gradient.transform : current;
    // A point of the gradient in the drawing's space; in bounding-box units the gradient's
    // transform works in the box's own space, where the box is the unit square.
    const auto point = [&](const GradientCoord& x, const GradientCoord& y) {
        if (gradient.user_space) return apply(m, resolve_x(x, true, box), resolve_y(y, true, box));
        const MappedPoint unit = gradient.transform ? apply(*gradient.transform, x.value, y.value) : MappedPoint{x.value, y.value};
        return apply(current, box.min_x + unit.x * box.width(), box.min_y + unit.y * box.height());
    };
    const bool spreads = gradient.spread != SvgGradient::Spread::Pad && gradient.stops.size() > 1;
    const bool reflect = gradient.spread == SvgGradient::Spread::Reflect;
    std::vector<canvas::ShadingStop> stops = gradient.stops;
    if (gradient.kind == SvgGradient::Kind::Linear) {
        auto p0 = point(gradient.x1, gradient.y1);
        auto p1 = point(gradient.x2, gradient.y2);
        const float dx = p1.x - p0.x, dy = p1.y - p0.y;
        const float length2 = dx * dx + dy * dy;
        if (spreads && length2 > 1e-6f) {
            // The periods that the box reaches along the axis.
            float low = std::numeric_limits<float>::infinity(), high = -low;
            for (const MappedPoint& corner : drawn_corners(painted, current)) {
                const float t = ((corner.x - p0.x) * dx + (corner.y - p0.y) * dy) / length2;
                low = std::min(low, t);
                high = std::max(high, t);
            }
            const float first = std::floor(low), count = std::ceil(high) - first;
            if (std::isfinite(first) && count >= 1 && count <= kMaxSpreadPeriods) {
                stops = spread_stops(gradient.stops, first, count, reflect);
                const MappedPoint start = p0;
                p0 = {start.x + first * dx, start.y + first * dy};
                p1 = {start.x + (first + count) * dx, start.y + (first + count) * dy};
            }
        }
        return Shading{Shading::Axial{snap_f32_to_milli_points(p0.x), snap_f32_to_milli_points(p0.y),
                                      snap_f32_to_milli_points(p1.x), snap_f32_to_milli_points(p1.y), std::move(stops)}};
    }
    MappedPoint centre = point(gradient.cx, gradient.cy);
    float r = gradient.user_space && !gradient.r.fraction ? gradient.r.value
                                                           : std::min(box.width(), box.height()) * gradient.r.value;
    r = std::max(r * length_scale(m), 0.0f);
    // The focus, where offset 0 lies, is kept just inside the end circle; one that cannot be
    // placed is the centre.
    MappedPoint focus = point(gradient.fx.value_or(gradient.cx), gradient.fy.value_or(gradient.cy));
    const float focus_distance = std::hypot(focus.x - centre.x, focus.y - centre.y);
    constexpr float kFocusReach = 0.99f;
    if (!std::isfinite(focus_distance)) {
        focus = centre;
    } else if (focus_distance > kFocusReach * r) {
        const float pull = kFocusReach * r / focus_distance;
        focus = {centre.x + (focus.x - centre.x) * pull, centre.y + (focus.y - centre.y) * pull};
    }
    if (spreads && r > 1e-3f) {
        // The rings out to the farthest corner of the box; ring k is the end circle moved k
        // times as far from the focus and k times as wide, so it reaches k (r - offset) from it.
        float farthest = 0;
        for (const MappedPoint& corner : drawn_corners(painted, current))
            farthest = std::max(farthest, std::hypot(corner.x - focus.x, corner.y - focus.y));
        const float offset = std::hypot(focus.x - centre.x, focus.y - centre.y);
        const float count = std::ceil(farthest / (r - offset));
        if (count > 1 && count <= kMaxSpreadPeriods) {
            stops = spread_stops(gradient.stops, 0, count, reflect);
            r *= count;
            centre = {focus.x + (centre.x - focus.x) * count, focus.y + (centre.y - focus.y) * count};
        }
    }
    return Shading{Shading::Radial{snap_f32_to_milli_points(focus.x), snap_f32_to_milli_points(focus.y), 0.0f,
                                   snap_f32_to_milli_points(centre.x), snap_f32_to_milli_points(centre.y),
                                   snap_f32_to_milli_points(r), std::move(stops), false}};
}

// The shading of a paint that names a gradient, for what lies within `reach` of the outline;
// none when it names none, or when the gradient is in bounding-box units and the outline's box
// has no width or no height, where SVG leaves the paint out.
std::optional<Shading> paint_shading(const SvgCompileContext& ctx, const Paint& paint,
                                     const std::vector<css::PathSeg>& outline, float reach, const Matrix& current) {
    if (paint.color || !paint.gradient_id || ctx.gradients.empty()) return std::nullopt;
    const auto gradient = ctx.gradients.find(*paint.gradient_id);
    if (gradient == ctx.gradients.end() || gradient->second.stops.empty()) return std::nullopt;
    const auto box = outline_box(outline);
    if (!box || (!gradient->second.user_space && !(box->width() > 0 && box->height() > 0))) return std::nullopt;
    return gradient_shading(gradient->second, *box, grow(*box, reach), current);
}

// Whether every point of the outline, curve control points included, lies on one straight line.
// Such an outline encloses nothing to fill, yet a PDF fill of it still paints the pixels it touches.
bool encloses_nothing(const std::vector<css::PathSeg>& outline) {
    std::optional<MappedPoint> origin, direction;
    const auto on_the_line = [&](float x, float y) {
        if (!origin) {
            origin = MappedPoint{x, y};
            return true;
        }
        const MappedPoint d{x - origin->x, y - origin->y};
        if (!direction) {
            if (d.x != 0 || d.y != 0) direction = d;
            return true;
        }
        const float cross = direction->x * d.y - direction->y * d.x;
        return std::fabs(cross) <= 1e-6f * std::hypot(direction->x, direction->y) * std::hypot(d.x, d.y);
    };
    for (const css::PathSeg& seg : outline) {
        if (seg.kind == css::PathSeg::Kind::Close) continue;
        if (seg.kind == css::PathSeg::Kind::CurveTo && !(on_the_line(seg.x1, seg.y1) && on_the_line(seg.x2, seg.y2)))
            return false;
        if (!on_the_line(seg.x, seg.y)) return false;
    }
    return true;
}

}  // namespace

void build_svg_path_node(SvgCompileContext& ctx, std::vector<SvgNode>& out, const std::vector<css::PathSeg>& outline,
                         const SvgStyle& style, const Matrix& current) {
    const bool stroke_painted = (style.stroke.color || style.stroke.gradient_id) && style.stroke_width > 0;
    const bool fill_painted = (style.fill.color || style.fill.gradient_id) && !encloses_nothing(outline);
    if (!fill_painted && !stroke_painted) return;
    if (!ctx.spend(outline.size())) return;

    CompiledPath path;
    path.segs = map_path_segs(outline, current);
    for (css::PathSeg& seg : path.segs)
        for (float* v : {&seg.x1, &seg.y1, &seg.x2, &seg.y2, &seg.x, &seg.y}) *v = snap_f32_to_milli_points(*v);
    path.style = style;
    if (!fill_painted) path.style.fill = Paint{};
    path.style.fill_opacity = painted_fill_opacity(style);
    path.style.stroke_opacity = painted_stroke_opacity(style);
    if (stroke_painted) {
        const float s = length_scale(current);
        path.style.stroke_width *= s;
        for (float& dash : path.style.dash_pattern) dash *= s;
        path.style.dash_offset *= s;
        if (!dashes_a_line(path.style.dash_pattern)) path.style.dash_pattern.clear();
        if (!std::isfinite(path.style.dash_offset)) path.style.dash_offset = 0;
    }
    if (fill_painted) path.style.fill_shading = paint_shading(ctx, style.fill, outline, 0, current);
    if (stroke_painted)
        path.style.stroke_shading =
            paint_shading(ctx, style.stroke, outline, stroke_reach(style.stroke_width, style.miter_limit), current);
    out.push_back(SvgNode{std::move(path)});
}

}  // namespace qm::svg
