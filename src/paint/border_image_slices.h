#pragma once
// The regions of a nine-slice border image (CSS Backgrounds and Borders 3, section 6): one
// region painted from its part of the source image, the edges laid out as rows or columns of
// tiles by the border-image-repeat keyword, and that tile layout along one axis.

#include <cstddef>
#include <vector>

#include "base/shared_string.h"
#include "canvas/canvas.h"
#include "css/image_types.h"

namespace qm::paint {

using canvas::Canvas;
using canvas::Color;
using canvas::Pt;
using css::BorderImageRepeat;

// Most tiles one axis of a border image is laid out in; a finer tiling is stretched instead,
// so that a tiny slice over a long edge cannot flood the page with commands.
inline constexpr std::size_t kMaxBorderImageTiles = 10000;

// What was prepared for one region ahead of painting. Solid: the region is that one opaque
// colour. Data: a "data:image/png;base64," URI of exactly the region's pixels. Neither: the
// region is painted from the whole image value.
struct BorderImagePiece {
    bool solid = false;
    Color color;
    SharedString data;
    friend bool operator==(const BorderImagePiece&, const BorderImagePiece&) = default;
};

// A rectangle of the source image (in its own points, origin at its top-left corner) or of the
// canvas.
struct BorderImageRect {
    Pt x, y, width, height;
};

// One tile along an axis.
struct TileSpan {
    Pt start;
    Pt length;
    friend bool operator==(const TileSpan&, const TileSpan&) = default;
};

// The tiles covering [start, start + length), lowest first: none for a length of zero or less;
// one stretched tile for stretch, for a tile of zero or less, or when the mode would need more
// than kMaxBorderImageTiles; repeat centres one tile and adds whole tiles on both sides until
// the span is covered; round fits a whole number of resized tiles; space spreads whole tiles
// with equal gaps before, between and after them (a single tile is centred, also when longer).
[[nodiscard]] std::vector<TileSpan> layout_border_image_tiles(Pt start, Pt length, Pt tile, BorderImageRepeat mode);

// Paints the `source` part of `image` (whose size is image_width x image_height points) into
// `destination`; nothing when a source or destination size is not positive. A one-colour
// gradient or a solid piece fills the destination; a piece with data draws that image into it;
// otherwise the whole image is placed so that the source part covers the destination, clipped
// to the destination.
void paint_border_image_region(Canvas& canvas, const css::CssImage& image, const BorderImagePiece& piece,
                               Pt image_width, Pt image_height, const BorderImageRect& source,
                               const BorderImageRect& destination);

// A top or bottom edge: tiles as long as the source part's width scaled to the edge's height,
// laid out along x by `mode`, each painted as a region, all clipped to the destination.
void paint_border_image_edge_horizontal(Canvas& canvas, const css::CssImage& image, const BorderImagePiece& piece,
                                        Pt image_width, Pt image_height, const BorderImageRect& source,
                                        const BorderImageRect& destination, BorderImageRepeat mode);
// A left or right edge: the same along y.
void paint_border_image_edge_vertical(Canvas& canvas, const css::CssImage& image, const BorderImagePiece& piece,
                                      Pt image_width, Pt image_height, const BorderImageRect& source,
                                      const BorderImageRect& destination, BorderImageRepeat mode);

}  // namespace qm::paint
