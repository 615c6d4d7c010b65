#include "paint/border_image_slices.h"

#include <cmath>
#include <utility>

#include "base/angles.h"
#include "base/numeric.h"
#include "paint/css_image.h"
#include "paint/gradient_stops.h"

namespace qm::paint {

using canvas::pt_add;
using canvas::pt_from_f32;
using canvas::pt_sub;
using canvas::pt_to_f32;
using canvas::Shading;
using canvas::ShadingStop;

namespace {

constexpr float kMinTile = 0.00001f;
constexpr float kMinHalfLength = 0.000001f;
constexpr float kMinAxisLengthSquared = 0.000000000001f;

bool exceeds_tile_limit(double count) { return !(count <= static_cast<double>(kMaxBorderImageTiles)); }

// One tile centred on the span, copies on both sides until the span is covered.
std::vector<TileSpan> repeat_tiles(Pt start, Pt length, float tile) {
    const Pt step = pt_from_f32(tile);
    // A tile that rounds to nothing would never advance.
    if (step <= Pt{}) return {TileSpan{start, length}};
    if (exceeds_tile_limit(canvas::pt_to_f64(length) / canvas::pt_to_f64(step) + 2.0)) return {TileSpan{start, length}};
    const Pt half = pt_from_f32(pt_to_f32(length) * 0.5f);
    const Pt half_tile = pt_from_f32(pt_to_f32(step) * 0.5f);
    Pt p = pt_sub(pt_add(start, half), half_tile);
    while (start < p) p = pt_sub(p, step);
    const Pt end = pt_add(start, length);
    std::vector<TileSpan> tiles;
    do {
        tiles.push_back(TileSpan{p, step});
        p = pt_add(p, step);
    } while (p < end);
    return tiles;
}

// A whole number of tiles resized to fill the span.
std::vector<TileSpan> round_tiles(Pt start, Pt length, float tile) {
    const float span = pt_to_f32(length);
    const double count = std::fmax(round_half_away(static_cast<double>(span / tile)), 1.0);
    if (exceeds_tile_limit(count)) return {TileSpan{start, length}};
    const auto n = saturating_cast<std::uint32_t>(count);
    const Pt step = pt_from_f32(span / static_cast<float>(n));
    std::vector<TileSpan> tiles;
    tiles.reserve(n);
    for (std::uint32_t i = 0; i < n; ++i) {
        tiles.push_back(TileSpan{pt_add(start, pt_from_f32(static_cast<float>(i) * pt_to_f32(step))), step});
    }
    return tiles;
}

// Whole tiles with equal gaps before, between and after them; a single tile is centred.
std::vector<TileSpan> space_tiles(Pt start, Pt length, float tile) {
    const double count = std::fmax(std::floor(static_cast<double>(pt_to_f32(length) / tile)), 1.0);
    if (exceeds_tile_limit(count)) return {TileSpan{start, length}};
    const auto n = saturating_cast<std::uint32_t>(count);
    const Pt size = pt_from_f32(tile);
    if (n == 1) return {TileSpan{pt_add(start, pt_from_f32(pt_to_f32(pt_sub(length, size)) * 0.5f)), size}};
    const Pt used = pt_from_f32(static_cast<float>(n) * pt_to_f32(size));
    const Pt gap = pt_from_f32(pt_to_f32(pt_sub(length, used)) / static_cast<float>(n + 1));
    const float advance = pt_to_f32(pt_add(size, gap));
    std::vector<TileSpan> tiles;
    tiles.reserve(n);
    for (std::uint32_t i = 0; i < n; ++i) {
        tiles.push_back(TileSpan{pt_add(pt_add(start, gap), pt_from_f32(static_cast<float>(i) * advance)), size});
    }
    return tiles;
}

void fill_region(Canvas& canvas, const Color& color, const BorderImageRect& destination) {
    canvas_set_fill_color(canvas, color);
    canvas_fill_rect(canvas, destination.x, destination.y, destination.width, destination.height);
}

// A linear gradient scaled non-uniformly with its image: the axis runs along the gradient of
// the stop parameter after the scale, so that the lines of equal colour stay those of the
// unscaled image. The gradient's repetition is not applied.
void paint_placed_linear(Canvas& canvas, const css::CssImage::LinearGradient& gradient, Pt image_width,
                         Pt image_height, const BorderImageRect& source, const BorderImageRect& destination, float kx,
                         float ky) {
    if (gradient.stops.size() < 2) return;
    const float w = pt_to_f32(image_width), h = pt_to_f32(image_height);
    const float theta = gradient.angle_deg * kDegToRad;
    const float s = std::sin(theta), c = std::cos(theta);
    const float half = (std::fabs(w * s) + std::fabs(h * c)) * 0.5f;
    std::vector<ShadingStop> stops = normalize_gradient_stops(gradient.stops, gradient.stop_positions, 2.0f * half);
    const float reach = std::fmax(half, kMinHalfLength);
    const float gx = s / (reach * kx);
    const float gy = -c / (reach * ky);
    const float m = gx * gx + gy * gy;
    if (!(m > kMinAxisLengthSquared)) return;
    const float cx = (w * 0.5f - pt_to_f32(source.x)) * kx + pt_to_f32(destination.x);
    const float cy = (h * 0.5f - pt_to_f32(source.y)) * ky + pt_to_f32(destination.y);
    record_shading(canvas,
                   Shading{Shading::Axial{cx - gx / m, cy - gy / m, cx + gx / m, cy + gy / m, std::move(stops)}});
}

// The edge painters' common body; `horizontal` lays the tiles along x.
void paint_edge(Canvas& canvas, const css::CssImage& image, const BorderImagePiece& piece, Pt image_width,
                Pt image_height, const BorderImageRect& source, const BorderImageRect& destination,
                BorderImageRepeat mode, bool horizontal) {
    const Pt destination_across = horizontal ? destination.height : destination.width;
    const Pt source_across = horizontal ? source.height : source.width;
    if (destination_across <= Pt{} || source_across <= Pt{}) return;
    const float scale = pt_to_f32(destination_across) / pt_to_f32(source_across);
    const Pt tile = pt_from_f32(scale * pt_to_f32(horizontal ? source.width : source.height));
    canvas_save_state(canvas);
    canvas_clip_rect(canvas, destination.x, destination.y, destination.width, destination.height);
    const std::vector<TileSpan> tiles =
        horizontal ? layout_border_image_tiles(destination.x, destination.width, tile, mode)
                   : layout_border_image_tiles(destination.y, destination.height, tile, mode);
    for (const TileSpan& span : tiles) {
        const BorderImageRect region =
            horizontal ? BorderImageRect{span.start, destination.y, span.length, destination.height}
                       : BorderImageRect{destination.x, span.start, destination.width, span.length};
        paint_border_image_region(canvas, image, piece, image_width, image_height, source, region);
    }
    canvas_restore_state(canvas);
}

}  // namespace

std::vector<TileSpan> layout_border_image_tiles(Pt start, Pt length, Pt tile, BorderImageRepeat mode) {
    if (length <= Pt{}) return {};
    if (mode == BorderImageRepeat::Stretch || tile <= Pt{}) return {TileSpan{start, length}};
    const float t = std::fmax(pt_to_f32(tile), kMinTile);
    switch (mode) {
        case BorderImageRepeat::Repeat: return repeat_tiles(start, length, t);
        case BorderImageRepeat::Round: return round_tiles(start, length, t);
        case BorderImageRepeat::Space: return space_tiles(start, length, t);
        case BorderImageRepeat::Stretch: break;
    }
    return {TileSpan{start, length}};
}

void paint_border_image_region(Canvas& canvas, const css::CssImage& image, const BorderImagePiece& piece,
                               Pt image_width, Pt image_height, const BorderImageRect& source,
                               const BorderImageRect& destination) {
    if (source.width <= Pt{} || source.height <= Pt{} || destination.width <= Pt{} || destination.height <= Pt{}) {
        return;
    }
    if (const std::optional<Color> color = solid_gradient_color(image)) {
        fill_region(canvas, *color, destination);
        return;
    }
    if (piece.solid) {
        fill_region(canvas, piece.color, destination);
        return;
    }
    if (piece.data) {
        canvas_draw_image(canvas, destination.x, destination.y, destination.width, destination.height, piece.data,
                          false);
        return;
    }
    const float kx = pt_to_f32(destination.width) / pt_to_f32(source.width);
    const float ky = pt_to_f32(destination.height) / pt_to_f32(source.height);
    if (!(kx > 0.0f) || !(ky > 0.0f) || std::isinf(kx) || std::isinf(ky)) return;
    const Pt px = pt_sub(destination.x, pt_from_f32(pt_to_f32(source.x) * kx));
    const Pt py = pt_sub(destination.y, pt_from_f32(pt_to_f32(source.y) * ky));
    const Pt pw = pt_from_f32(pt_to_f32(image_width) * kx);
    const Pt ph = pt_from_f32(pt_to_f32(image_height) * ky);
    canvas_save_state(canvas);
    canvas_clip_rect(canvas, destination.x, destination.y, destination.width, destination.height);
    if (const auto* url = std::get_if<css::CssImage::Image>(&image.value)) {
        canvas_draw_image(canvas, px, py, pw, ph, url->source, false);
    } else if (const auto* linear = std::get_if<css::CssImage::LinearGradient>(&image.value)) {
        paint_placed_linear(canvas, *linear, image_width, image_height, source, destination, kx, ky);
    } else {
        paint_css_image(canvas, px, py, pw, ph, image);
    }
    canvas_restore_state(canvas);
}

void paint_border_image_edge_horizontal(Canvas& canvas, const css::CssImage& image, const BorderImagePiece& piece,
                                        Pt image_width, Pt image_height, const BorderImageRect& source,
                                        const BorderImageRect& destination, BorderImageRepeat mode) {
    paint_edge(canvas, image, piece, image_width, image_height, source, destination, mode, true);
}

void paint_border_image_edge_vertical(Canvas& canvas, const css::CssImage& image, const BorderImagePiece& piece,
                                      Pt image_width, Pt image_height, const BorderImageRect& source,
                                      const BorderImageRect& destination, BorderImageRepeat mode) {
    paint_edge(canvas, image, piece, image_width, image_height, source, destination, mode, false);
}

}  // namespace qm::paint
