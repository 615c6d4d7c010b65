#pragma once
// Filling and stroking paths onto a pixmap. A stroke is the union of one quadrilateral per
// segment, the joins and the caps, built in user space so that a skewed or scaled transform
// widens it as the page would.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "raster/paint.h"
#include "raster/raster_geometry.h"

namespace qm::raster {

struct StrokeStyle {
    // Alternating on and off lengths, an even count, all finite and not negative.
    std::optional<std::vector<float>> dash;
    float dash_offset = 0;
    // 0 strokes a hairline one device pixel wide.
    float width = 1;
    float miter_limit = 4;
    std::uint8_t cap = 0;   // 0 butt, 1 round, 2 square
    std::uint8_t join = 0;  // 0 miter, 1 round, other bevel
};

// Both return the box of pixels they may have changed (nothing when none). A fill is the path
// flattened for the target, then its polylines filled.
std::optional<PixelBounds> raster_fill_path(std::span<const RasterSeg> path, Pixmap& target, const RasterPaint& paint,
                                            FillRule rule, const RasterTransform& t, const ClipMask* clip);
std::optional<PixelBounds> raster_stroke_path(std::span<const RasterSeg> path, Pixmap& target, const RasterPaint& paint,
                                              const StrokeStyle& style, const RasterTransform& t, const ClipMask* clip);
// The path mapped through `t` and flattened, its curves beyond the pixels visible through the
// clip replaced by chords; nothing when no pixel is visible.
std::vector<Polyline> flatten_fill_path(std::span<const RasterSeg> path, const Pixmap& target, const RasterTransform& t,
                                        const ClipMask* clip);
// Fills device polylines (each implicitly closed) onto the target through the clip.
std::optional<PixelBounds> fill_polylines(std::span<const Polyline> lines, Pixmap& target, const RasterPaint& paint,
                                          FillRule rule, const ClipMask* clip);

// The device polygons, each convex, whose union filled with the nonzero rule is the stroke at
// `share` of its coverage; what raster_stroke_path fills. Given the visible pixels, pieces that
// cannot change them are left out, a line or dash drops the points that move it (and, unless
// round-joined, turn its pen) by less than a level of coverage (or its points' float rounding)
// on the device, pieces crossing them as bands along one direction stand as one band where they
// overlap, and when one piece covers them all the visible box alone stands for the stroke. A
// dash pattern far finer than the pixels wherever it can reach them, with butt or square caps,
// is the solid stroke at the share of the line its dashes cover; dashes whose pieces would cost
// more than a few times the visible pixels, each piece the pixels its outline spans, are the
// solid stroke.
struct StrokeOutline {
    std::vector<Polyline> polygons;
    float share = 1;
};
StrokeOutline stroke_outline(std::span<const RasterSeg> path, const StrokeStyle& style, const RasterTransform& t,
                             const PixelBounds* visible);

// How a stroke's outline spreads about its line, in path units: across it on either side, along
// it past the end of a dash (its cap), and the miter limit of miter joins (0 for other joins,
// which stay within `across` of their corner).
struct StrokeSpread {
    double across = 0;
    double along = 0;
    float miter_limit = 0;
};

// Where a stroke can change pixels: the points whose image under `to_device` lies in `box`, the
// visible pixels grown by the stroke's reach (half width, caps, miters). With the visible pixels
// (grown by a rounding slack) and the stroke's spread, a dashed stretch is narrowed further to
// the dashes whose outline can meet those pixels, so that a wide or magnified stroke cuts only
// what can show rather than all of the line within its reach.
struct StrokeReach {
    RasterTransform to_device;
    PolylineBounds box;
    std::optional<PolylineBounds> visible = std::nullopt;
    StrokeSpread spread{};
};
// The reach of a stroke drawn with `t` onto the visible pixels; absent for a width that draws
// nothing or a reach that is not finite.
std::optional<StrokeReach> stroke_reach(const PixelBounds& visible, const StrokeStyle& style, const RasterTransform& t);

// The "on" pieces of the polylines under the dash pattern (an empty one: solid); a closed
// polyline that is on at its start and its end gives one piece across the start. With a reach,
// the stretches outside it (and, dashed, with the visible pixels, the stretches whose dashes
// cannot meet them) are left out and the pattern moves on over them unbroken, so the pieces
// inside are those of the whole line. With the visible pixels, pieces costing more than a few
// times as many (each one the pixels its outline spans there) give the lines solid within the
// reach.
std::vector<Polyline> dash_polylines(std::span<const Polyline> lines, std::span<const float> pattern, float offset,
                                     const StrokeReach* reach = nullptr);

}  // namespace qm::raster
