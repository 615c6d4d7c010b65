#include "raster/stroke.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <initializer_list>
#include <limits>
#include <numbers>
#include <optional>
#include <utility>

#include "base/numeric.h"

namespace qm::raster {

namespace {

using P = std::array<float, 2>;

constexpr double kMaxDashPieces = 1000000;
// The work of cutting a dashed line (see DashWork), per visible pixel, past which it is stroked
// solid: far more than distinct dashes can show, where pieces converging on the pixels would
// otherwise cost their count times the pixels each crosses rather than the pixels.
constexpr double kDashWorkPerVisiblePixel = 16;
// How far on the device a simplified outline may move from the exact one: well under a level of
// coverage.
constexpr double kCoverageTolerance = 1.0 / 256;

float length(P a, P b) { return std::hypot(b[0] - a[0], b[1] - a[1]); }
P lerp(P a, P b, double t) {
    return {static_cast<float>(a[0] + t * (b[0] - a[0])), static_cast<float>(a[1] + t * (b[1] - a[1]))};
}
std::size_t segment_count(const Polyline& line) { return line.closed ? line.points.size() : line.points.size() - 1; }

// The part [t0, t1] of the segment from a to b whose device image lies in the reach box, by
// Liang and Barsky's parametric clipping; the whole segment without a reach, none when no part
// of it is inside.
std::optional<std::pair<double, double>> reach_interval(P a, P b, const StrokeReach* reach) {
    if (reach == nullptr) return std::pair{0.0, 1.0};
    const P da = apply(reach->to_device, a[0], a[1]), db = apply(reach->to_device, b[0], b[1]);
    double t0 = 0, t1 = 1;
    auto edge = [&](double p, double q) {
        if (p == 0) return !(q < 0);
        const double r = q / p;
        if (p < 0) {
            if (r > t1) return false;
            t0 = std::max(t0, r);
        } else {
            if (r < t0) return false;
            t1 = std::min(t1, r);
        }
        return true;
    };
    const double dx = static_cast<double>(db[0]) - da[0], dy = static_cast<double>(db[1]) - da[1];
    const PolylineBounds& box = reach->box;
    if (!edge(-dx, da[0] - static_cast<double>(box.min_x)) || !edge(dx, box.max_x - static_cast<double>(da[0])) ||
        !edge(-dy, da[1] - static_cast<double>(box.min_y)) || !edge(dy, box.max_y - static_cast<double>(da[1])))
        return std::nullopt;
    return std::pair{t0, t1};
}

using D = std::array<double, 2>;

// The image of p under t, in double: the float one overflows, or rounds by far more than a
// pixel, where the terms are huge.
D image_in_double(const RasterTransform& t, P p) {
    return {t.m0 * static_cast<double>(p[0]) + t.m1 * static_cast<double>(p[1]) + t.m4,
            t.m2 * static_cast<double>(p[0]) + t.m3 * static_cast<double>(p[1]) + t.m5};
}

// The corners of the device box [x0, x1] × [y0, y1] taken back through t into path units, in
// order around it; none when t has no finite inverse there.
std::optional<std::array<D, 4>> box_in_path_units(const RasterTransform& t, double x0, double y0, double x1, double y1) {
    const double det = static_cast<double>(t.m0) * t.m3 - static_cast<double>(t.m1) * t.m2;
    if (!std::isfinite(det) || det == 0) return std::nullopt;
    const double xs[] = {x0, x1, x1, x0};
    const double ys[] = {y0, y0, y1, y1};
    std::array<D, 4> corners;
    for (std::size_t i = 0; i < 4; ++i) {
        const double x = xs[i] - t.m4, y = ys[i] - t.m5;
        corners[i] = {(t.m3 * x - t.m1 * y) / det, (t.m0 * y - t.m2 * x) / det};
        if (!std::isfinite(corners[i][0]) || !std::isfinite(corners[i][1])) return std::nullopt;
    }
    return corners;
}

// The distance from the point to the convex quadrilateral: 0 inside it.
double distance_to_quad(const std::array<D, 4>& quad, D point) {
    double nearest = INFINITY;
    int side = 0;
    bool inside = true;
    for (std::size_t i = 0; i < 4; ++i) {
        const D p = quad[i], q = quad[(i + 1) % 4];
        const double ex = q[0] - p[0], ey = q[1] - p[1];
        const double px = point[0] - p[0], py = point[1] - p[1];
        const double cross = ex * py - ey * px;
        const int turn = cross > 0 ? 1 : (cross < 0 ? -1 : 0);
        if (turn != 0) {
            if (side != 0 && turn != side) inside = false;
            side = turn;
        }
        const double edge2 = ex * ex + ey * ey;
        const double k = edge2 > 0 ? std::clamp((px * ex + py * ey) / edge2, 0.0, 1.0) : 0;
        nearest = std::min(nearest, std::hypot(px - k * ex, py - k * ey));
    }
    return inside ? 0 : nearest;
}

// The visible pixels of a reach taken back into path units, a convex quadrilateral, against which
// the dashes along a straight stretch are weighed by the stroke's spread. A dash's outline is its
// stretch widened by `across` on either side and lengthened by `along` at either end, apart from
// the joins at the stretch's corners; so only the dashes meeting the window's extent along the
// stretch, within the band `across` about it, can show, and a corner matters when the window is
// within its reach. Cutting the walk where the window's extent ends leaves a cap pointing
// away from the window; a corner that matters is kept with a stretch long enough to give its
// join its direction.
class DashWindow {
public:
    static std::optional<DashWindow> of(const StrokeReach* reach) {
        if (reach == nullptr || !reach->visible) return std::nullopt;
        const PolylineBounds& box = *reach->visible;
        const auto corners = box_in_path_units(reach->to_device, box.min_x, box.min_y, box.max_x, box.max_y);
        if (!corners) return std::nullopt;
        DashWindow window;
        window.spread_ = reach->spread;
        window.corners_ = *corners;
        return window;
    }

    // How far from p, a corner between the stretches from `prev` and to `next`, the outline can
    // reach: its join (a miter's tip, else the half width), or a cap there when the walk ends a
    // piece at the corner for the window leaving the next stretch out.
    double corner_reach(P prev, P p, P next) const {
        const double cap = spread_.along > 0 ? std::hypot(spread_.along, spread_.across) : 0;
        const double ax = static_cast<double>(p[0]) - prev[0], ay = static_cast<double>(p[1]) - prev[1];
        const double bx = static_cast<double>(next[0]) - p[0], by = static_cast<double>(next[1]) - p[1];
        const double la = std::hypot(ax, ay), lb = std::hypot(bx, by);
        if (!(la > 0) || !(lb > 0)) return cap;  // no join
        if (spread_.miter_limit <= 0) return std::max(cap, spread_.across);
        // The tip is 1 / cos(turn / 2) half widths out; past the limit (give or take the rounding
        // of the pieces' own directions) the join is a bevel.
        const double half_turn_cos = std::sqrt(std::max(0.0, (1 + (ax * bx + ay * by) / (la * lb)) / 2));
        const double tip = 1 / half_turn_cos;
        return std::max(cap, spread_.across * (tip <= spread_.miter_limit * (1 + 1e-3) ? tip : 1));
    }

