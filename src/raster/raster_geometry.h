#pragma once
// The rasteriser's geometry: pixel buffers, affine transforms, path segments and the polylines
// that coverage is computed from. Pixel buffers are premultiplied RGBA8, rows from the top.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "base/zeroed_bytes.h"

namespace qm::raster {

// At most 2^30 - 1 pixels in any buffer the rasteriser allocates.
inline constexpr std::uint64_t kMaxRasterPixels = 1073741823;

struct Pixmap {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    ZeroedBytes bytes;  // width * height * 4, premultiplied RGBA

    // A transparent pixmap; empty (0 x 0) when the size is 0 or above the pixel limit.
    static Pixmap transparent(std::uint32_t width, std::uint32_t height);
    std::uint64_t pixel_count() const { return std::uint64_t{width} * height; }
};

// A box of pixels: x0 <= x < x1, y0 <= y < y1.
struct PixelBounds {
    std::uint32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool empty() const { return x1 <= x0 || y1 <= y0; }
    friend bool operator==(const PixelBounds&, const PixelBounds&) = default;
};

// The pixels in both boxes; empty when they do not meet.
PixelBounds intersect_bounds(const PixelBounds& a, const PixelBounds& b);
// The smallest box holding both; an absent or empty box adds nothing.
std::optional<PixelBounds> unite_bounds(const std::optional<PixelBounds>& a, const std::optional<PixelBounds>& b);
// The box grown by `margin` pixels on every side, kept within width x height.
PixelBounds grow_bounds(const PixelBounds& box, std::uint64_t margin, std::uint32_t width, std::uint32_t height);

// The smallest box holding every pixel whose alpha is not 0; nothing when there is none.
std::optional<PixelBounds> painted_bounds(const Pixmap& pixels);
// The same, searched only within `within`: outside it every pixel must be transparent.
std::optional<PixelBounds> painted_bounds(const Pixmap& pixels, const PixelBounds& within);
// The pixels of a box inside the pixmap, row by row.
Pixmap crop_pixmap(const Pixmap& pixels, const PixelBounds& box);
// The same, taking the pixmap itself when the box is all of it.
Pixmap crop_pixmap(Pixmap&& pixels, const PixelBounds& box);

// A stretch of a clip's rows that all have the same bytes: from row y on, the row of the clip's
// bytes numbered `row`.
struct ClipRowRun {
    std::uint32_t y = 0;
    std::uint32_t row = 0;
    friend bool operator==(const ClipRowRun&, const ClipRowRun&) = default;
};

// The coverage of a clip on a width x height target: nothing is visible outside `box`; inside it
// each pixel has its byte, or, for a clip whose bytes are all 255 there (a rectangle on pixel
// edges), no bytes are kept. Rows that repeat (a rectangle's) are kept once. A clip costs the
// pixels of its box at most, not those of the target.
struct ClipMask {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    PixelBounds box;                  // within 0..width x 0..height; may be empty
    std::vector<std::uint8_t> bytes;  // rows of the box's width; empty: every pixel of the box is 255
    // The box's rows in stretches, by first row from box.y0; empty: each row of the box is the row
    // of `bytes` at the same place.
    std::vector<ClipRowRun> runs{};

    bool solid() const { return bytes.empty(); }
    // The byte at a pixel of the target; 0 outside the box.
    std::uint8_t at(std::uint32_t x, std::uint32_t y) const;
    // Row y of the box (y within it), its first byte at box.x0; null for a solid clip.
    const std::uint8_t* row(std::uint32_t y) const;
};

// The pixels of the target that painting through the clip can change.
PixelBounds visible_bounds(const Pixmap& target, const ClipMask* clip);

// x' = m0·x + m1·y + m4, y' = m2·x + m3·y + m5.
struct RasterTransform {
    float m0 = 1, m1 = 0, m2 = 0, m3 = 1, m4 = 0, m5 = 0;
    friend bool operator==(const RasterTransform&, const RasterTransform&) = default;
};

// outer × inner: inner is applied to a point first. Composed in double, rounded to f32.
RasterTransform concat(const RasterTransform& outer, const RasterTransform& inner);
RasterTransform translation(float x, float y);
RasterTransform scaling(float sx, float sy);
// Counter-clockwise by `radians` in a y-up space.
RasterTransform rotation(float radians);
std::array<float, 2> apply(const RasterTransform& t, float x, float y);
// The determinant, in double, must be finite and above 2^-52 in magnitude.
bool invertible(const RasterTransform& t);
std::optional<RasterTransform> inverse(const RasterTransform& t);

enum class RasterSegKind : std::uint32_t { MoveTo = 0, LineTo = 1, QuadTo = 2, CubicTo = 3, Close = 4 };
struct RasterSeg {
    RasterSegKind kind = RasterSegKind::Close;
    float c[6] = {0, 0, 0, 0, 0, 0};
};
using RasterPath = std::vector<RasterSeg>;

RasterSeg move_seg(float x, float y);
RasterSeg line_seg(float x, float y);
RasterSeg cubic_seg(float x1, float y1, float x2, float y2, float x, float y);
RasterSeg close_seg();

struct Polyline {
    std::vector<std::array<float, 2>> points;
    bool closed = false;
};

enum class FillRule : std::uint8_t { NonZero = 0, EvenOdd = 1 };

// Curves are split in halves down to this flatness (output units) or depth.
inline constexpr float kCurveFlatness = 0.18f;
inline constexpr int kCurveMaxDepth = 12;

// The path mapped through `t` and flattened. Points within 1e-6 of the previous one and
// non-finite points are dropped, segments before the first MoveTo ignored, and only
// polylines of two or more points kept.
std::vector<Polyline> flatten_raster_path(std::span<const RasterSeg> path, const RasterTransform& t);

struct PolylineBounds {
    float min_x, min_y, max_x, max_y;
};

// The same, with the parts of curves that lie wholly outside `keep` (output units) replaced by
// their chords: inside the box a fill of the result is that of the curve (what lies between a
// curve and its chord is within its control points' hull), and a curve far outside costs one
// point.
std::vector<Polyline> flatten_raster_path(std::span<const RasterSeg> path, const RasterTransform& t,
                                          const PolylineBounds* keep);
// The same with the points left in the path's own units: curves are split until their image
// under `t` is flat and kept as chords where that image lies wholly outside `keep`. Mapping
// flattened output points back through the inverse instead would amplify their rounding by the
// inverse's stretch, which a nearly singular `t` makes huge.
std::vector<Polyline> flatten_raster_path_in_path_units(std::span<const RasterSeg> path, const RasterTransform& t,
                                                        const PolylineBounds* keep);
// The box of every point; absent when there is none.
std::optional<PolylineBounds> polyline_bounds(std::span<const Polyline> lines);

// MoveTo, three LineTo, Close; a non-finite corner is left out.
RasterPath rect_path(float x, float y, float w, float h);

// The rectangle with quarter-circle corners of radius r, each one cubic (control distance
// 0.5522848 r); the plain rectangle when r is not positive.
RasterPath rounded_rect_path(float x, float y, float w, float h, float r);

}  // namespace qm::raster
