#include "svg/path_nodes.h"

#include <algorithm>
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

std::optional<Shading> gradient_shading(const SvgGradient& gradient, const SvgBox& box, const Matrix& current) {
    const Matrix m = gradient.transform ? current * *gradient.transform : current;
    if (gradient.kind == SvgGradient::Kind::Linear) {
        const auto p0 = apply(m, resolve_x(gradient.x1, gradient.user_space, box), resolve_y(gradient.y1, gradient.user_space, box));
        const auto p1 = apply(m, resolve_x(gradient.x2, gradient.user_space, box), resolve_y(gradient.y2, gradient.user_space, box));
        return Shading{Shading::Axial{snap_f32_to_milli_points(p0.x), snap_f32_to_milli_points(p0.y),
                                      snap_f32_to_milli_points(p1.x), snap_f32_to_milli_points(p1.y), gradient.stops}};
    }
    const auto centre =
        apply(m, resolve_x(gradient.cx, gradient.user_space, box), resolve_y(gradient.cy, gradient.user_space, box));
    float r = gradient.user_space && !gradient.r.fraction ? gradient.r.value
                                                           : std::min(box.width(), box.height()) * gradient.r.value;
    r = std::max(r * length_scale(m), 0.0f);
    const float cx = snap_f32_to_milli_points(centre.x);
    const float cy = snap_f32_to_milli_points(centre.y);
    return Shading{Shading::Radial{cx, cy, 0.0f, cx, cy, snap_f32_to_milli_points(r), gradient.stops, false}};
}

}  // namespace

void build_svg_path_node(SvgCompileContext& ctx, std::vector<SvgNode>& out, const std::vector<css::PathSeg>& outline,
                         const SvgStyle& style, const Matrix& current, std::optional<SvgClip> clip) {
    const bool stroke_painted = style.stroke.color && style.stroke_width > 0;
    if (!style.fill.color && !style.fill.gradient_id && !stroke_painted) return;
    if (!ctx.spend(outline.size())) return;

    CompiledPath path;
    path.segs = map_path_segs(outline, current);
    for (css::PathSeg& seg : path.segs)
        for (float* v : {&seg.x1, &seg.y1, &seg.x2, &seg.y2, &seg.x, &seg.y}) *v = snap_f32_to_milli_points(*v);
    path.style = style;
    path.style.fill_shading.reset();
    path.style.fill_opacity = painted_fill_opacity(style);
    path.style.stroke_opacity = painted_stroke_opacity(style);
    if (stroke_painted) {
        const float s = length_scale(current);
        path.style.stroke_width *= s;
        for (float& dash : path.style.dash_pattern) dash *= s;
        path.style.dash_offset *= s;
    }
    if (!path.style.fill.color && path.style.fill.gradient_id && !ctx.gradients.empty()) {
        const auto box = outline_box(outline);
        const auto gradient = ctx.gradients.find(*path.style.fill.gradient_id);
        if (box && gradient != ctx.gradients.end() && box->width() > 0 && box->height() > 0 &&
            !gradient->second.stops.empty())
            path.style.fill_shading = gradient_shading(gradient->second, *box, current);
    }
    path.clip = std::move(clip);
    out.push_back(SvgNode{std::move(path)});
}

}  // namespace qm::svg