    // The part [t0, t1] of `within` of the segment from a to b to walk; none when no dash on it can show.
    // `start_reach` and `end_reach` are the corner reaches at a and b, negative at a line's ends.
    std::optional<std::pair<double, double>> narrow(P a, P b, std::pair<double, double> within, double start_reach,
                                                    double end_reach) const {
        const double dx = static_cast<double>(b[0]) - a[0], dy = static_cast<double>(b[1]) - a[1];
        const double len = std::hypot(dx, dy);
        if (!(len > 0) || !std::isfinite(len)) return within;
        // The window in the stretch's frame: s along it from a, w across it.
        const double ux = dx / len, uy = dy / len;
        std::array<D, 4> window;
        for (std::size_t i = 0; i < 4; ++i) {
            const double qx = corners_[i][0] - a[0], qy = corners_[i][1] - a[1];
            window[i] = {qx * ux + qy * uy, qy * ux - qx * uy};
        }
        // The float points of the pieces are as far off as their magnitude's rounding.
        const double slack = 1e-6 * std::max({std::fabs(a[0]), std::fabs(a[1]), std::fabs(b[0]), std::fabs(b[1])});
        const double across = spread_.across + slack, along = spread_.along + slack;
        double lo = INFINITY, hi = -INFINITY;
        for (std::size_t i = 0; i < 4; ++i) {
            if (const auto extent = extent_in_band(window[i], window[(i + 1) % 4], across)) {
                lo = std::min(lo, extent->first - along);
                hi = std::max(hi, extent->second + along);
            }
        }
        const double join_stretch = std::min(len, across);
        if (start_reach >= 0 && distance_to_quad(window, {0, 0}) <= start_reach + slack) {
            lo = std::min(lo, 0.0);
            hi = std::max(hi, join_stretch);
        }
        if (end_reach >= 0 && distance_to_quad(window, {len, 0}) <= end_reach + slack) {
            lo = std::min(lo, len - join_stretch);
            hi = std::max(hi, len);
        }
        const double t0 = std::max(within.first, lo / len), t1 = std::min(within.second, hi / len);
        if (!(t0 <= t1)) return std::nullopt;
        return std::pair{t0, t1};
    }

private:
    // The range of s over the part of the edge from p to q with |w| <= band; none when it has none.
    static std::optional<std::pair<double, double>> extent_in_band(D p, D q, double band) {
        double u0 = 0, u1 = 1;
        const double dw = q[1] - p[1];
        if (dw == 0) {
            if (std::fabs(p[1]) > band) return std::nullopt;
        } else {
            const double ua = (-band - p[1]) / dw, ub = (band - p[1]) / dw;
            u0 = std::max(u0, std::min(ua, ub));
            u1 = std::min(u1, std::max(ua, ub));
            if (u0 > u1) return std::nullopt;
        }
        const double s0 = p[0] + u0 * (q[0] - p[0]), s1 = p[0] + u1 * (q[0] - p[0]);
        return std::pair{std::min(s0, s1), std::max(s0, s1)};
    }

    std::array<D, 4> corners_{};
    StrokeSpread spread_;
};

bool within_reach(const Polyline& line, const StrokeReach* reach) {
    for (std::size_t i = 0; i < segment_count(line); ++i) {
        const auto within = reach_interval(line.points[i], line.points[(i + 1) % line.points.size()], reach);
        if (!within || within->first > 0 || within->second < 1) return false;
    }
    return true;
}

// Consecutive points of a closed polygon, from `first` on, past its last point to its first.
struct IndexRun {
    std::size_t first = 0, length = 0;
    // Whether point k lies between two others of the run.
    bool holds_inside(std::size_t k, std::size_t count) const {
        const std::size_t offset = (k + count - first) % count;
        return offset >= 1 && offset + 1 < length;
    }
    bool ends_at(std::size_t k, std::size_t count) const {
        return length > 0 && (k == first || k == (first + length - 1) % count);
    }
};

// How a convex piece of the outline lies to the visible pixels.
enum class Meeting : std::uint8_t { Apart, Partly, Covers };

// The visible pixels that the outline's pieces are weighed against. Under the nonzero rule a
// pixel's coverage is the sum of the pieces' areas in it, clamped: a convex piece a slack away
// from every visible pixel adds nothing to them, and one that holds them all with that margin
// covers each fully whatever the others add. The slack takes in the rounding of coverage along
// edges with far ends, which grows with their coordinates.
class VisibleArea {
public:
    explicit VisibleArea(const PixelBounds& box) : x0_(box.x0), y0_(box.y0), x1_(box.x1), y1_(box.y1) {}

    // The box that clip() cuts to: its least x and y, then its greatest.
    std::array<float, 4> clip_box() const {
        return {static_cast<float>(x0_ - kClipMargin), static_cast<float>(y0_ - kClipMargin),
                static_cast<float>(x1_ + kClipMargin), static_cast<float>(y1_ + kClipMargin)};
    }

    Meeting meet(std::span<const P> polygon) const {
        double min_x = INFINITY, min_y = INFINITY, max_x = -INFINITY, max_y = -INFINITY;
        double magnitude = 0, area = 0;
        for (std::size_t i = 0; i < polygon.size(); ++i) {
            const P& a = polygon[i];
            const P& b = polygon[(i + 1) % polygon.size()];
            min_x = std::min<double>(min_x, a[0]);
            min_y = std::min<double>(min_y, a[1]);
            max_x = std::max<double>(max_x, a[0]);
            max_y = std::max<double>(max_y, a[1]);
            magnitude = std::max({magnitude, std::fabs(static_cast<double>(a[0])), std::fabs(static_cast<double>(a[1]))});
            area += static_cast<double>(a[0]) * b[1] - static_cast<double>(b[0]) * a[1];
        }
        // Points past the float range are left to coverage as they are.
        if (!std::isfinite(magnitude) || !std::isfinite(area)) return Meeting::Partly;
        const double slack = slack_at(magnitude);
        if (box_apart(min_x, min_y, max_x, max_y, slack)) return Meeting::Apart;
        if (area == 0) return Meeting::Partly;
        const double inside = area > 0 ? 1 : -1;
        bool covers = true;
        for (std::size_t i = 0; i < polygon.size(); ++i) {
            const P& a = polygon[i];
            const P& b = polygon[(i + 1) % polygon.size()];
            const double dx = static_cast<double>(b[0]) - a[0], dy = static_cast<double>(b[1]) - a[1];
            const double len = std::hypot(dx, dy);
            if (len == 0) continue;
            // The box's corners by their distance from the edge's line, positive on the inner side.
            double nearest = INFINITY, farthest = -INFINITY;
            for (const double x : {x0_, x1_}) {
                for (const double y : {y0_, y1_}) {
                    const double d = inside * (dx * (y - a[1]) - dy * (x - a[0])) / len;
                    nearest = std::min(nearest, d);
                    farthest = std::max(farthest, d);
                }
            }
            if (farthest < -slack) return Meeting::Apart;
            if (nearest < slack) covers = false;
        }
        return covers ? Meeting::Covers : Meeting::Partly;
    }
    // Whether the image under t of the disc of radius r about c, both in path units, can change
    // no visible pixel: its box is a slack away from them, or the image itself farther than
    // they reach (2 pixels, and the rounding of the float points of the polygon standing for
    // it). Under a nearly singular transform the image is a thin ellipse whose box can hold the
    // visible pixels while it passes them by; the slack is not needed there, as a piece that
    // far away adds nothing but the rounding along its far edges.
    bool disc_apart(const RasterTransform& t, P c, double r) const {
        const P center = apply(t, c[0], c[1]);
        const double cx = center[0], cy = center[1];
        const double ex = r * std::hypot(t.m0, t.m1), ey = r * std::hypot(t.m2, t.m3);
        const double magnitude = std::max(std::fabs(cx) + ex, std::fabs(cy) + ey);
        if (!std::isfinite(magnitude)) return false;
        if (box_apart(cx - ex, cy - ey, cx + ex, cy + ey, slack_at(magnitude))) return true;
        const double user = std::max(std::fabs(c[0]), std::fabs(c[1])) + r;
        const double terms = (std::fabs(t.m0) + std::fabs(t.m1) + std::fabs(t.m2) + std::fabs(t.m3)) * user +
                             std::fabs(t.m4) + std::fabs(t.m5);
        const double reach = 2 + std::numeric_limits<float>::epsilon() * terms;
        const auto window = box_in_path_units(t, x0_ - reach, y0_ - reach, x1_ + reach, y1_ + reach);
        return window && distance_to_quad(*window, {c[0], c[1]}) > r;
    }

