#pragma once
// SVG path data (the `d` attribute, SVG 1.1 §8.3) read into absolute moves, lines, cubic
// curves and closes: relative commands, quadratic curves and elliptical arcs never leave this
// reader. Also the arc conversion itself (SVG 1.1 Appendix F.6), for callers that meet arcs
// elsewhere.

#include <cstdint>
#include <string_view>
#include <vector>

namespace qm::css {

// One segment in absolute user units. MoveTo and LineTo keep their point in x, y; CurveTo uses
// all six (two control points, then the end point); Close uses none.
struct PathSeg {
    enum class Kind : std::uint8_t { MoveTo = 0, LineTo = 1, CurveTo = 2, Close = 3 };
    Kind kind = Kind::MoveTo;
    float x1 = 0, y1 = 0, x2 = 0, y2 = 0, x = 0, y = 0;

    static PathSeg move_to(float x, float y) { return {Kind::MoveTo, 0, 0, 0, 0, x, y}; }
    static PathSeg line_to(float x, float y) { return {Kind::LineTo, 0, 0, 0, 0, x, y}; }
    static PathSeg curve_to(float x1, float y1, float x2, float y2, float x, float y) {
        return {Kind::CurveTo, x1, y1, x2, y2, x, y};
    }
    static PathSeg close() { return {Kind::Close, 0, 0, 0, 0, 0, 0}; }
    friend bool operator==(const PathSeg&, const PathSeg&) = default;
};

// Every segment that reads, in order. Reading stops at the first place where a pass over the
// text makes no progress (a stray character, numbers with no command to take them, an
// unreadable number), keeping what was built: SVG's "render up to the first error".
[[nodiscard]] std::vector<PathSeg> parse_svg_path_data(std::string_view text);

// An elliptical arc from the start point to the end point.
struct ArcParams {
    float start_x = 0, start_y = 0;
    float rx = 0, ry = 0;
    float rotation_deg = 0;  // of the ellipse's x axis
    bool large_arc = false;
    bool sweep = false;
    float end_x = 0, end_y = 0;
};

// Cubic curves of at most a quarter turn each; one LineTo to the end when a radius is zero or
// the end is the start.
[[nodiscard]] std::vector<PathSeg> svg_arc_to_curves(const ArcParams& arc);

}  // namespace qm::css
