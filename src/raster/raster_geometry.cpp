#include "raster/raster_geometry.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>
#include <utility>

namespace qm::raster {

Pixmap Pixmap::transparent(std::uint32_t width, std::uint32_t height) {
    const std::uint64_t count = std::uint64_t{width} * height;
    if (count == 0 || count > kMaxRasterPixels) return {};
    // Fresh storage is zero already: only the pages painted get written.
    return Pixmap{width, height, ZeroedBytes(count * 4)};
}

PixelBounds intersect_bounds(const PixelBounds& a, const PixelBounds& b) {
    return {std::max(a.x0, b.x0), std::max(a.y0, b.y0), std::min(a.x1, b.x1), std::min(a.y1, b.y1)};
}

std::optional<PixelBounds> unite_bounds(const std::optional<PixelBounds>& a, const std::optional<PixelBounds>& b) {
    const bool has_a = a && !a->empty(), has_b = b && !b->empty();
    if (!has_a) return has_b ? b : std::nullopt;
    if (!has_b) return a;
    return PixelBounds{std::min(a->x0, b->x0), std::min(a->y0, b->y0), std::max(a->x1, b->x1), std::max(a->y1, b->y1)};
}

PixelBounds grow_bounds(const PixelBounds& box, std::uint64_t margin, std::uint32_t width, std::uint32_t height) {
    return {static_cast<std::uint32_t>(box.x0 - std::min<std::uint64_t>(box.x0, margin)),
            static_cast<std::uint32_t>(box.y0 - std::min<std::uint64_t>(box.y0, margin)),
            static_cast<std::uint32_t>(std::min<std::uint64_t>(box.x1 + margin, width)),
            static_cast<std::uint32_t>(std::min<std::uint64_t>(box.y1 + margin, height))};
}

std::optional<PixelBounds> painted_bounds(const Pixmap& pixels) {
    return painted_bounds(pixels, PixelBounds{0, 0, pixels.width, pixels.height});
}

std::optional<PixelBounds> painted_bounds(const Pixmap& pixels, const PixelBounds& within) {
    const PixelBounds area = intersect_bounds(within, PixelBounds{0, 0, pixels.width, pixels.height});
    std::optional<PixelBounds> box;
    // Once a row is found, a later row only widens the box past its sides or reaches lower:
    // only the columns outside the box are read in full, and inside it the first painted pixel
    // ends the search, so a filled shape costs about its outline.
    for (std::uint32_t y = area.y0; y < area.y1; ++y) {
        const std::uint8_t* row = &pixels.bytes[std::size_t{y} * pixels.width * 4];
        auto painted = [row](std::uint32_t x) { return row[std::size_t{x} * 4 + 3] != 0; };
        const std::uint32_t left_end = box ? box->x0 : area.x1;
        std::uint32_t first = area.x0;
        while (first < left_end && !painted(first)) ++first;
        if (!box && first == area.x1) continue;
        const std::uint32_t right_end = box ? std::max(box->x1, first) : first;
        std::uint32_t last = area.x1;
        while (last > right_end && !painted(last - 1)) --last;
        if (!box) {
            box = PixelBounds{first, y, last, y + 1};
            continue;
        }
        bool row_painted = first < left_end || last > right_end;
        for (std::uint32_t x = box->x0; x < box->x1 && !row_painted; ++x) row_painted = painted(x);
        if (!row_painted) continue;
        box->x0 = std::min(box->x0, first);
        box->x1 = std::max(box->x1, last);
        box->y1 = y + 1;
    }
    return box;
}

std::uint8_t ClipMask::at(std::uint32_t x, std::uint32_t y) const {
    if (x < box.x0 || x >= box.x1 || y < box.y0 || y >= box.y1) return 0;
    return solid() ? 255 : row(y)[x - box.x0];
}

const std::uint8_t* ClipMask::row(std::uint32_t y) const {
    if (solid()) return nullptr;
    std::size_t index = y - box.y0;
    if (!runs.empty()) {
        const auto after = std::upper_bound(runs.begin(), runs.end(), y, [](std::uint32_t at, const ClipRowRun& run) {
            return at < run.y;
        });
        index = std::prev(after)->row;
    }
    return bytes.data() + index * (box.x1 - box.x0);
}

PixelBounds visible_bounds(const Pixmap& target, const ClipMask* clip) {
    const PixelBounds whole{0, 0, target.width, target.height};
    return clip ? intersect_bounds(whole, clip->box) : whole;
}

Pixmap crop_pixmap(const Pixmap& pixels, const PixelBounds& box) {
    Pixmap out{box.x1 - box.x0, box.y1 - box.y0, {}};
    const std::size_t row_bytes = std::size_t{out.width} * 4;
    out.bytes.resize(row_bytes * out.height);
    for (std::uint32_t y = box.y0; y < box.y1; ++y)
        std::copy_n(&pixels.bytes[(std::size_t{y} * pixels.width + box.x0) * 4], row_bytes,
                    &out.bytes[std::size_t{y - box.y0} * row_bytes]);
    return out;
}

Pixmap crop_pixmap(Pixmap&& pixels, const PixelBounds& box) {
    if (box == PixelBounds{0, 0, pixels.width, pixels.height}) return std::move(pixels);
    return crop_pixmap(std::as_const(pixels), box);
}

RasterTransform concat(const RasterTransform& a, const RasterTransform& b) {
    const double a0 = a.m0, a1 = a.m1, a2 = a.m2, a3 = a.m3, a4 = a.m4, a5 = a.m5;
    const double b0 = b.m0, b1 = b.m1, b2 = b.m2, b3 = b.m3, b4 = b.m4, b5 = b.m5;
    return RasterTransform{static_cast<float>(a0 * b0 + a1 * b2), static_cast<float>(a0 * b1 + a1 * b3),
                           static_cast<float>(a2 * b0 + a3 * b2), static_cast<float>(a2 * b1 + a3 * b3),
                           static_cast<float>(a0 * b4 + a1 * b5 + a4), static_cast<float>(a2 * b4 + a3 * b5 + a5)};
}

RasterTransform translation(float x, float y) { return {1, 0, 0, 1, x, y}; }
RasterTransform scaling(float sx, float sy) { return {sx, 0, 0, sy, 0, 0}; }
RasterTransform rotation(float radians) {
    const float c = std::cos(radians), s = std::sin(radians);
    return {c, -s, s, c, 0, 0};
}

std::array<float, 2> apply(const RasterTransform& t, float x, float y) {
    return {t.m0 * x + t.m1 * y + t.m4, t.m2 * x + t.m3 * y + t.m5};
}

namespace {
double determinant(const RasterTransform& t) {
    return static_cast<double>(t.m0) * t.m3 - static_cast<double>(t.m1) * t.m2;
}
}  // namespace

bool invertible(const RasterTransform& t) {
    const double det = determinant(t);
    return std::isfinite(det) && std::fabs(det) > std::numeric_limits<double>::epsilon();
}

std::optional<RasterTransform> inverse(const RasterTransform& t) {
    if (!invertible(t)) return std::nullopt;
    const double det = determinant(t);
    const double i0 = t.m3 / det, i1 = -static_cast<double>(t.m1) / det;
    const double i2 = -static_cast<double>(t.m2) / det, i3 = t.m0 / det;
    const double i4 = -(i0 * t.m4 + i1 * t.m5), i5 = -(i2 * t.m4 + i3 * t.m5);
    return RasterTransform{static_cast<float>(i0), static_cast<float>(i1), static_cast<float>(i2),
                           static_cast<float>(i3), static_cast<float>(i4), static_cast<float>(i5)};
}

RasterSeg move_seg(float x, float y) { return {RasterSegKind::MoveTo, {x, y, 0, 0, 0, 0}}; }
RasterSeg line_seg(float x, float y) { return {RasterSegKind::LineTo, {x, y, 0, 0, 0, 0}}; }
RasterSeg cubic_seg(float x1, float y1, float x2, float y2, float x, float y) {
    return {RasterSegKind::CubicTo, {x1, y1, x2, y2, x, y}};
}
RasterSeg close_seg() { return {}; }

namespace {

using P = std::array<float, 2>;

bool finite(P p) { return std::isfinite(p[0]) && std::isfinite(p[1]); }

struct Flattener {
    std::vector<Polyline> out;
    Polyline current;
    bool started = false;
    const PolylineBounds* keep = nullptr;
    // Where flatness and the kept box are measured, when not in the output's own units.
    const RasterTransform* measure = nullptr;