    // Whether meet() can say nothing of a polygon reaching `magnitude` on the device: its points
    // pass the float range, or the slack it allows them passes the size of the visible box.
    bool too_far_to_weigh(double magnitude) const {
        return !(magnitude <= std::numeric_limits<float>::max()) || slack_at(magnitude) > x1_ - x0_ + y1_ - y0_;
    }

    // Cuts a convex polygon to the visible pixels grown by `margin` (2 unless given), when it
    // reaches past them: what it adds to the visible pixels is its area in them, which the cut
    // keeps, and its edges then cost the pixels they cross there rather than the stroke's size.
    // Float points at the cut are far nearer the true edge than coverage computes them along an
    // edge with far ends.
    template <typename Point>
    void clip(std::vector<Point>& polygon, double margin = kClipMargin) const {
        const double lo[] = {x0_ - margin, y0_ - margin}, hi[] = {x1_ + margin, y1_ + margin};
        const bool inside = std::all_of(polygon.begin(), polygon.end(), [&](const Point& p) {
            return p[0] >= lo[0] && p[0] <= hi[0] && p[1] >= lo[1] && p[1] <= hi[1];
        });
        if (inside) return;
        const bool finite = std::all_of(polygon.begin(), polygon.end(),
                                        [](const Point& p) { return std::isfinite(p[0]) && std::isfinite(p[1]); });
        if (!finite) return;
        // Each side's cut goes into the other buffer: one allocation for the four sides.
        std::vector<Point> kept;
        kept.reserve(polygon.size() + 4);
        for (std::size_t axis = 0; axis < 2; ++axis) {
            clip_side(polygon, kept, axis, lo[axis], 1);
            clip_side(polygon, kept, axis, hi[axis], -1);
        }
        if (polygon.size() < 3) polygon.clear();
    }

    // The points of a circle about c of radius r in path units (point k at the angle 2πk/count),
    // mapped by t, whose images lie past each side of the box that clip() cuts to: at most one
    // run of consecutive points a side, as each image coordinate is a sinusoid of the angle. A
    // point between two others of a run can be left out before the cut, which leaves the part
    // in the box as it was: what that takes away lies past the side. So a circle whose image is
    // a long thin ellipse through the visible pixels keeps a few points, not all of them. Every
    // run is empty when the transform's terms are not finite; none when the circle lies wholly
    // past a side.
    std::optional<std::array<IndexRun, 4>> circle_runs_past_sides(const RasterTransform& t, P c, double r,
                                                                 std::size_t count) const {
        const double user = std::max(std::fabs(c[0]), std::fabs(c[1])) + r;
        const double terms = (std::fabs(t.m0) + std::fabs(t.m1) + std::fabs(t.m2) + std::fabs(t.m3)) * user +
                             std::fabs(t.m4) + std::fabs(t.m5);
        // Far more than the rounding of the float points the polygon gets.
        const double tolerance = 1 + 1e-5 * terms;
        const double step = 2 * std::numbers::pi / static_cast<double>(count);
        std::array<IndexRun, 4> runs{};
        if (!std::isfinite(terms)) return runs;
        const double rows[2][3] = {{t.m0, t.m1, t.m4}, {t.m2, t.m3, t.m5}};
        const double lo[] = {x0_ - kClipMargin, y0_ - kClipMargin}, hi[] = {x1_ + kClipMargin, y1_ + kClipMargin};
        for (std::size_t axis = 0; axis < 2; ++axis) {
            const auto& [a, b, offset] = rows[axis];
            // The image coordinate is centre + amplitude · cos(angle − phase).
            const double centre = a * c[0] + b * c[1] + offset, amplitude = r * std::hypot(a, b);
            if (!(amplitude > 0)) continue;
            const double phase = std::atan2(b, a);
            const double below = (lo[axis] - tolerance - centre) / amplitude;
            const double above = (hi[axis] + tolerance - centre) / amplitude;
            if (below >= 1 || above <= -1) return std::nullopt;
            if (below > -1)
                runs[2 * axis] = run_of_arc(phase + std::numbers::pi, std::numbers::pi - std::acos(below), step, count);
            if (above < 1) runs[2 * axis + 1] = run_of_arc(phase, std::acos(above), step, count);
        }
        return runs;
    }

private:
    static constexpr double kClipMargin = 2;
    // The points k of a circle of `count` whose angle k · step lies strictly within `half_width`
    // of `centre`.
    static IndexRun run_of_arc(double centre, double half_width, double step, std::size_t count) {
        const double first = std::floor((centre - half_width) / step) + 1;
        const double last = std::ceil((centre + half_width) / step) - 1;
        if (!(last >= first)) return {};
        const auto n = static_cast<double>(count);
        const double start = std::fmod(first, n);
        return {static_cast<std::size_t>(start < 0 ? start + n : start),
                static_cast<std::size_t>(std::min(last - first + 1, n))};
    }
    static double slack_at(double magnitude) { return 2 + magnitude * 1e-6; }
    // Keeps the part of the polygon where sign · (coordinate `axis` − bound) ≥ 0; `kept` is
    // scratch, swapped with the polygon.
    template <typename Point>
    static void clip_side(std::vector<Point>& polygon, std::vector<Point>& kept, std::size_t axis, double bound,
                          double sign) {
        using Coordinate = typename Point::value_type;
        kept.clear();
        const std::size_t n = polygon.size();
        for (std::size_t i = 0; i < n; ++i) {
            const Point& a = polygon[i];
            const Point& b = polygon[(i + 1) % n];
            const double da = sign * (a[axis] - bound), db = sign * (b[axis] - bound);
            if (da >= 0) kept.push_back(a);
            if ((da < 0) != (db < 0)) {
                const double t = da / (da - db);
                Point cut;
                cut[axis] = static_cast<Coordinate>(bound);
                const std::size_t other = 1 - axis;
                cut[other] = static_cast<Coordinate>(a[other] + t * (static_cast<double>(b[other]) - a[other]));
                kept.push_back(cut);
            }
        }
        polygon.swap(kept);
    }
    bool box_apart(double min_x, double min_y, double max_x, double max_y, double slack) const {
        return max_x < x0_ - slack || min_x > x1_ + slack || max_y < y0_ - slack || min_y > y1_ + slack;
    }

    double x0_, y0_, x1_, y1_;
};

// The pieces of an outline that cross the box the visible area cuts them to as bands along one
// direction: each of their edges within the box runs along it to within the tolerance, so that
// the piece is, as near, the part of the box between two lines along it. Under a nearly singular
// transform hundreds of pieces of a miter- or bevel-joined stroke (swept by a pen whose image
// reaches far past the box, and their joins) cross it so; where bands overlap, one stands for
// them all.
class Bands {
public:
    explicit Bands(const VisibleArea& area) : box_(area.clip_box()) {}

