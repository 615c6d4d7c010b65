#pragma once
// Paints (a solid colour or a gradient) and the compositing of one premultiplied source pixel
// onto the target with a blend mode.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <variant>
#include <vector>

#include "canvas/paint_values.h"
#include "raster/coverage.h"
#include "raster/raster_geometry.h"

namespace qm::raster {

using canvas::BlendMode;

// A colour with alpha, each 0..1; premultiplied or straight as the function says.
struct RgbaF {
    float r = 0, g = 0, b = 0, a = 0;
};

// Straight colour, then the offset.
struct RasterGradientStop {
    float r = 0, g = 0, b = 0, a = 0, offset = 0;
};

struct SolidPaint {
    float r = 0, g = 0, b = 0, a = 1;
};
// The transforms map a device pixel into the gradient's own space.
struct LinearGradient {
    std::vector<RasterGradientStop> stops;
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    RasterTransform device_to_gradient;
    bool hard_stops = false;
};
// Two circles: the focal (start) and the centre (end).
struct RadialGradient {
    std::vector<RasterGradientStop> stops;
    float fx = 0, fy = 0, fr = 0, cx = 0, cy = 0, r = 0;
    RasterTransform device_to_gradient;
    bool hard_stops = false;
};
struct ConicGradient {
    std::vector<RasterGradientStop> stops;
    float cx = 0, cy = 0, start_angle_deg = 0;
    RasterTransform device_to_gradient;
    bool hard_stops = false;
};

struct RasterPaint {
    std::variant<SolidPaint, LinearGradient, RadialGradient, ConicGradient> kind;
    bool anti_alias = true;
    BlendMode blend = BlendMode::Normal;
};

// ((t + 127) + ((t + 127) >> 8)) >> 8: the fast byte product; off by one for some products.
constexpr std::uint32_t div255(std::uint32_t t) { return ((t + 127) + ((t + 127) >> 8)) >> 8; }
// floor((t + 127) / 255).
constexpr std::uint32_t div255_exact(std::uint32_t t) { return (t + 127) / 255; }

// A 0..1 value as a byte: v × 255 rounded half away from zero, clamped; NaN gives 0.
std::uint8_t unit_to_byte(float v);

// Premultiplied colour at t (clamped to 0..1); the stops are sorted by offset. Hard stops take
// the colour of the band without interpolating.
RgbaF gradient_color_at(std::span<const RasterGradientStop> stops, float t, bool hard_stops = false);
// The circles (x0, y0, r0) at t = 0 and (x1, y1, r1) at t = 1, interpolated: the values of t
// whose circle passes through (px, py), the larger first (the same twice when only one does).
// Callers keep the first whose radius and extension they accept.
std::optional<std::array<double, 2>> two_circle_roots(double x0, double y0, double r0, double x1, double y1, double r1,
                                                      double px, double py);

// Premultiplied colour of the paint at the device point (x, y).
RgbaF paint_color_at(const RasterPaint& paint, float x, float y);

// Composites the premultiplied source, scaled by coverage (0..1), onto one target pixel.
void composite_pixel(std::uint8_t px[4], RgbaF src_premul, float coverage, BlendMode mode);

// Paints the coverage (times the clip) onto the target. Returns the box of pixels it may have
// changed (nothing when none).
std::optional<PixelBounds> paint_coverage(Pixmap& target, const CoverageMask& mask, const RasterPaint& paint,
                                          const ClipMask* clip);
// The same with the mask's top-left corner at (left, top), which may lie off the target.
std::optional<PixelBounds> paint_coverage_at(Pixmap& target, const CoverageMask& mask, std::int64_t left,
                                             std::int64_t top, const RasterPaint& paint, const ClipMask* clip);

// Composites a premultiplied layer of the target's size onto it, pixel for pixel, scaled by the
// opacity and the clip. Only the layer's `painted` box is read: the layer must be transparent
// outside it (absent: the whole layer). Returns the box of pixels it may have changed.
std::optional<PixelBounds> composite_layer(Pixmap& target, const Pixmap& layer, float opacity, BlendMode blend,
                                           const ClipMask* clip, std::optional<PixelBounds> painted = std::nullopt);
// The same for a layer that lies at (left, top) of the target, wholly within it; `painted` is in
// the layer's pixels.
std::optional<PixelBounds> composite_layer_at(Pixmap& target, const Pixmap& layer, std::uint32_t left, std::uint32_t top,
                                              float opacity, BlendMode blend, const ClipMask* clip,
                                              std::optional<PixelBounds> painted = std::nullopt);

// Moves the target's pixels toward those of a layer at (left, top), wholly within it, by the
// opacity and the clip: a group drawn onto a copy of its backdrop becomes that much of the
// result. Only the layer's `painted` box is read. Returns the box of pixels it may have changed.
std::optional<PixelBounds> mix_layer_at(Pixmap& target, const Pixmap& layer, std::uint32_t left, std::uint32_t top,
                                        float opacity, const ClipMask* clip, const PixelBounds& painted);
// Within the box, takes the backdrop at (left, top) of `backdrop` out of a group that was painted
// onto a copy of it, given the group's own alpha painted from transparent: `group` becomes what
// the group is apart from its backdrop, under that alpha. The group and alpha pixmaps have one size.
void remove_backdrop(Pixmap& group, const Pixmap& alpha, const Pixmap& backdrop, std::uint32_t left, std::uint32_t top,
                     const PixelBounds& box);
// Within the box, moves each pixel of `group` toward the same pixel of `object` by the alpha of
// the same pixel of `shape`; the three pixmaps have one size.
void knock_out(Pixmap& group, const Pixmap& object, const Pixmap& shape, const PixelBounds& box);

}  // namespace qm::raster
