#include "text/decoration_gaps.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace qm::text {
namespace {

using canvas::Pt;

constexpr double kFlat = 1e-12;
constexpr double kRootTolerance = 1e-10;
constexpr int kBisections = 48;

double via_f32(Pt p) { return static_cast<double>(canvas::pt_to_f32(p)); }

struct Point {
    double x;
    double y;
};

// The extent of candidate x values of one glyph.
struct Extent {
    double lo = std::numeric_limits<double>::infinity();
    double hi = -std::numeric_limits<double>::infinity();
    void add(double x) {
        if (!std::isfinite(x)) return;
        lo = std::min(lo, x);
        hi = std::max(hi, x);
    }
};

struct Band {
    double top;
    double bottom;
    bool inside(const Point& p) const { return top < p.y && p.y < bottom; }
    bool misses(std::initializer_list<double> ys) const {
        const auto [lo, hi] = std::minmax(ys);
        return hi < top || lo > bottom;
    }
};

void line_candidates(const Point& p0, const Point& p1, const Band& band, Extent& extent) {
    if (std::abs(p1.y - p0.y) > kFlat) {
        for (double edge : {band.top, band.bottom}) {
            const double t = (edge - p0.y) / (p1.y - p0.y);
            if (t >= 0 && t < 1) extent.add(p0.x + t * (p1.x - p0.x));
        }
    }
    for (const Point& p : {p0, p1})
        if (band.inside(p)) extent.add(p.x);
}

void quad_candidates(const Point& p0, const Point& c, const Point& p2, const Band& band, Extent& extent) {
    auto at = [&](double t) { return (1 - t) * (1 - t) * p0.x + 2 * (1 - t) * t * c.x + t * t * p2.x; };
    for (double edge : {band.top, band.bottom}) {
        const double a = p0.y - 2 * c.y + p2.y, b = 2 * (c.y - p0.y), cc = p0.y - edge;
        std::vector<double> roots;
        if (std::abs(a) <= kFlat) {
            if (std::abs(b) > kFlat) roots.push_back(-cc / b);
        } else {
            const double d = b * b - 4 * a * cc;
            if (d >= 0) {
                roots.push_back((-b - std::sqrt(d)) / (2 * a));
                roots.push_back((-b + std::sqrt(d)) / (2 * a));
            }
        }
        for (double t : roots)
            if (t >= 0 && t < 1) extent.add(at(t));
    }
    for (const Point& p : {p0, c, p2})
        if (band.inside(p)) extent.add(p.x);
}

double bezier(double a, double b, double c, double d, double t) {
    const double u = 1 - t;
    return u * u * u * a + 3 * u * u * t * b + 3 * u * t * t * c + t * t * t * d;
}

void cubic_candidates(const Point& p0, const Point& c1, const Point& c2, const Point& p3, const Band& band,
                      Extent& extent) {
    std::vector<double> splits{0.0, 1.0};
    const double a = -p0.y + 3 * c1.y - 3 * c2.y + p3.y, b = 3 * p0.y - 6 * c1.y + 3 * c2.y, c = 3 * (c1.y - p0.y);
    auto add_split = [&](double v) {
        if (v >= 0 && v < 1) splits.push_back(v);
    };
    if (std::abs(a) <= kFlat) {
        if (std::abs(b) > kFlat) add_split(-c / (2 * b));
    } else {
        const double disc = 4 * b * b - 12 * a * c;
        if (disc >= 0) {
            add_split((-2 * b - std::sqrt(disc)) / (6 * a));
            add_split((-2 * b + std::sqrt(disc)) / (6 * a));
        }
    }
    std::sort(splits.begin(), splits.end());
    std::vector<double> kept;
    for (double v : splits)
        if (kept.empty() || v - kept.back() > kRootTolerance) kept.push_back(v);
    auto y_at = [&](double t) { return bezier(p0.y, c1.y, c2.y, p3.y, t); };
    auto x_at = [&](double t) { return bezier(p0.x, c1.x, c2.x, p3.x, t); };
    for (double edge : {band.top, band.bottom}) {
        auto f = [&](double t) { return y_at(t) - edge; };
        for (std::size_t i = 0; i + 1 < kept.size(); ++i) {
            const double ta = kept[i], tb = kept[i + 1];
            std::optional<double> root;
            if (ta < 1 && std::abs(f(ta)) <= kRootTolerance) root = ta;
            else if (tb < 1 && std::abs(f(tb)) <= kRootTolerance) root = tb;
            else if ((f(ta) < 0) != (f(tb) < 0)) {
                double lo = ta, hi = tb;
                for (int k = 0; k < kBisections && !root; ++k) {
                    const double m = (lo + hi) / 2;
                    const double fm = f(m);
                    if (std::abs(fm) <= kFlat) root = m;
                    else if ((f(lo) < 0) == (fm < 0)) lo = m;
                    else hi = m;
                }
                if (!root) root = (lo + hi) / 2;
            }
            if (root && *root < 1) extent.add(x_at(*root));
        }
    }
    for (const Point& p : {p0, c1, c2, p3})
        if (band.inside(p)) extent.add(p.x);
}

}  // namespace