    // Notes the cut piece, the polygon at `index`, when it is a band.
    void note(std::span<const P> piece, std::size_t index) {
        auto on_box_side = [&](P a, P b) {
            return (a[0] == b[0] && (a[0] == box_[0] || a[0] == box_[2])) ||
                   (a[1] == b[1] && (a[1] == box_[1] || a[1] == box_[3]));
        };
        const std::size_t n = piece.size();
        if (!direction_) {
            double longest = 1;  // shorter edges give the direction too roughly
            for (std::size_t i = 0; i < n; ++i) {
                const P a = piece[i], b = piece[(i + 1) % n];
                const double dx = static_cast<double>(b[0]) - a[0], dy = static_cast<double>(b[1]) - a[1];
                const double len = std::hypot(dx, dy);
                if (len > longest && !on_box_side(a, b)) {
                    longest = len;
                    direction_ = D{dx / len, dy / len};
                }
            }
            if (!direction_) return;
        }
        double lo = INFINITY, hi = -INFINITY;
        for (std::size_t i = 0; i < n; ++i) {
            const P a = piece[i], b = piece[(i + 1) % n];
            if (!on_box_side(a, b) && std::fabs(across(b) - across(a)) > kCoverageTolerance) return;
            lo = std::min(lo, across(a));
            hi = std::max(hi, across(a));
        }
        bands_.push_back({lo, hi, index});
    }

    // Replaces the bands among the polygons by one for each run of overlapping ones, when there
    // are fewer runs than bands; the new ones are cut by the area and turned as the others.
    void merge_into(std::vector<Polyline>& polygons, const VisibleArea& area) {
        if (bands_.size() < 2) return;
        std::sort(bands_.begin(), bands_.end(), [](const Band& a, const Band& b) { return a.lo < b.lo; });
        std::vector<std::pair<double, double>> runs;
        for (const Band& band : bands_) {
            if (!runs.empty() && band.lo <= runs.back().second + kBandSlack) {
                runs.back().second = std::max(runs.back().second, band.hi);
            } else {
                runs.emplace_back(band.lo, band.hi);
            }
        }
        if (runs.size() == bands_.size()) return;
        const bool counter_clockwise = signed_area(polygons[bands_.front().index].points) > 0;
        std::vector<bool> banded(polygons.size(), false);
        for (const Band& band : bands_) banded[band.index] = true;
        std::size_t kept = 0;
        for (std::size_t i = 0; i < polygons.size(); ++i)
            if (!banded[i]) polygons[kept++] = std::move(polygons[i]);
        polygons.resize(kept);
        const D d = *direction_, m{-d[1], d[0]}, o = origin();
        const double far =
            std::hypot(static_cast<double>(box_[2]) - box_[0], static_cast<double>(box_[3]) - box_[1]) + 4;
        for (const auto& [lo, hi] : runs) {
            std::vector<P> band;
            for (const auto& [along, offset] : {std::pair{-far, lo}, {far, lo}, {far, hi}, {-far, hi}})
                band.push_back({static_cast<float>(o[0] + along * d[0] + offset * m[0]),
                                static_cast<float>(o[1] + along * d[1] + offset * m[1])});
            area.clip(band);
            if (band.empty()) continue;
            if ((signed_area(band) > 0) != counter_clockwise) std::reverse(band.begin(), band.end());
            polygons.push_back(Polyline{std::move(band), true});
        }
    }

private:
    // Bands that meet along a line (a piece and the next, or its join) part by the rounding of
    // the points where each is cut to the box, which lie within it: far less than this.
    static constexpr double kBandSlack = 1e-4;
    struct Band {
        double lo, hi;
        std::size_t index;
    };
    D origin() const {
        return {(static_cast<double>(box_[0]) + box_[2]) / 2, (static_cast<double>(box_[1]) + box_[3]) / 2};
    }
    // The signed distance of p from the line along the direction through the box's middle.
    double across(P p) const {
        const D o = origin(), d = *direction_;
        return d[0] * (p[1] - o[1]) - d[1] * (p[0] - o[0]);
    }
    static double signed_area(std::span<const P> points) {
        double area = 0;
        for (std::size_t i = 0; i < points.size(); ++i) {
            const P& a = points[i];
            const P& b = points[(i + 1) % points.size()];
            area += static_cast<double>(a[0]) * b[1] - static_cast<double>(b[0]) * a[1];
        }
        return area;
    }

    std::array<float, 4> box_;
    std::optional<D> direction_;
    std::vector<Band> bands_;
};

// Polygons of the stroke outline on the device, each turned counter-clockwise in user space so
// that overlaps add up. With a visible area, pieces apart from it are left out, and once one
// covers it the others no longer matter.
struct Outline {
    std::vector<Polyline> polygons;
    int circle_points = 16;
    const RasterTransform* to_device = nullptr;  // null: the points are device points
    const VisibleArea* visible = nullptr;
    std::optional<Bands> bands;  // with the visible area
    bool covers_visible = false;

    void add(std::initializer_list<P> points) { add(std::span<const P>(points.begin(), points.size())); }
    void add(std::span<const P> points) {
        if (points.size() < 3 || covers_visible) return;
        double area = 0;
        for (std::size_t i = 0; i < points.size(); ++i) {
            const P& a = points[i];
            const P& b = points[(i + 1) % points.size()];
            area += static_cast<double>(a[0]) * b[1] - static_cast<double>(b[0]) * a[1];
        }
        std::vector<P> device = device_points(points);
        if (device.size() < 3) return;
        if (area < 0) std::reverse(device.begin(), device.end());
        if (visible != nullptr) {
            const Meeting meeting = visible->meet(device);
            if (meeting == Meeting::Apart) return;
            if (meeting == Meeting::Covers) {
                covers_visible = true;
                polygons.clear();
                return;
            }
            visible->clip(device);
            if (device.empty()) return;
            if (bands) bands->note(device, polygons.size());
        }
        polygons.push_back(Polyline{std::move(device), true});
    }
    void circle(P c, float r) {
        if (covers_visible) return;
        const RasterTransform t = to_device != nullptr ? *to_device : RasterTransform{};
        if (visible != nullptr && visible->disc_apart(t, c, r)) return;
        const auto count = static_cast<std::size_t>(circle_points);
        if (unit_circle.size() != count) {
            // A stroke's round joins and caps share one circle: its points are worked out once.
            unit_circle.resize(count);
            for (std::size_t i = 0; i < count; ++i) {
                const double a = 2 * std::numbers::pi * static_cast<double>(i) / circle_points;
                unit_circle[i] = {static_cast<float>(std::cos(a)), static_cast<float>(std::sin(a))};
            }
        }
        std::array<IndexRun, 4> runs{};
        if (visible != nullptr) {
            const auto past = visible->circle_runs_past_sides(t, c, r, count);
            if (!past) return;
            runs = *past;
        }
        // Every run's ends are kept, so that what is left out between two kept points lies past
        // one side.
        auto steps_to_next_end = [&](std::size_t k) {
            std::size_t steps = count;
            for (const IndexRun& run : runs) {
                if (run.length == 0) continue;
                for (const std::size_t end : {run.first, (run.first + run.length - 1) % count}) {
                    const std::size_t ahead = (end + count - k) % count;
                    if (ahead > 0) steps = std::min(steps, ahead);
                }
            }
            return steps;
        };
        circle_scratch.clear();
        for (std::size_t k = 0; k < count;) {
            const bool left_out = std::any_of(runs.begin(), runs.end(),
                                              [&](const IndexRun& run) { return run.holds_inside(k, count); }) &&
                                  std::none_of(runs.begin(), runs.end(),
                                               [&](const IndexRun& run) { return run.ends_at(k, count); });
            if (!left_out) circle_scratch.push_back({c[0] + r * unit_circle[k][0], c[1] + r * unit_circle[k][1]});
            k += left_out ? steps_to_next_end(k) : 1;
        }
        add(std::span<const P>(circle_scratch));
    }

private:
    // Past the slack meet() allows a polygon cut this near the visible pixels, so that one holding
    // them is seen to.
    static constexpr double kFarCutMargin = 4;

