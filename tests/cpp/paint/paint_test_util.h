#pragma once
// Shared helpers of the paint tests: lengths from points or milli-points, and a compact dump of
// recorded commands with lengths in points ("MoveTo 18 20; LineTo 102 20; Fill"), so that
// expectations read like the worked values they come from.

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "canvas/canvas.h"
#include "canvas/debug_text.h"
#include "paint/box_geometry.h"

namespace qm::paint {
using canvas::Canvas;
}

namespace qm::paint {

inline Pt mpt(std::int64_t milli) { return canvas::pt_from_milli(milli); }
// Points given as a decimal literal; converted through milli-points so that 0.1 is exact.
inline Pt pts(double points) {
    return canvas::pt_from_milli(static_cast<std::int64_t>(points * 1000.0 + (points < 0 ? -0.5 : 0.5)));
}
// The colours and the box the border and shadow tests paint with, and the primaries of the
// gradient tests.
inline const canvas::Color kRed{1, 0, 0};
inline const canvas::Color kBlack{0, 0, 0};
inline const Rect kBox{pts(10), pts(20), pts(100), pts(50)};
inline const canvas::Color R{1, 0, 0}, G{0, 1, 0}, B{0, 0, 1};

inline CornerRadii radii(double tlh, double tlv, double trh, double trv, double brh, double brv, double blh,
                         double blv) {
    return CornerRadii{pts(tlh), pts(tlv), pts(trh), pts(trv), pts(brh), pts(brv), pts(blh), pts(blv)};
}
inline CornerRadii all_radii(double r) { return radii(r, r, r, r, r, r, r, r); }
inline EdgeInsets insets(double t, double r, double b, double l) { return EdgeInsets{pts(t), pts(r), pts(b), pts(l)}; }

// A length in points with up to three decimals and no trailing zeros ("12.5", "-0.063").
inline std::string pt_text(Pt p) {
    const std::int64_t m = canvas::pt_to_milli(p);
    const std::uint64_t a = m < 0 ? 0 - static_cast<std::uint64_t>(m) : static_cast<std::uint64_t>(m);
    std::string out = (m < 0 ? "-" : "") + std::to_string(a / 1000);
    std::uint64_t frac = a % 1000;
    if (frac != 0) {
        std::string digits = std::to_string(1000 + frac).substr(1);
        while (digits.back() == '0') digits.pop_back();
        out += "." + digits;
    }
    return out;
}

inline std::string color_text(const canvas::Color& c) {
    std::string out;
    canvas::append_f32(out, c.r);
    out += ' ';
    canvas::append_f32(out, c.g);
    out += ' ';
    canvas::append_f32(out, c.b);
    return out;
}

inline std::string f32_text(float v) {
    std::string out;
    canvas::append_f32(out, v);
    return out;
}

// One command in the compact form; kinds without a short form use the canvas debug text.
inline std::string command_text(const canvas::CanvasCommand& c) {
    using namespace canvas;
    auto pt2 = [](Pt x, Pt y) { return pt_text(x) + " " + pt_text(y); };
    if (auto* m = c.get_if<MoveTo>()) return "MoveTo " + pt2(m->x, m->y);
    if (auto* l = c.get_if<LineTo>()) return "LineTo " + pt2(l->x, l->y);
    if (auto* k = c.get_if<CurveTo>())
        return "CurveTo " + pt2(k->x1, k->y1) + ", " + pt2(k->x2, k->y2) + ", " + pt2(k->x, k->y);
    if (auto* r = c.get_if<DrawRect>()) return "DrawRect " + pt2(r->x, r->y) + " " + pt2(r->width, r->height);
    if (auto* r = c.get_if<ClipRect>()) return "ClipRect " + pt2(r->x, r->y) + " " + pt2(r->width, r->height);
    if (auto* p = c.get_if<ClipPath>()) return p->evenodd ? "ClipPath evenodd" : "ClipPath";
    if (auto* f = c.get_if<SetFillColor>()) return "SetFillColor " + color_text(f->color);
    if (auto* s = c.get_if<SetStrokeColor>()) return "SetStrokeColor " + color_text(s->color);
    if (auto* w = c.get_if<SetLineWidth>()) return "SetLineWidth " + pt_text(w->width);
    if (auto* cap = c.get_if<SetLineCap>()) return "SetLineCap " + std::to_string(cap->cap);
    if (auto* o = c.get_if<SetOpacity>()) return "SetOpacity " + f32_text(o->fill) + " " + f32_text(o->stroke);
    if (auto* d = c.get_if<SetDash>()) {
        std::string out = "SetDash [";
        for (std::size_t i = 0; i < d->pattern.size(); ++i) out += (i ? " " : "") + pt_text(d->pattern[i]);
        return out + "] " + pt_text(d->phase);
    }
    if (c.is<SaveState>()) return "SaveState";
    if (c.is<RestoreState>()) return "RestoreState";
    if (c.is<ClosePath>()) return "ClosePath";
    if (c.is<Fill>()) return "Fill";
    if (c.is<FillEvenOdd>()) return "FillEvenOdd";
    if (c.is<Stroke>()) return "Stroke";
    return debug_text(c);
}

// Commands joined with "; ".
inline std::string dump(const std::vector<canvas::CanvasCommand>& commands, std::size_t from = 0) {
    std::string out;
    for (std::size_t i = from; i < commands.size(); ++i) {
        if (i > from) out += "; ";
        out += command_text(commands[i]);
    }
    return out;
}

inline Canvas fresh_canvas() { return canvas::canvas_new(pts(600), pts(800)); }

// A canvas that folds the given affine transform.
inline Canvas folding_canvas(double a, double b, double c, double d, double e, double f) {
    Canvas canvas = fresh_canvas();
    canvas::canvas_begin_folding(canvas, canvas::CanvasMatrix::affine(a, b, c, d, e, f));
    return canvas;
}

}  // namespace qm::paint

namespace qm::canvas {
inline void PrintTo(const CanvasCommand& command, std::ostream* os) { *os << debug_text(command); }
inline void PrintTo(const Pt& p, std::ostream* os) { *os << debug_text(p); }
}  // namespace qm::canvas