void position_decoration_gaps(std::vector<DecorationGap>& gaps, const std::vector<fonts::ShapedGlyphOutline>& glyphs,
                              float skew, Pt font_size, Pt pen_start_x, Pt band_top, Pt band_bottom, Pt stroke_width) {
    if (glyphs.empty()) return;
    const double size = via_f32(font_size);
    const Band band{via_f32(band_top), via_f32(band_bottom)};
    const double shear = skew;
    const Pt pad = canvas::pt_from_f32(canvas::pt_to_f32(stroke_width) * 0.5f);
    Pt px = pen_start_x, py{};
    for (const fonts::ShapedGlyphOutline& glyph : glyphs) {
        const std::int32_t upm = std::max<std::int32_t>(glyph.units_per_em, 1);
        const double scale = size / upm;
        const double ox = static_cast<double>(canvas::pt_to_f32(canvas::pt_add(px, canvas::pt_mul_div(font_size, glyph.x_offset, upm))));
        const double oy = -static_cast<double>(canvas::pt_to_f32(canvas::pt_add(py, canvas::pt_mul_div(font_size, glyph.y_offset, upm))));
        auto place = [&](float x, float y) { return Point{(x + shear * y) * scale + ox, oy - y * scale}; };
        Extent extent;
        Point current{0, 0};
        for (const fonts::GlyphOutlineSegment& seg : glyph.segments) {
            switch (seg.kind) {
                case fonts::SegmentKind::MoveTo:
                    current = place(seg.v[0], seg.v[1]);
                    break;
                case fonts::SegmentKind::Close:
                    break;
                case fonts::SegmentKind::LineTo: {
                    const Point p1 = place(seg.v[0], seg.v[1]);
                    if (!band.misses({current.y, p1.y})) line_candidates(current, p1, band, extent);
                    current = p1;
                    break;
                }
                case fonts::SegmentKind::QuadTo: {
                    const Point c = place(seg.v[0], seg.v[1]), p2 = place(seg.v[2], seg.v[3]);
                    if (!band.misses({current.y, c.y, p2.y})) quad_candidates(current, c, p2, band, extent);
                    current = p2;
                    break;
                }
                case fonts::SegmentKind::CurveTo: {
                    const Point c1 = place(seg.v[0], seg.v[1]), c2 = place(seg.v[2], seg.v[3]),
                                p3 = place(seg.v[4], seg.v[5]);
                    if (!band.misses({current.y, c1.y, c2.y, p3.y})) cubic_candidates(current, c1, c2, p3, band, extent);
                    current = p3;
                    break;
                }
            }
        }
        if (std::isfinite(extent.lo) && std::isfinite(extent.hi) && extent.hi > extent.lo) {
            gaps.push_back({canvas::pt_sub(canvas::pt_from_f32(static_cast<float>(extent.lo)), pad),
                            canvas::pt_add(canvas::pt_from_f32(static_cast<float>(extent.hi)), pad)});
        }
        px = canvas::pt_add(px, canvas::pt_mul_div(font_size, glyph.x_advance, upm));
        py = canvas::pt_add(py, canvas::pt_mul_div(font_size, glyph.y_advance, upm));
    }
}

}  // namespace qm::text