    // The piece's points on the device. One reaching too far for the visible area to weigh is
    // first cut to a little past the visible pixels, its points mapped in double: what is left is
    // weighed as it lies there, and coverage no longer rounds along its far edges.
    std::vector<P> device_points(std::span<const P> points) const {
        std::vector<P> device(points.begin(), points.end());
        if (to_device == nullptr) return device;
        if (visible != nullptr) {
            std::vector<D> exact;
            exact.reserve(points.size());
            double magnitude = 0;
            for (const P& p : points) {
                exact.push_back(image_in_double(*to_device, p));
                magnitude = std::max({magnitude, std::fabs(exact.back()[0]), std::fabs(exact.back()[1])});
            }
            if (visible->too_far_to_weigh(magnitude)) {
                visible->clip(exact, kFarCutMargin);
                device.clear();
                for (const D& d : exact) device.push_back({static_cast<float>(d[0]), static_cast<float>(d[1])});
                return device;
            }
        }
        for (P& p : device) p = apply(*to_device, p[0], p[1]);
        return device;
    }

    std::vector<P> unit_circle;
    std::vector<P> circle_scratch;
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
    // A piece of no length (a dash of none) shows as its round caps' dot.
    if (n > 0 && style.cap == 1 && std::all_of(pts.begin(), pts.end(), [&](const P& p) { return p == pts[0]; })) {
        out.circle(pts[0], hw);
        return;
    }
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

// How far the pen of a miter- or bevel-joined stroke may turn over the pieces of a line dropped
// into one. Its outline is the pieces swept by the pen and the joins between them, each join
// within the angle between the pens on either side. A turn moves the pen's ends on the device by
// its image's length times the turn: within `max_turn` they move by less than the tolerance. Or,
// where every pen's image reaches far past the visible pixels (as a nearly singular transform
// stretches it along the line), the pieces there are bands between lines along those images
// through the pieces' ends, and a turn of the images moves those lines across the pixels by their
// distance from the line times the turn: within the tolerance when the images turn by less than
// the tolerance over that distance.
class PenTurns {
public:
    PenTurns(const RasterTransform& t, double hw, double max_turn, const PolylineBounds* window)
        : t_(t), hw_(hw), max_turn_(max_turn), window_(window) {}

    // Starts a run at the anchor with the piece to p.
    void start(P anchor, P p) {
        anchor_ = anchor;
        first_ = direction(anchor, p);
        const D pen = pen_image(anchor, p);
        first_image_ = std::atan2(pen[1], pen[0]);
        turns_ = image_turns_ = {0, 0};
        shortest_image_ = std::hypot(pen[0], pen[1]);
        farthest_ = std::max(farthest(anchor), farthest(p));
    }
    // Whether the run can take the piece from `from` to p as well, its chord then from the anchor
    // to p; if it can, it does.
    bool take(P from, P p) {
        if (from[0] == p[0] && from[1] == p[1]) return true;
        const auto turns = widened(turns_, direction(from, p) - first_);
        const D pen = pen_image(from, p);
        const auto image_turns = widened(image_turns_, std::atan2(pen[1], pen[0]) - first_image_);
        const double shortest = std::min(shortest_image_, std::hypot(pen[0], pen[1]));
        const double far = std::max(farthest_, farthest(p));
        const D chord = pen_image(anchor_, p);
        const bool near_enough = turns.second - turns.first <= max_turn_;
        const bool far_enough = window_ != nullptr &&
                                (image_turns.second - image_turns.first) * far <= kCoverageTolerance &&
                                std::min(shortest, std::hypot(chord[0], chord[1])) >= 3 * far;
        if (!near_enough && !far_enough) return false;
        turns_ = turns;
        image_turns_ = image_turns;
        shortest_image_ = shortest;
        farthest_ = far;
        return true;
    }

private:
    static double direction(P from, P to) {
        return std::atan2(static_cast<double>(to[1]) - from[1], static_cast<double>(to[0]) - from[0]);
    }
    static std::pair<double, double> widened(std::pair<double, double> range, double turn) {
        turn = std::remainder(turn, 2 * std::numbers::pi);
        return {std::min(range.first, turn), std::max(range.second, turn)};
    }
    // The image of the pen across the piece from a to b: its half width along the piece's normal.
    D pen_image(P a, P b) const {
        const double dx = static_cast<double>(b[0]) - a[0], dy = static_cast<double>(b[1]) - a[1];
        const double len = std::hypot(dx, dy);
        if (!(len > 0)) return {0, 0};
        const double nx = -dy / len * hw_, ny = dx / len * hw_;
        return {t_.m0 * nx + t_.m1 * ny, t_.m2 * nx + t_.m3 * ny};
    }
    // How far the image of p is from the farthest corner of the window.
    double farthest(P p) const {
        if (window_ == nullptr) return INFINITY;
        const P d = apply(t_, p[0], p[1]);
        const double x = d[0], y = d[1];
        return std::hypot(std::max(std::fabs(x - window_->min_x), std::fabs(x - window_->max_x)),
                          std::max(std::fabs(y - window_->min_y), std::fabs(y - window_->max_y)));
    }

    const RasterTransform& t_;
    double hw_, max_turn_;
    const PolylineBounds* window_;
    P anchor_{};
    double first_ = 0, first_image_ = 0, shortest_image_ = 0, farthest_ = 0;
    std::pair<double, double> turns_{}, image_turns_{};
};

// Drops the points of a polyline that its stroke does not need. A stroke with round joins is the
// polyline's image swept by the image of the pen's disc, so a polyline moved by a little on the
// device gives a stroke moved by as little: a point is dropped when the segment from the last
// point kept to the next one passes within a point's tolerance of it and of each point dropped
// before it since, all in order along that segment (where the line turns back, the point is
// kept). A point's tolerance is well under a level of coverage, or the rounding its image gets in
// float where that is larger (its terms are far larger than the visible pixels under a nearly
// singular transform). A curve under such a transform is split into thousands of pieces whose
// images lie along one line, each with a join crossing the visible pixels; this keeps a few. Cap
// directions are kept where the caps are not round. Miter and bevel joins follow the pen's turns
// as well: with `turns`, the pieces dropped into one must also keep within them.
void drop_points_within_tolerance(Polyline& line, const RasterTransform& t, bool keep_cap_directions,
                                  PenTurns* turns) {
    std::vector<P>& points = line.points;
    const std::size_t n = points.size();
    if (n < 3) return;
    auto device = [&t](P p) { return image_in_double(t, p); };
    auto tolerance = [&t](P p) {
        const double x = std::fabs(p[0]), y = std::fabs(p[1]);
        const double terms = std::max(std::fabs(t.m0) * x + std::fabs(t.m1) * y + std::fabs(t.m4),
                                      std::fabs(t.m2) * x + std::fabs(t.m3) * y + std::fabs(t.m5));
        return kCoverageTolerance + terms * std::numeric_limits<float>::epsilon();
    };
    auto droppable = [&](std::size_t i) {
        if (line.closed) return true;
        return i > 0 && i + 1 < n && !(keep_cap_directions && (i == 1 || i + 2 == n));
    };
    std::vector<P> kept{points[0]};
    kept.reserve(n + 1);
    // The run from the anchor: its first segment's unit direction, the slopes against it that a
    // segment from the anchor may take to pass near every point dropped, and where the last point
    // kept lies in that frame.
    D anchor{}, axis{};
    double lowest = 0, highest = 0, last_along = 0, last_across = 0;
    std::size_t last_index = 0;
    // The points of the line in order, its first again after its last when it is closed.
    for (std::size_t i = 1; i < (line.closed ? n + 1 : n); ++i) {
        const P p = points[i % n];
        const D d = device(p);
        const double along = axis[0] * (d[0] - anchor[0]) + axis[1] * (d[1] - anchor[1]);
        const double across = axis[0] * (d[1] - anchor[1]) - axis[1] * (d[0] - anchor[0]);
        if (last_index > 0 && last_along > 0 && droppable(last_index)) {
            const double reach = tolerance(kept.back());
            const double low = std::max(lowest, (last_across - reach) / last_along);
            const double high = std::min(highest, (last_across + reach) / last_along);
            if (along > last_along && across >= low * along && across <= high * along &&
                (turns == nullptr || turns->take(points[last_index], p))) {
                kept.back() = p;
                lowest = low;
                highest = high;
                last_along = along;
                last_across = across;
                last_index = i % n;
                continue;
            }
        }
        anchor = device(kept.back());
        const double dx = d[0] - anchor[0], dy = d[1] - anchor[1], len = std::hypot(dx, dy);
        axis = len > 0 ? D{dx / len, dy / len} : D{0, 0};
        lowest = -INFINITY;
        highest = INFINITY;
        last_along = len;
        last_across = 0;
        last_index = i % n;
        if (turns != nullptr) turns->start(kept.back(), p);
        kept.push_back(p);
    }
    if (line.closed) kept.pop_back();  // the first point again
    points = std::move(kept);
}

PolylineBounds grown_box(const PixelBounds& box, double margin) {
    return {static_cast<float>(box.x0 - margin), static_cast<float>(box.y0 - margin),
            static_cast<float>(box.x1 + margin), static_cast<float>(box.y1 + margin)};
}

// Where a walk along a line is in the dash pattern: the entry, the length left of it and whether
// it is on. An empty pattern is a solid line, on all along.
class DashPosition {
public:
    DashPosition(std::span<const float> pattern, double total, float offset) : pattern_(pattern), total_(total) {
        if (pattern.empty()) return;
        double phase = std::fmod(static_cast<double>(offset), total);
        if (phase < 0) phase += total;
        // A dash of no length where the line starts is still there: its caps draw a dot.
        while (phase >= pattern[index_] && (phase > 0 || pattern[index_] > 0)) {
            phase -= pattern[index_];
            index_ = (index_ + 1) % pattern.size();
        }
        left_ = pattern[index_] - phase;
        on_ = index_ % 2 == 0;
    }

