#include "raster/stroke.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "base/numeric.h"

namespace qm::raster {

namespace {

using P = std::array<float, 2>;

constexpr double kMaxDashPieces = 1000000;

float length(P a, P b) { return std::hypot(b[0] - a[0], b[1] - a[1]); }

// Polygons of the stroke outline, each turned counter-clockwise so that overlaps add up.
struct Outline {
    std::vector<Polyline> polygons;
    int circle_points = 16;

    void add(std::vector<P> points) {
        if (points.size() < 3) return;
        double area = 0;
        for (std::size_t i = 0; i < points.size(); ++i) {
            const P& a = points[i];
            const P& b = points[(i + 1) % points.size()];
            area += static_cast<double>(a[0]) * b[1] - static_cast<double>(b[0]) * a[1];
        }
        if (area < 0) std::reverse(points.begin(), points.end());
        polygons.push_back(Polyline{std::move(points), true});
    }
    void circle(P c, float r) {
        std::vector<P> points(static_cast<std::size_t>(circle_points));
        for (int i = 0; i < circle_points; ++i) {
            const double a = 2 * std::numbers::pi * i / circle_points;
            points[static_cast<std::size_t>(i)] = {c[0] + r * static_cast<float>(std::cos(a)),
                                                   c[1] + r * static_cast<float>(std::sin(a))};
        }
        add(std::move(points));
    }
};

P normal(P a, P b, float hw) {
    const float len = length(a, b);
    return {-(b[1] - a[1]) / len * hw, (b[0] - a[0]) / len * hw};
}

void add_join(Outline& out, P p, P n1, P n2, bool left_turn, const StrokeStyle& style, float hw) {
    if (style.join == 1) {
        out.circle(p, hw);
        return;
    }
    // The outer side is opposite the turn.
    const P o1 = left_turn ? P{-n1[0], -n1[1]} : n1;
    const P o2 = left_turn ? P{-n2[0], -n2[1]} : n2;
    const P a{p[0] + o1[0], p[1] + o1[1]}, b{p[0] + o2[0], p[1] + o2[1]};
    if (style.join == 0) {
        const float denom = hw * hw + o1[0] * o2[0] + o1[1] * o2[1];
        if (denom > 1e-12f * hw * hw) {
            const float k = hw * hw / denom;
            const P tip{p[0] + k * (o1[0] + o2[0]), p[1] + k * (o1[1] + o2[1])};
            if (length(p, tip) <= style.miter_limit * hw) {
                out.add({p, a, tip, b});
                return;
            }
        }
    }
    out.add({p, a, b});
}

void add_cap(Outline& out, P end, P direction_out, P n, const StrokeStyle& style, float hw) {
    if (style.cap == 1) {
        out.circle(end, hw);
    } else if (style.cap == 2) {
        const P e{end[0] + direction_out[0] * hw, end[1] + direction_out[1] * hw};
        out.add({{end[0] + n[0], end[1] + n[1]}, {e[0] + n[0], e[1] + n[1]}, {e[0] - n[0], e[1] - n[1]},
                 {end[0] - n[0], end[1] - n[1]}});
    }
}

void stroke_polyline(Outline& out, const Polyline& line, const StrokeStyle& style, float hw) {
    const auto& pts = line.points;
    const std::size_t n = pts.size();
    const std::size_t segments = line.closed ? n : n - 1;
    auto at = [&](std::size_t i) { return pts[i % n]; };
    for (std::size_t i = 0; i < segments; ++i) {
        const P a = at(i), b = at(i + 1);
        if (length(a, b) <= 0) continue;
        const P nn = normal(a, b, hw);
        out.add({{a[0] + nn[0], a[1] + nn[1]}, {b[0] + nn[0], b[1] + nn[1]}, {b[0] - nn[0], b[1] - nn[1]},
                 {a[0] - nn[0], a[1] - nn[1]}});
    }
    const std::size_t first_join = line.closed ? 0 : 1;
    const std::size_t end_join = line.closed ? n : n - 1;
    for (std::size_t j = first_join; j < end_join; ++j) {
        const P prev = at(j + n - 1), p = at(j), next = at(j + 1);
        if (length(prev, p) <= 0 || length(p, next) <= 0) continue;
        const float cross = (p[0] - prev[0]) * (next[1] - p[1]) - (p[1] - prev[1]) * (next[0] - p[0]);
        add_join(out, p, normal(prev, p, hw), normal(p, next, hw), cross > 0, style, hw);
    }
    if (!line.closed) {
        const P a = pts[0], b = pts[1];
        const float l0 = length(a, b);
        if (l0 > 0) add_cap(out, a, {(a[0] - b[0]) / l0, (a[1] - b[1]) / l0}, normal(a, b, hw), style, hw);
        const P y = pts[n - 2], z = pts[n - 1];
        const float l1 = length(y, z);
        if (l1 > 0) add_cap(out, z, {(z[0] - y[0]) / l1, (z[1] - y[1]) / l1}, normal(y, z, hw), style, hw);
    }
}

std::optional<PixelBounds> fill_polylines(std::span<const Polyline> lines, Pixmap& target, const RasterPaint& paint,
                                          FillRule rule, const ClipMask* clip) {
    if (lines.empty()) return std::nullopt;
    const std::optional<CoverageMask> mask = rasterize_coverage(lines, rule, target.width, target.height,
                                                                paint.anti_alias, visible_bounds(target, clip));
    return mask ? paint_coverage(target, *mask, paint, clip) : std::nullopt;
}

}  // namespace

std::vector<Polyline> dash_polylines(std::span<const Polyline> lines, std::span<const float> pattern, float offset) {
    std::vector<Polyline> out;
    double total = 0;
    for (float v : pattern) total += v;
    if (pattern.empty() || !(total > 0)) return {lines.begin(), lines.end()};
    // A pattern far finer than the line (an author's 0.001 pt dash over a long path) would make
    // more pieces than pixels: such a line is stroked solid.
    double path_length = 0;
    for (const Polyline& line : lines)
        for (std::size_t i = 0; i + 1 < line.points.size() + (line.closed ? 1 : 0); ++i)
            path_length += length(line.points[i], line.points[(i + 1) % line.points.size()]);
    if (path_length / total * static_cast<double>(pattern.size()) > kMaxDashPieces) return {lines.begin(), lines.end()};
    for (const Polyline& line : lines) {
        // Position in the pattern at the start of the line.
        double phase = std::fmod(static_cast<double>(offset), total);
        if (phase < 0) phase += total;
        std::size_t index = 0;
        while (phase >= pattern[index]) {
            phase -= pattern[index];
            index = (index + 1) % pattern.size();
        }
        double left = pattern[index] - phase;
        bool on = index % 2 == 0;
        const bool started_on = on;
        std::vector<Polyline> pieces;
        Polyline current;
        if (on) current.points.push_back(line.points.front());
        const std::size_t n = line.points.size();
        const std::size_t segments = line.closed ? n : n - 1;
        for (std::size_t i = 0; i < segments; ++i) {
            P a = line.points[i];
            const P b = line.points[(i + 1) % n];
            double seg = length(a, b);
            while (seg > 0) {
                if (left >= seg) {
                    left -= seg;
                    if (on) current.points.push_back(b);
                    seg = 0;
                    break;
                }
                const double t = left / seg;
                const P cut{a[0] + static_cast<float>(t) * (b[0] - a[0]), a[1] + static_cast<float>(t) * (b[1] - a[1])};
                if (on) {
                    current.points.push_back(cut);
                    if (current.points.size() >= 2) pieces.push_back(std::move(current));
                    current = Polyline{};
                } else {
                    current.points.push_back(cut);
                }
                on = !on;
                index = (index + 1) % pattern.size();
                left = pattern[index];
                seg -= length(a, cut);
                a = cut;
            }
        }
        const bool ended_on = on;
        if (on && current.points.size() >= 2) pieces.push_back(std::move(current));
        if (line.closed && started_on && ended_on && pieces.size() >= 2) {
            Polyline& last = pieces.back();
            Polyline& first = pieces.front();
            last.points.insert(last.points.end(), first.points.begin() + 1, first.points.end());
            pieces.front() = std::move(last);
            pieces.pop_back();
        } else if (line.closed && started_on && ended_on && pieces.size() == 1 &&
                   pieces.front().points.size() >= line.points.size()) {
            pieces.front().closed = true;  // never switched off: the whole closed line
        }
        for (Polyline& piece : pieces) out.push_back(std::move(piece));
    }
    return out;
}

std::optional<PixelBounds> raster_fill_path(std::span<const RasterSeg> path, Pixmap& target, const RasterPaint& paint,
                                            FillRule rule, const RasterTransform& t, const ClipMask* clip) {
    const std::vector<Polyline> lines = flatten_raster_path(path, t);
    return fill_polylines(lines, target, paint, rule, clip);
}

std::optional<PixelBounds> raster_stroke_path(std::span<const RasterSeg> path, Pixmap& target, const RasterPaint& paint,
                                              const StrokeStyle& style, const RasterTransform& t, const ClipMask* clip) {
    if (!std::isfinite(style.width) || style.width < 0) return std::nullopt;
    const bool hairline = style.width == 0;
    const std::optional<RasterTransform> back = inverse(t);
    if (!hairline && !back) return std::nullopt;
    // Flattened with device precision, then stroked in user space (a hairline in device space).
    std::vector<Polyline> lines = flatten_raster_path(path, t);
    if (!hairline) {
        for (Polyline& line : lines)
            for (auto& p : line.points) p = apply(*back, p[0], p[1]);
    }
    if (style.dash) {
        std::vector<float> pattern = *style.dash;
        float offset = style.dash_offset;
        if (hairline) {
            // Dash lengths are user lengths: measure them in device pixels along with the line.
            const float scale = std::sqrt(std::fabs(t.m0 * t.m3 - t.m1 * t.m2));
            for (float& v : pattern) v *= scale;
            offset *= scale;
        }
        lines = dash_polylines(lines, pattern, offset);
    }
    const float hw = hairline ? 0.5f : style.width / 2;
    const float device_radius = hairline ? 0.5f : hw * std::sqrt(std::fabs(t.m0 * t.m3 - t.m1 * t.m2));
    Outline outline;
    outline.circle_points = std::clamp(saturating_cast<int>(std::ceil(device_radius * 2)), 16, 96);
    StrokeStyle used = style;
    if (hairline) used.join = 2;
    for (const Polyline& line : lines) stroke_polyline(outline, line, used, hw);
    if (!hairline) {
        for (Polyline& polygon : outline.polygons)
            for (auto& p : polygon.points) p = apply(t, p[0], p[1]);
    }
    return fill_polylines(outline.polygons, target, paint, FillRule::NonZero, clip);
}

}  // namespace qm::raster
