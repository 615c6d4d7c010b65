#include "paint/border_corners.h"

#include <cstdint>

#include "base/numeric.h"

namespace qm::paint {

using canvas::pt_from_milli;
using canvas::pt_to_milli;

namespace {

struct MilliPoint {
    i128 x, y;
};

MilliPoint milli(Point p) { return MilliPoint{pt_to_milli(p.x), pt_to_milli(p.y)}; }

// The quotient of a and b rounded half away from zero.
i128 quotient(i128 a, i128 b) {
    const u128 ma = a < 0 ? u128(-a) : u128(a);
    const u128 mb = b < 0 ? u128(-b) : u128(b);
    const auto q = static_cast<i128>((ma + mb / 2) / mb);
    return (a < 0) != (b < 0) ? -q : q;
}

std::int64_t clamp_to(std::int64_t v, std::int64_t lo, std::int64_t hi, bool low_first) {
    if (low_first) {
        if (v < lo) v = lo;
        if (v > hi) v = hi;
    } else {
        if (v > hi) v = hi;
        if (v < lo) v = lo;
    }
    return v;
}

Point to_point(i128 x, i128 y) { return Point{pt_from_milli(x), pt_from_milli(y)}; }

}  // namespace

std::optional<Point> intersect_lines(Point p1, Point p2, Point p3, Point p4) {
    const MilliPoint a = milli(p1), b = milli(p2), c = milli(p3), d = milli(p4);
    const i128 d1x = b.x - a.x, d1y = b.y - a.y;
    const i128 d2x = d.x - c.x, d2y = d.y - c.y;
    const i128 den = d1x * d2y - d1y * d2x;
    if (den == 0) return std::nullopt;
    const i128 num = (c.x - a.x) * d2y - (c.y - a.y) * d2x;
    // Every coordinate lies within 2^42 milli-points, so num * d1 stays far below 2^127.
    return to_point(a.x + quotient(num * d1x, den), a.y + quotient(num * d1y, den));
}

CornerSplitPoints border_corner_split_points(const Rect& box, const EdgeInsets& widths,
                                             const std::optional<CornerRadii>& radii) {
    const std::int64_t x = pt_to_milli(box.x), y = pt_to_milli(box.y);
    const std::int64_t x2 = pt_to_milli(canvas::pt_add(box.x, box.width));
    const std::int64_t y2 = pt_to_milli(canvas::pt_add(box.y, box.height));
    // The padding-box corners, each limited to the box in an order that keeps a negative size
    // on its own edge: the near corners end on the near edge, the far ones on the far edge.
    const std::int64_t x0 = clamp_to(pt_to_milli(canvas::pt_add(box.x, widths.left)), x, x2, false);
    const std::int64_t y0 = clamp_to(pt_to_milli(canvas::pt_add(box.y, widths.top)), y, y2, false);
    const std::int64_t x1 = clamp_to(pt_to_milli(canvas::pt_sub(pt_from_milli(x2), widths.right)), x, x2, true);
    const std::int64_t y1 = clamp_to(pt_to_milli(canvas::pt_sub(pt_from_milli(y2), widths.bottom)), y, y2, true);
    CornerSplitPoints out{to_point(x0, y0), to_point(x1, y0), to_point(x1, y1), to_point(x0, y1)};
    if (!radii) return out;
    const CornerRadii inner = inner_corner_radii(*radii, widths);
    struct Corner {
        Pt h, v;
        i128 ox, oy, ix, iy;
        int sx, sy;  // direction from the inner corner along the inner edges
    };
    const Corner corners[4] = {
        {inner.top_left_h, inner.top_left_v, x, y, x0, y0, 1, 1},
        {inner.top_right_h, inner.top_right_v, x2, y, x1, y0, -1, 1},
        {inner.bottom_right_h, inner.bottom_right_v, x2, y2, x1, y1, -1, -1},
        {inner.bottom_left_h, inner.bottom_left_v, x, y2, x0, y1, 1, -1},
    };
    for (int i = 0; i < 4; ++i) {
        const Corner& c = corners[i];
        if (!(c.h > Pt{} && c.v > Pt{})) continue;
        const i128 h = pt_to_milli(c.h), v = pt_to_milli(c.v);
        const auto hit = intersect_lines(to_point(c.ox, c.oy), to_point(c.ix, c.iy),
                                         to_point(c.ix + c.sx * h, c.iy), to_point(c.ix, c.iy + c.sy * v));
        if (hit) out[i] = *hit;
    }
    return out;
}

}  // namespace qm::paint