    bool on() const { return on_; }
    double left() const { return left_; }
    void consume(double length) { left_ -= length; }
    void next() {
        on_ = !on_;
        index_ = (index_ + 1) % pattern_.size();
        left_ = pattern_[index_];
    }
    // Moves `length` on without cutting, whole cycles at once.
    void skip(double length) {
        if (pattern_.empty() || length < left_) {
            left_ -= length;
            return;
        }
        length -= left_;
        next();
        // A whole cycle from the start of any entry comes back to that entry.
        length = std::fmod(length, total_);
        while (length >= left_) {
            length -= left_;
            next();
        }
        left_ -= length;
    }

private:
    std::span<const float> pattern_;
    double total_ = 0;
    std::size_t index_ = 0;
    double left_ = INFINITY;
    bool on_ = true;
};

// What the dash pieces of a stroke cost where they can meet the visible pixels: a unit for each
// piece, and as many as the visible pixels its outline spans across and down, which its edges
// cross in coverage. A dash under a nearly singular transform is a sliver reaching across all
// of them.
class DashWork {
public:
    explicit DashWork(const StrokeReach& reach)
        : t_(reach.to_device),
          box_(*reach.visible),
          cap_reach_(std::hypot(reach.spread.across, reach.spread.along)),
          join_reach_(reach.spread.across * std::max(1.0f, reach.spread.miter_limit)),
          most_(kDashWorkPerVisiblePixel * (static_cast<double>(box_.max_x) - box_.min_x) *
                (static_cast<double>(box_.max_y) - box_.min_y)) {}

    bool over() const { return spent_ > most_; }

    // The piece's outline lies within its points' images grown by the image of a disc as wide as
    // its reach from them: its caps, and its joins when it has any.
    void add(const Polyline& piece) {
        spent_ += 1;
        double min_x = INFINITY, min_y = INFINITY, max_x = -INFINITY, max_y = -INFINITY;
        for (const P& p : piece.points) {
            const P d = apply(t_, p[0], p[1]);
            min_x = std::min<double>(min_x, d[0]);
            min_y = std::min<double>(min_y, d[1]);
            max_x = std::max<double>(max_x, d[0]);
            max_y = std::max<double>(max_y, d[1]);
        }
        const double r = std::max(cap_reach_, piece.points.size() > 2 ? join_reach_ : 0.0);
        const double ex = r * std::hypot(t_.m0, t_.m1), ey = r * std::hypot(t_.m2, t_.m3);
        const double across = std::min<double>(max_x + ex, box_.max_x) - std::max<double>(min_x - ex, box_.min_x);
        const double down = std::min<double>(max_y + ey, box_.max_y) - std::max<double>(min_y - ey, box_.min_y);
        spent_ += std::max(0.0, across) + std::max(0.0, down);
    }

private:
    const RasterTransform& t_;
    PolylineBounds box_;
    double cap_reach_, join_reach_, most_;
    double spent_ = 0;
};

// Cuts one line into its "on" pieces, walking it stretch by stretch.
class LineCutter {
public:
    // With `work`, the cutter stops once the pieces cut, by any cutter sharing it, cost more than
    // it allows: over().
    LineCutter(std::span<const float> pattern, double total, float offset, DashWork* work)
        : position_(pattern, total, offset), work_(work) {
        started_on_ = position_.on();
    }

    bool over() const { return work_ != nullptr && work_->over(); }

    void begin(P start) {
        if (position_.on()) current_.points.push_back(start);
    }
    // Along the straight stretch from a to b, cutting it where the pattern switches.
    void walk(P a, P b) {
        double seg = length(a, b);
        while (seg > 0) {
            if (position_.left() >= seg) {
                position_.consume(seg);
                if (position_.on()) current_.points.push_back(b);
                break;
            }
            const double t = position_.left() / seg;
            const P cut{a[0] + static_cast<float>(t) * (b[0] - a[0]), a[1] + static_cast<float>(t) * (b[1] - a[1])};
            current_.points.push_back(cut);
            if (position_.on()) {
                if (current_.points.size() >= 2) keep(std::move(current_));
                current_ = Polyline{};
                if (over()) return;
            }
            position_.next();
            seg -= length(a, cut);
            a = cut;
        }
    }
    // Over a stretch of this length that can draw nothing, to `resume`: a piece on across it
    // ends before it and goes on after it.
    void skip(double stretch, P resume) {
        if (position_.on() && current_.points.size() >= 2) keep(std::move(current_));
        if (pieces_.empty()) first_from_start_ = false;
        current_ = Polyline{};
        skipped_ = true;
        position_.skip(stretch);
        if (position_.on()) current_.points.push_back(resume);
    }
    void finish(const Polyline& line, std::vector<Polyline>& out) {
        const bool last_to_end = position_.on() && current_.points.size() >= 2;
        if (last_to_end) keep(std::move(current_));
        if (line.closed && started_on_ && first_from_start_ && last_to_end && pieces_.size() >= 2) {
            Polyline& last = pieces_.back();
            Polyline& first = pieces_.front();
            last.points.insert(last.points.end(), first.points.begin() + 1, first.points.end());
            pieces_.front() = std::move(last);
            pieces_.pop_back();
        } else if (line.closed && started_on_ && last_to_end && !skipped_ && pieces_.size() == 1 &&
                   pieces_.front().points.size() >= line.points.size()) {
            pieces_.front().closed = true;  // never switched off: the whole closed line
        }
        for (Polyline& piece : pieces_) out.push_back(std::move(piece));
    }

private:
    void keep(Polyline&& piece) {
        if (work_ != nullptr) work_->add(piece);
        pieces_.push_back(std::move(piece));
    }