    P measured(P p) const { return measure == nullptr ? p : apply(*measure, p[0], p[1]); }
    // A point whose image is not finite, or within 1e-6 of the previous one's, is dropped.
    void push(P p) {
        const P image = measured(p);
        if (!finite(p) || !finite(image)) return;
        if (!current.points.empty()) {
            const P last = measured(current.points.back());
            if (std::fabs(last[0] - image[0]) <= 1e-6f && std::fabs(last[1] - image[1]) <= 1e-6f) return;
        }
        current.points.push_back(p);
    }
    void finish() {
        if (current.points.size() >= 2) out.push_back(std::move(current));
        current = Polyline{};
    }
    P last() const { return current.points.empty() ? P{0, 0} : current.points.back(); }

    static float flatness(P a, P b, P c, P d) {
        // Distance of the control points from the chord, bounded from above.
        const float ux = 3 * b[0] - 2 * a[0] - d[0], uy = 3 * b[1] - 2 * a[1] - d[1];
        const float vx = 3 * c[0] - a[0] - 2 * d[0], vy = 3 * c[1] - a[1] - 2 * d[1];
        return std::sqrt(std::fmax(ux * ux, vx * vx) + std::fmax(uy * uy, vy * vy)) / 4;
    }
    // Whether the curve's control points, and with them the whole curve, are on one side
    // outside the kept box.
    bool outside_keep(P a, P b, P c, P d) const {
        if (keep == nullptr) return false;
        const auto [min_x, max_x] = std::minmax({a[0], b[0], c[0], d[0]});
        const auto [min_y, max_y] = std::minmax({a[1], b[1], c[1], d[1]});
        return max_x < keep->min_x || min_x > keep->max_x || max_y < keep->min_y || min_y > keep->max_y;
    }
    void cubic(P a, P b, P c, P d, int depth) {
        const P ma = measured(a), mb = measured(b), mc = measured(c), md = measured(d);
        if (depth >= kCurveMaxDepth || !(flatness(ma, mb, mc, md) > kCurveFlatness) || outside_keep(ma, mb, mc, md)) {
            push(d);
            return;
        }
        auto mid = [](P u, P v) { return P{(u[0] + v[0]) * 0.5f, (u[1] + v[1]) * 0.5f}; };
        const P ab = mid(a, b), bc = mid(b, c), cd = mid(c, d);
        const P abc = mid(ab, bc), bcd = mid(bc, cd), m = mid(abc, bcd);
        cubic(a, ab, abc, m, depth + 1);
        cubic(m, bcd, cd, d, depth + 1);
    }
};

// Each point of the path is mapped through `t`; curves are split by what they measure in
// `f.measure` (the output itself when absent).
std::vector<Polyline> flatten(std::span<const RasterSeg> path, const RasterTransform& t, Flattener f) {
    for (const RasterSeg& seg : path) {
        switch (seg.kind) {
            case RasterSegKind::MoveTo: {
                f.finish();
                f.started = true;
                f.push(apply(t, seg.c[0], seg.c[1]));
                break;
            }
            case RasterSegKind::LineTo:
                if (f.started) f.push(apply(t, seg.c[0], seg.c[1]));
                break;
            case RasterSegKind::QuadTo:
                if (f.started) {
                    const P a = f.last(), q = apply(t, seg.c[0], seg.c[1]), d = apply(t, seg.c[2], seg.c[3]);
                    const P b{a[0] + 2.0f / 3 * (q[0] - a[0]), a[1] + 2.0f / 3 * (q[1] - a[1])};
                    const P c{d[0] + 2.0f / 3 * (q[0] - d[0]), d[1] + 2.0f / 3 * (q[1] - d[1])};
                    if (finite(q) && finite(d)) f.cubic(a, b, c, d, 0);
                }
                break;
            case RasterSegKind::CubicTo:
                if (f.started) {
                    const P b = apply(t, seg.c[0], seg.c[1]), c = apply(t, seg.c[2], seg.c[3]);
                    const P d = apply(t, seg.c[4], seg.c[5]);
                    if (finite(b) && finite(c) && finite(d)) f.cubic(f.last(), b, c, d, 0);
                }
                break;
            case RasterSegKind::Close:
                if (f.started && !f.current.points.empty()) {
                    f.current.closed = true;
                    const P first = f.current.points.front();
                    f.finish();
                    // A subpath continues from the start point after a close.
                    f.push(first);
                }
                break;
        }
    }
    f.finish();
    return std::move(f.out);
}

}  // namespace

std::vector<Polyline> flatten_raster_path(std::span<const RasterSeg> path, const RasterTransform& t) {
    return flatten_raster_path(path, t, nullptr);
}

std::vector<Polyline> flatten_raster_path(std::span<const RasterSeg> path, const RasterTransform& t,
                                          const PolylineBounds* keep) {
    Flattener f;
    f.keep = keep;
    return flatten(path, t, std::move(f));
}

std::vector<Polyline> flatten_raster_path_in_path_units(std::span<const RasterSeg> path, const RasterTransform& t,
                                                        const PolylineBounds* keep) {
    Flattener f;
    f.keep = keep;
    f.measure = &t;
    return flatten(path, RasterTransform{}, std::move(f));
}

std::optional<PolylineBounds> polyline_bounds(std::span<const Polyline> lines) {
    PolylineBounds b{INFINITY, INFINITY, -INFINITY, -INFINITY};
    for (const Polyline& line : lines) {
        for (const auto& p : line.points) {
            b.min_x = std::min(b.min_x, p[0]);
            b.min_y = std::min(b.min_y, p[1]);
            b.max_x = std::max(b.max_x, p[0]);
            b.max_y = std::max(b.max_y, p[1]);
        }
    }
    if (!(b.min_x <= b.max_x) || !(b.min_y <= b.max_y)) return std::nullopt;
    return b;
}

RasterPath rect_path(float x, float y, float w, float h) {
    RasterPath path{move_seg(x, y)};
    const P corners[3] = {{x + w, y}, {x + w, y + h}, {x, y + h}};
    for (const P& p : corners)
        if (finite(p)) path.push_back(line_seg(p[0], p[1]));
    path.push_back(close_seg());
    return path;
}

RasterPath rounded_rect_path(float x, float y, float w, float h, float r) {
    if (!(r > 0)) return rect_path(x, y, w, h);
    const float k = 0.5522848f * r;
    const float x1 = x + w, y1 = y + h;
    return {move_seg(x + r, y),
            line_seg(x1 - r, y),
            cubic_seg(x1 - r + k, y, x1, y + r - k, x1, y + r),
            line_seg(x1, y1 - r),
            cubic_seg(x1, y1 - r + k, x1 - r + k, y1, x1 - r, y1),
            line_seg(x + r, y1),
            cubic_seg(x + r - k, y1, x, y1 - r + k, x, y1 - r),
            line_seg(x, y + r),
            cubic_seg(x, y + r - k, x + r - k, y, x + r, y),
            close_seg()};
}

}  // namespace qm::raster
