#include "paint/css_image.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "base/angles.h"
#include "base/numeric.h"
#include "paint/gradient_stops.h"

namespace qm::paint {

using canvas::pt_from_f32;
using canvas::pt_to_f32;
using canvas::Shading;
using canvas::ShadingStop;

namespace {

constexpr float kSame = 0.000001f;
constexpr float kBandNudge = 0.00001f;
constexpr float kMinRadius = 0.0001f;
constexpr float kOpaqueStopAlpha = 0.999999f;

bool is_repeating(const css::GradientRepeat& r) { return !std::holds_alternative<css::GradientRepeat::None>(r.value); }

// Opaque stops whose colour changes only where two offsets coincide.
bool hard_edged(const std::vector<ShadingStop>& stops) {
    if (stops.size() < 2) return false;
    for (const auto& s : stops)
        if (!(std::fabs(s.alpha - 1.0f) <= kSame)) return false;
    for (std::size_t i = 0; i + 1 < stops.size(); ++i) {
        if (stops[i + 1].offset - stops[i].offset <= kSame) continue;
        if (!(stops[i].color == stops[i + 1].color)) return false;
    }
    return true;
}

float centre_on(const css::GradientCenter& c, float origin, float extent) {
    switch (c.kind) {
        case css::GradientCenter::Kind::Percent: return origin + c.percent * extent;
        case css::GradientCenter::Kind::Length: return origin + pt_to_f32(c.length);
        case css::GradientCenter::Kind::EndLength: return origin + extent - pt_to_f32(c.length);
    }
    return origin;
}

void paint_linear(Canvas& canvas, Pt x, Pt y, Pt width, Pt height, const css::CssImage::LinearGradient& g) {
    const float w = pt_to_f32(width), h = pt_to_f32(height), xf = pt_to_f32(x), yf = pt_to_f32(y);
    const float theta = g.angle_deg * kDegToRad;
    const float s = std::sin(theta), c = std::cos(theta);
    const float length = std::fabs(w * s) + std::fabs(h * c);
    const float half = length * 0.5f;
    const float cx = xf + w * 0.5f, cy = yf + h * 0.5f;
    const float x0 = cx - half * s, y0 = cy - half * -c;
    const float x1 = cx + half * s, y1 = cy + half * -c;
    std::vector<ShadingStop> stops =
        expand_repeating_gradient_stops(normalize_gradient_stops(g.stops, g.stop_positions, length), length, g.repeat);
    canvas_save_state(canvas);
    canvas_clip_rect(canvas, x, y, width, height);
    if (is_repeating(g.repeat) && hard_edged(stops)) {
        const float across = std::hypot(w, h) + length;
        const float ex = across * c, ey = across * s;
        for (std::size_t i = 0; i + 1 < stops.size(); ++i) {
            const float a = stops[i].offset > 0.0f ? stops[i].offset + kBandNudge : 0.0f;
            const float b = stops[i + 1].offset < 1.0f ? stops[i + 1].offset + kBandNudge : 1.0f;
            if (b - a <= kSame) continue;
            canvas_set_fill_color(canvas, stops[i].color);
            const float ax = x0 + (a * length) * s, ay = y0 + (a * length) * -c;
            const float bx = x0 + (b * length) * s, by = y0 + (b * length) * -c;
            canvas_move_to(canvas, pt_from_f32(ax - ex), pt_from_f32(ay - ey));
            canvas_line_to(canvas, pt_from_f32(ax + ex), pt_from_f32(ay + ey));
            canvas_line_to(canvas, pt_from_f32(bx + ex), pt_from_f32(by + ey));
            canvas_line_to(canvas, pt_from_f32(bx - ex), pt_from_f32(by - ey));
            canvas_close_path(canvas);
            canvas_fill(canvas);
        }
    } else {
        record_shading(canvas, Shading{Shading::Axial{x0, y0, x1, y1, std::move(stops)}});
    }
    canvas_restore_state(canvas);
}

void paint_radial(Canvas& canvas, Pt x, Pt y, Pt width, Pt height, const css::CssImage::RadialGradient& g) {
    const float w = pt_to_f32(width), h = pt_to_f32(height);
    if (!(w > 0.0f) || !(h > 0.0f)) return;
    const float xf = pt_to_f32(x), yf = pt_to_f32(y);
    const float cx = centre_on(g.center_x, xf, w), cy = centre_on(g.center_y, yf, h);
    const float dl = std::fabs(cx - xf), dr = std::fabs(xf + w - cx);
    const float dt = std::fabs(cy - yf), db = std::fabs(yf + h - cy);
    const float corners[4] = {std::sqrt(dl * dl + dt * dt), std::sqrt(dr * dr + dt * dt), std::sqrt(dl * dl + db * db),
                              std::sqrt(dr * dr + db * db)};
    using Kind = css::RadialSize::Kind;
    float rx = 0.0f, ry = 0.0f;
    const bool circle = g.shape == css::RadialShape::Circle;
    auto least = [](std::initializer_list<float> v) { return std::min(v); };
    auto greatest = [](std::initializer_list<float> v) { return std::max(v); };
    switch (g.size.kind) {
        case Kind::ClosestSide:
            rx = circle ? least({dl, dr, dt, db}) : std::min(dl, dr);
            ry = circle ? rx : std::min(dt, db);
            break;
        case Kind::FarthestSide:
            rx = circle ? greatest({dl, dr, dt, db}) : std::max(dl, dr);
            ry = circle ? rx : std::max(dt, db);
            break;
        case Kind::ClosestCorner:
        case Kind::FarthestCorner: {
            const bool farthest = g.size.kind == Kind::FarthestCorner;
            if (circle) {
                rx = ry = farthest ? greatest({corners[0], corners[1], corners[2], corners[3]})
                                   : least({corners[0], corners[1], corners[2], corners[3]});
                break;
            }
            const float sx = std::max(farthest ? std::max(dl, dr) : std::min(dl, dr), kMinRadius);
            const float sy = std::max(farthest ? std::max(dt, db) : std::min(dt, db), kMinRadius);
            const float k1 = std::sqrt((dl / sx) * (dl / sx) + (dt / sy) * (dt / sy));
            const float k2 = std::sqrt((dr / sx) * (dr / sx) + (dt / sy) * (dt / sy));
            const float k3 = std::sqrt((dl / sx) * (dl / sx) + (db / sy) * (db / sy));
            const float k4 = std::sqrt((dr / sx) * (dr / sx) + (db / sy) * (db / sy));
            const float k = farthest ? greatest({k1, k2, k3, k4}) : least({k1, k2, k3, k4});
            rx = k * sx;
            ry = k * sy;
            break;
        }
        case Kind::Explicit:
            rx = pt_to_f32(g.size.first);
            ry = circle || !g.size.second ? rx : pt_to_f32(*g.size.second);
            break;
    }
    if (circle) rx = ry = std::max(rx, kMinRadius);
    else if (g.size.kind != Kind::ClosestCorner && g.size.kind != Kind::FarthestCorner)
        rx = std::max(rx, kMinRadius), ry = std::max(ry, kMinRadius);

    float ray = ry;
    std::optional<css::StopPositions> positions = g.stop_positions;
    if (!is_repeating(g.repeat)) {
        if (positions)
            for (const auto& p : *positions) {
                if (!p) continue;
                const float at = pt_to_f32(p->length) + p->fraction * ry;
                if (std::isfinite(at)) ray = nan_max(ray, at);
            }
        ray = nan_max(ray, kMinRadius);
        // Percentages keep referring to the ray to the ending shape, not to the longer ray.
        if (positions && std::fabs(ray - ry) > kSame)
            for (auto& p : *positions)
                if (p) p->fraction = p->fraction * ry / ray;
    }
    std::vector<ShadingStop> stops =
        expand_repeating_gradient_stops(normalize_gradient_stops(g.stops, positions, ray), ray, g.repeat);
    const bool hard = is_repeating(g.repeat) && hard_edged(stops);
    canvas_save_state(canvas);
    canvas_clip_rect(canvas, x, y, width, height);
    const float sx = (rx * (ray / std::max(ry, kMinRadius))) / ray;
    if (std::fabs(sx - 1.0f) > kSame) canvas_concat_matrix(canvas, sx, 0, 0, 1, pt_from_f32((1.0f - sx) * cx), Pt{});
    record_shading(canvas, Shading{Shading::Radial{cx, cy, 0.0f, cx, cy, ray, std::move(stops), hard}});
    canvas_restore_state(canvas);
}

void paint_conic(Canvas& canvas, Pt x, Pt y, Pt width, Pt height, const css::CssImage::ConicGradient& g) {
    const float w = pt_to_f32(width), h = pt_to_f32(height);
    if (!(w > 0.0f) || !(h > 0.0f)) return;
    const float xf = pt_to_f32(x), yf = pt_to_f32(y);
    const float cx = centre_on(g.center_x, xf, w), cy = centre_on(g.center_y, yf, h);
    std::vector<ShadingStop> stops = expand_repeating_gradient_stops(g.stops, 1.0f, g.repeat);
    const bool hard = hard_edged(stops);
    canvas_save_state(canvas);
    canvas_clip_rect(canvas, x, y, width, height);
    float farthest = 0.0f;
    for (float px : {xf, xf + w})
        for (float py : {yf, yf + h}) farthest = nan_max(farthest, (px - cx) * (px - cx) + (py - cy) * (py - cy));
    const float radius = nan_max(std::sqrt(farthest), 1.0f) + 1.0f;
    record_shading(canvas, Shading{Shading::Conic{cx, cy, radius, g.start_angle_deg, std::move(stops), hard}});
    canvas_restore_state(canvas);
}

}  // namespace

void record_shading(Canvas& canvas, Shading shading) {
    if (canvas.folding()) {
        const auto& m = canvas.matrix();
        canvas_push_command(canvas, canvas::ConcatMatrix{static_cast<float>(m[0][0]), static_cast<float>(m[1][0]),
                                                         static_cast<float>(m[0][1]), static_cast<float>(m[1][1]),
                                                         pt_from_f32(static_cast<float>(m[0][3])),
                                                         pt_from_f32(static_cast<float>(m[1][3]))});
    }
    canvas_shading_fill(canvas, std::move(shading));
}

void paint_css_image(Canvas& canvas, Pt x, Pt y, Pt width, Pt height, const css::CssImage& image) {
    using I = css::CssImage;
    if (const auto* url = std::get_if<I::Image>(&image.value)) {
        canvas_draw_image(canvas, x, y, width, height, url->source, true);
    } else if (const auto* linear = std::get_if<I::LinearGradient>(&image.value)) {
        if (linear->stops.size() >= 2) paint_linear(canvas, x, y, width, height, *linear);
    } else if (const auto* radial = std::get_if<I::RadialGradient>(&image.value)) {
        if (radial->stops.size() >= 2) paint_radial(canvas, x, y, width, height, *radial);
    } else if (const auto* conic = std::get_if<I::ConicGradient>(&image.value)) {
        if (conic->stops.size() >= 2) paint_conic(canvas, x, y, width, height, *conic);
    }
}

std::optional<Color> solid_gradient_color(const css::CssImage& image) {
    const std::vector<ShadingStop>* stops = nullptr;
    std::visit(
        [&](const auto& v) {
            if constexpr (requires { v.stops; }) stops = &v.stops;
        },
        image.value);
    if (stops == nullptr || stops->empty()) return std::nullopt;
    const ShadingStop& first = stops->front();
    for (const auto& s : *stops)
        if (!(s.alpha >= kOpaqueStopAlpha) || !(s.color == first.color)) return std::nullopt;
    return first.color;
}

}  // namespace qm::paint