    DashPosition position_;
    DashWork* work_;
    std::vector<Polyline> pieces_;
    Polyline current_;
    bool started_on_ = true;
    bool first_from_start_ = true;
    bool skipped_ = false;
};

}  // namespace

// The visible pixels grown by how far the stroke's outline reaches from its line: half the width,
// times the miter limit for miter joins and the square root of 2 for square caps, scaled by
// the transform's largest stretch (its Frobenius norm bounds it), and 2 pixels for anti-aliasing
// and rounding. A hairline is one device pixel wide whatever the transform.
std::optional<StrokeReach> stroke_reach(const PixelBounds& visible, const StrokeStyle& style, const RasterTransform& t) {
    if (!std::isfinite(style.width) || style.width < 0) return std::nullopt;
    const bool hairline = style.width == 0;
    const double hw = hairline ? 0.5 : style.width / 2.0;
    const RasterTransform to_device = hairline ? RasterTransform{} : t;
    double factor = 1;
    if (style.cap == 2) factor = std::numbers::sqrt2;
    if (style.join == 0) factor = std::max<double>(factor, style.miter_limit);
    const double stretch = std::hypot(std::hypot(to_device.m0, to_device.m1), std::hypot(to_device.m2, to_device.m3));
    const double margin = hw * factor * stretch + 2;
    if (!std::isfinite(margin)) return std::nullopt;
    const StrokeSpread spread{hw, style.cap == 0 ? 0 : hw, !hairline && style.join == 0 ? style.miter_limit : 0.0f};
    return StrokeReach{to_device, grown_box(visible, margin), grown_box(visible, 2), spread};
}

std::vector<Polyline> dash_polylines(std::span<const Polyline> lines, std::span<const float> pattern, float offset,
                                     const StrokeReach* reach) {
    double total = 0;
    for (float v : pattern) total += v;
    if (!pattern.empty() && !(total > 0)) pattern = {};
    if (pattern.empty() && reach == nullptr) return {lines.begin(), lines.end()};
    // A pattern far finer than the line (an author's 0.001 pt dash over a long path) would make
    // more pieces than pixels: such a line is stroked solid. Only the length that can reach the
    // pixels counts.
    if (!pattern.empty()) {
        double path_length = 0;
        for (const Polyline& line : lines) {
            const std::size_t n = line.points.size();
            for (std::size_t i = 0; i < segment_count(line); ++i) {
                const P a = line.points[i], b = line.points[(i + 1) % n];
                if (const auto within = reach_interval(a, b, reach))
                    path_length += (within->second - within->first) * length(a, b);
            }
        }
        if (path_length / total * static_cast<double>(pattern.size()) > kMaxDashPieces) pattern = {};
    }
    const std::optional<DashWindow> window = pattern.empty() ? std::nullopt : DashWindow::of(reach);
    std::optional<DashWork> work;
    if (window) work.emplace(*reach);
    std::vector<Polyline> out;
    for (const Polyline& line : lines) {
        if (pattern.empty() && within_reach(line, reach)) {
            out.push_back(line);
            continue;
        }
        LineCutter cutter(pattern, total, offset, work ? &*work : nullptr);
        cutter.begin(line.points.front());
        const std::size_t n = line.points.size();
        for (std::size_t i = 0; i < segment_count(line); ++i) {
            const P a = line.points[i], b = line.points[(i + 1) % n];
            auto within = reach_interval(a, b, reach);
            if (within && window) {
                // A line's own ends have caps, which the window weighs along with the dashes' ends.
                const bool starts = line.closed || i > 0, ends = line.closed || i + 2 < n;
                const double start_reach = starts ? window->corner_reach(line.points[(i + n - 1) % n], a, b) : -1;
                const double end_reach = ends ? window->corner_reach(a, b, line.points[(i + 2) % n]) : -1;
                within = window->narrow(a, b, *within, start_reach, end_reach);
            }
            if (!within) {
                cutter.skip(length(a, b), b);
                continue;
            }
            const P from = within->first > 0 ? lerp(a, b, within->first) : a;
            const P to = within->second < 1 ? lerp(a, b, within->second) : b;
            if (within->first > 0) cutter.skip(length(a, from), from);
            cutter.walk(from, to);
            if (cutter.over()) return dash_polylines(lines, {}, offset, reach);
            if (within->second < 1) cutter.skip(length(to, b), b);
        }
        cutter.finish(line, out);
    }
    return out;
}

namespace {

// Fills the polylines at `share` of their coverage.
std::optional<PixelBounds> fill_polylines_at(std::span<const Polyline> lines, Pixmap& target, const RasterPaint& paint,
                                             FillRule rule, const ClipMask* clip, float share) {
    if (lines.empty()) return std::nullopt;
    std::optional<CoverageMask> mask = rasterize_coverage(lines, rule, target.width, target.height, paint.anti_alias,
                                                          visible_bounds(target, clip));
    if (!mask) return std::nullopt;
    if (share < 1)
        for (std::uint8_t& v : mask->coverage) v = static_cast<std::uint8_t>(std::lround(v * share));
    return paint_coverage(target, *mask, paint, clip);
}

// How a dash pattern covers its line: the share of each period its dashes cover, a square cap
// reaching `cap` past either end of a dash of some length (a dash of none draws nothing), and
// how far the length covered from the start of the first dash runs ahead of or behind that
// share of the length walked, from most behind to most ahead, in pattern units.
struct DashCover {
    double share = 0, swing = 0;
};

DashCover dash_cover(std::span<const float> pattern, double total, double cap) {
    // The starts and lengths of the drawn dashes; each covers from a cap before its start up to
    // the next one's cover, which starts after it ends.
    std::vector<std::pair<double, double>> dashes;
    double at = 0;
    for (std::size_t i = 0; i < pattern.size(); at += pattern[i], ++i)
        if (i % 2 == 0 && pattern[i] > 0) dashes.emplace_back(at, pattern[i]);
    std::vector<std::pair<double, double>> covers;  // covered, then not, for each drawn dash
    double covered = 0;
    for (std::size_t j = 0; j < dashes.size(); ++j) {
        const double next = j + 1 < dashes.size() ? dashes[j + 1].first : dashes.front().first + total;
        const double cover = std::min(dashes[j].second + 2 * cap, next - dashes[j].first);
        covers.emplace_back(cover, next - dashes[j].first - cover);
        covered += cover;
    }
    DashCover result;
    result.share = covered / total;
    double ahead = 0, most = 0, least = 0;
    for (const auto& [cover, gap] : covers) {
        ahead += cover * (1 - result.share);
        most = std::max(most, ahead);
        ahead -= gap * result.share;
        least = std::min(least, ahead);
    }
    result.swing = most - least;
    return result;
}

// The turn between the stretches from a to b and from b to c, in radians (0 where one has no length).
double turn_at(P a, P b, P c) {
    const double ux = static_cast<double>(b[0]) - a[0], uy = static_cast<double>(b[1]) - a[1];
    const double vx = static_cast<double>(c[0]) - b[0], vy = static_cast<double>(c[1]) - b[1];
    if ((ux == 0 && uy == 0) || (vx == 0 && vy == 0)) return 0;
    return std::fabs(std::atan2(ux * vy - uy * vx, ux * vx + uy * vy));
}

// Whether the dashes are far finer than the pixels wherever the lines can reach them. Each dash
// (its caps butt or square) of a straight stretch is a strip across the stroke, between lines
// along the pen's image on the device; a length along the line is that length's image times
// |det| over the pen's image across them. A pixel's part of the solid stroke is convex: the
// lengths of its chords across the line rise and then fall, each to at most the pixel's diagonal.
// So the strips in it cover its area at the dashes' share, wrong by at most half the swing of
// their cover (measured across the strips) times the chords' rise and fall, twice the diagonal:
// within the tolerance of the pixel's area when that is. The line must also turn by no more than
// `max_turn` there, so that a join adds nothing visible whether a dash holds it or not.
bool dashes_finer_than_pixels(std::span<const Polyline> lines, double swing, const StrokeReach& reach,
                              double max_turn) {
    const RasterTransform& t = reach.to_device;
    for (const Polyline& line : lines) {
        const std::size_t n = line.points.size();
        for (std::size_t i = 0; i < segment_count(line); ++i) {
            const P a = line.points[i], b = line.points[(i + 1) % n];
            if (!reach_interval(a, b, &reach)) continue;
            const double dx = static_cast<double>(b[0]) - a[0], dy = static_cast<double>(b[1]) - a[1];
            const double len = std::hypot(dx, dy);
            if (!(len > 0)) continue;
            const double pen = std::hypot(t.m0 * -dy + t.m1 * dx, t.m2 * -dy + t.m3 * dx) / len;
            const double det = static_cast<double>(t.m0) * t.m3 - static_cast<double>(t.m1) * t.m2;
            if (!(swing * std::fabs(det) / pen * std::numbers::sqrt2 <= kCoverageTolerance)) return false;
            const bool corner_before = line.closed || i > 0, corner_after = line.closed || i + 2 < n;
            if (corner_before && !(turn_at(line.points[(i + n - 1) % n], a, b) <= max_turn)) return false;
            if (corner_after && !(turn_at(a, b, line.points[(i + 2) % n]) <= max_turn)) return false;
        }
    }
    return true;
}

}  // namespace

std::optional<PixelBounds> fill_polylines(std::span<const Polyline> lines, Pixmap& target, const RasterPaint& paint,
                                          FillRule rule, const ClipMask* clip) {
    return fill_polylines_at(lines, target, paint, rule, clip, 1);
}

std::vector<Polyline> flatten_fill_path(std::span<const RasterSeg> path, const Pixmap& target, const RasterTransform& t,
                                        const ClipMask* clip) {
    const PixelBounds visible = visible_bounds(target, clip);
    if (visible.empty()) return {};
    const PolylineBounds keep = grown_box(visible, 1);
    return flatten_raster_path(path, t, &keep);
}

std::optional<PixelBounds> raster_fill_path(std::span<const RasterSeg> path, Pixmap& target, const RasterPaint& paint,
                                            FillRule rule, const RasterTransform& t, const ClipMask* clip) {
    return fill_polylines(flatten_fill_path(path, target, t, clip), target, paint, rule, clip);
}

StrokeOutline stroke_outline(std::span<const RasterSeg> path, const StrokeStyle& style, const RasterTransform& t,
                             const PixelBounds* visible) {
    if (!std::isfinite(style.width) || style.width < 0) return {};
    const bool hairline = style.width == 0;
    if (!hairline && !invertible(t)) return {};
    const float hw = hairline ? 0.5f : style.width / 2;
    // What lies farther than the outline can reach from the visible pixels draws nothing: it is
    // flattened coarsely (unless dashed, where its length counts) and left out of the outline.
    std::optional<StrokeReach> reach;
    if (visible != nullptr) reach = stroke_reach(*visible, style, t);
    const bool coarse = !style.dash && reach;
    // Flattened with device precision and stroked in user space (a hairline in device space).
    const PolylineBounds* keep = coarse ? &reach->box : nullptr;
    std::vector<Polyline> lines =
        hairline ? flatten_raster_path(path, t, keep) : flatten_raster_path_in_path_units(path, t, keep);
    std::vector<float> pattern;
    float offset = 0;
    if (style.dash) {
        pattern = *style.dash;
        offset = style.dash_offset;
        if (hairline) {
            // Dash lengths are user lengths: measure them in device pixels along with the line.
            const float scale = std::sqrt(std::fabs(t.m0 * t.m3 - t.m1 * t.m2));
            for (float& v : pattern) v *= scale;
            offset *= scale;
        }
    }
    // How far the pen's direction may turn and move the outline by no more than the tolerance on
    // the device: its ends move by its half width's largest image times the turn, and a miter's
    // tip by up to the limit squared times that. (A hairline is a device line with bevel joins.)
    const double pen = hairline ? hw : hw * std::hypot(std::hypot(t.m0, t.m1), std::hypot(t.m2, t.m3));
    const bool mitred = !hairline && style.join == 0;
    const double max_turn =
        kCoverageTolerance / (mitred ? pen * std::max(1.0f, style.miter_limit * style.miter_limit) : pen);
    StrokeOutline result;
    if (!pattern.empty() && reach && style.cap != 1) {
        double total = 0;
        for (const float v : pattern) total += v;
        const DashCover cover = total > 0 ? dash_cover(pattern, total, style.cap == 2 ? hw : 0) : DashCover{};
        if (total > 0 && dashes_finer_than_pixels(lines, cover.swing, *reach, max_turn)) {
            result.share = static_cast<float>(cover.share);
            if (!(result.share > 0)) return {};
            pattern.clear();
        }
    }
    lines = dash_polylines(lines, pattern, offset, reach ? &*reach : nullptr);
    // Round joins make a stroke, or each of its dashes, the line swept by the pen: it needs the
    // line only as finely as the device shows it. Other joins need it as finely as the device
    // shows the pen's direction too.
    if (reach && !hairline) {
        std::optional<PenTurns> turns;
        if (style.join != 1) turns.emplace(t, hw, max_turn, &*reach->visible);
        for (Polyline& line : lines) drop_points_within_tolerance(line, t, style.cap != 1, turns ? &*turns : nullptr);
    }
    const float device_radius = hairline ? 0.5f : hw * std::sqrt(std::fabs(t.m0 * t.m3 - t.m1 * t.m2));
    Outline outline;
    outline.circle_points = std::clamp(saturating_cast<int>(std::ceil(device_radius * 2)), 16, 96);
    outline.to_device = hairline ? nullptr : &t;
    std::optional<VisibleArea> area;
    if (visible != nullptr) {
        outline.visible = &area.emplace(*visible);
        outline.bands.emplace(*area);
    }
    StrokeStyle used = style;
    if (hairline) used.join = 2;
    for (const Polyline& line : lines) {
        stroke_polyline(outline, line, used, hw);
        if (outline.covers_visible) {
            // One piece holds every visible pixel: the visible box stands for the stroke.
            const auto x0 = static_cast<float>(visible->x0), y0 = static_cast<float>(visible->y0);
            const auto x1 = static_cast<float>(visible->x1), y1 = static_cast<float>(visible->y1);
            result.polygons = {Polyline{{{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}, true}};
            return result;
        }
    }
    if (outline.bands) outline.bands->merge_into(outline.polygons, *area);
    result.polygons = std::move(outline.polygons);
    return result;
}

std::optional<PixelBounds> raster_stroke_path(std::span<const RasterSeg> path, Pixmap& target, const RasterPaint& paint,
                                              const StrokeStyle& style, const RasterTransform& t, const ClipMask* clip) {
    const PixelBounds visible = visible_bounds(target, clip);
    if (visible.empty()) return std::nullopt;
    const StrokeOutline outline = stroke_outline(path, style, t, &visible);
    return fill_polylines_at(outline.polygons, target, paint, FillRule::NonZero, clip, outline.share);
}

}  // namespace qm::raster
