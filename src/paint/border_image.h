#pragma once
// The border image of a box (CSS Backgrounds and Borders 3, section 6): the source cut along
// four slice lines into nine regions, placed into the border image area (the border box grown
// by the outsets) with the corners as they are, the edges and the middle stretched or tiled.
// The same painter draws a box's mask border (CSS Masking 1, section 7).

#include <array>

#include "canvas/canvas.h"
#include "canvas/filter_spec.h"
#include "css/image_types.h"
#include "paint/border_image_slices.h"
#include "paint/box_geometry.h"
#include "paint/image_layer.h"
#include "style/computed_types.h"
#include "svg/compiled.h"

namespace qm::paint {

// The box a border image is painted for.
struct BorderImageBox {
    Rect border_box;
    EdgeInsets border_widths;
    // The em and rem bases of the style's lengths.
    Pt font_size, root_font_size;
    // Its colour functions pass through the stops of a gradient painted region by region;
    // null for none.
    const canvas::PaintFilterSpec* color_filter = nullptr;
    // SVG sources are painted from their rasterisation at the image size; without a rasterizer
    // they are not painted.
    const svg::SvgRasterizer* rasterize_svg = nullptr;
};

// The three columns (or rows) of the nine regions, left (top) first: where each starts and how
// long it is in the source image's points and on the canvas.
struct BorderImageAxis {
    std::array<Pt, 3> source_start, source_size;
    std::array<Pt, 3> destination_start, destination_size;
};

struct BorderImageGrid {
    BorderImageAxis columns, rows;
};

// The image value the regions are painted from, and one piece per region in row order
// (top-left, top, top-right, left, middle, right, bottom-left, bottom, bottom-right).
struct PreparedBorderImage {
    css::CssImage image;
    std::array<BorderImagePiece, 9> pieces;
};

// Paints the style's border image over the box; true when it was painted. False, with nothing
// recorded, without a source, for a url image whose size cannot be found, or for an image of no
// area. A source that is one opaque colour throughout, stretched on both axes, is painted as one
// rectangle or one even-odd ring.
[[nodiscard]] bool paint_border_image(Canvas& canvas, const style::BorderImageStyle& style, const BorderImageBox& box);

// The image value: a copy of the source with the box's colour filter on its gradient stops, or
// for an SVG url image its rasterisation as a PNG data: URI. For a raster url image, the pieces
// cut from its pixels (decoded once): a region of one opaque
// colour becomes that colour, another whose first pixel is opaque a PNG data: URI of exactly its
// pixels; every other piece stays empty. `image_width` and `image_height` are positive.
[[nodiscard]] PreparedBorderImage prepare_border_image(const BorderImageBox& box, const css::CssImage& source,
                                                       Pt image_width, Pt image_height, const BorderImageGrid& grid);

}  // namespace qm::paint
