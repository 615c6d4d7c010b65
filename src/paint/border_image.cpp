#include "paint/border_image.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "base/numeric.h"
#include "codec/image_decode.h"
#include "codec/png_encode.h"
#include "css/value_length.h"
#include "paint/color_filter.h"
#include "paint/css_image.h"
#include "svg/inline_svg.h"

namespace qm::paint {

using canvas::pt_add;
using canvas::pt_from_f32;
using canvas::pt_max;
using canvas::pt_min;
using canvas::pt_mul_f32;
using canvas::pt_sub;
using canvas::pt_to_f32;
using css::CssLength;

namespace {

// Sides in the order top, right, bottom, left.
enum Side : std::size_t { kTop = 0, kRight = 1, kBottom = 2, kLeft = 3 };
using Sides = std::array<Pt, 4>;

constexpr float kMinFitSum = 0.000001f;
// Up to this many pixels on the longer side, piece bounds round outwards: the pieces of a small
// image overlap by a pixel rather than lose one.
constexpr std::uint32_t kLargestOutwardRoundedImage = 63;

bool is_vertical_side(std::size_t side) { return side == kTop || side == kBottom; }

// n times the side's border width; a negative or NaN n counts as 0 and an infinite one gives 0.
Pt border_width_multiple(Pt border_width, float n) {
    const float factor = std::fmax(n, 0.0f);
    if (std::isinf(factor)) return Pt{};
    return pt_mul_f32(border_width, factor);
}

Pt resolve(const BorderImageBox& box, const CssLength& length, Pt base) {
    return css::resolve_length_to_pt(length, base, box.font_size, box.root_font_size);
}

// Scales all four so that opposite sides fit into width and height together.
void fit_sides(Sides& sides, Pt width, Pt height) {
    const float across = pt_to_f32(width) / std::fmax(pt_to_f32(pt_add(sides[kLeft], sides[kRight])), kMinFitSum);
    const float down = pt_to_f32(height) / std::fmax(pt_to_f32(pt_add(sides[kTop], sides[kBottom])), kMinFitSum);
    const float factor = std::fmin(1.0f, std::fmin(across, down));
    if (!(factor < 1.0f)) return;
    for (Pt& side : sides) side = pt_mul_f32(side, factor);
}

Sides resolve_outsets(const style::BorderImageStyle& style, const BorderImageBox& box, const Sides& borders) {
    Sides outsets;
    for (std::size_t k = 0; k < 4; ++k) {
        const Pt base = is_vertical_side(k) ? box.border_box.height : box.border_box.width;
        const Pt outset = std::visit(
            [&](const auto& value) -> Pt {
                if constexpr (std::is_same_v<std::decay_t<decltype(value)>, float>) {
                    return border_width_multiple(borders[k], value);
                } else {
                    return resolve(box, value, base);
                }
            },
            style.outset[k]);
        outsets[k] = pt_max(outset, Pt{});
    }
    return outsets;
}

// The slices in the image's points, each within the image and opposite ones fitted together.
Sides resolve_slices(const style::BorderImageStyle& style, Pt image_width, Pt image_height) {
    Sides slices;
    for (std::size_t k = 0; k < 4; ++k) {
        const Pt extent = is_vertical_side(k) ? image_height : image_width;
        const float value = std::fmax(style.slice[k].value, 0.0f);
        Pt slice;
        if (!std::isinf(value)) {
            slice = style.slice[k].kind == 0 ? pt_from_f32(value * canvas::kPointsPerCssPixel) : pt_mul_f32(extent, value);
        }
        slices[k] = pt_min(pt_max(slice, Pt{}), extent);
    }
    fit_sides(slices, image_width, image_height);
    return slices;
}

Sides resolve_widths(const style::BorderImageStyle& style, const BorderImageBox& box, const Sides& borders,
                     const Sides& slices, const Rect& area) {
    Sides widths;
    for (std::size_t k = 0; k < 4; ++k) {
        const Pt base = is_vertical_side(k) ? area.height : area.width;
        const Pt width = std::visit(
            [&](const auto& value) -> Pt {
                using T = std::decay_t<decltype(value)>;
                if constexpr (std::is_same_v<T, css::AutoKeyword>) {
                    return slices[k];
                } else if constexpr (std::is_same_v<T, float>) {
                    return border_width_multiple(borders[k], value);
                } else {
                    return resolve(box, value, base);
                }
            },
            style.width[k]);
        widths[k] = pt_max(width, Pt{});
    }
    fit_sides(widths, area.width, area.height);
    return widths;
}

// Start and end slice (or width) of an axis cut the extent into three parts.
void split_axis(std::array<Pt, 3>& starts, std::array<Pt, 3>& sizes, Pt origin, Pt extent, Pt first, Pt last) {
    starts = {origin, pt_add(origin, first), pt_sub(pt_add(origin, extent), last)};
    sizes = {first, pt_sub(pt_sub(extent, first), last), last};
}

BorderImageGrid region_grid(Pt image_width, Pt image_height, const Sides& slices, const Rect& area,
                            const Sides& widths) {
    BorderImageGrid grid;
    split_axis(grid.columns.source_start, grid.columns.source_size, Pt{}, image_width, slices[kLeft], slices[kRight]);
    split_axis(grid.rows.source_start, grid.rows.source_size, Pt{}, image_height, slices[kTop], slices[kBottom]);
    split_axis(grid.columns.destination_start, grid.columns.destination_size, area.x, area.width, widths[kLeft],
               widths[kRight]);
    split_axis(grid.rows.destination_start, grid.rows.destination_size, area.y, area.height, widths[kTop],
               widths[kBottom]);
    return grid;
}

BorderImageRect source_rect(const BorderImageGrid& grid, std::size_t column, std::size_t row) {
    return BorderImageRect{grid.columns.source_start[column], grid.rows.source_start[row],
                           grid.columns.source_size[column], grid.rows.source_size[row]};
}

BorderImageRect destination_rect(const BorderImageGrid& grid, std::size_t column, std::size_t row) {
    return BorderImageRect{grid.columns.destination_start[column], grid.rows.destination_start[row],
                           grid.columns.destination_size[column], grid.rows.destination_size[row]};
}

// The middle tile's length along an axis: the source part scaled as the first (else the second)
// border region with a positive slice scales it, else the whole destination.
Pt middle_tile_length(Pt source_size, Pt destination_size, Pt first_width, Pt first_slice, Pt second_width,
                      Pt second_slice) {
    if (first_slice > Pt{}) return pt_mul_f32(source_size, pt_to_f32(first_width) / pt_to_f32(first_slice));
    if (second_slice > Pt{}) return pt_mul_f32(source_size, pt_to_f32(second_width) / pt_to_f32(second_slice));
    return destination_size;
}

void paint_middle(Canvas& canvas, const style::BorderImageStyle& style, const PreparedBorderImage& prepared,
                  Pt image_width, Pt image_height, const BorderImageGrid& grid, const Sides& slices,
                  const Sides& widths) {
    const BorderImageRect source = source_rect(grid, 1, 1);
    const BorderImageRect middle = destination_rect(grid, 1, 1);
    const Pt tile_width = middle_tile_length(source.width, middle.width, widths[kTop], slices[kTop], widths[kBottom],
                                             slices[kBottom]);
    const Pt tile_height = middle_tile_length(source.height, middle.height, widths[kLeft], slices[kLeft],
                                              widths[kRight], slices[kRight]);
    std::vector<TileSpan> columns = layout_border_image_tiles(middle.x, middle.width, tile_width, style.repeat[0]);
    std::vector<TileSpan> rows = layout_border_image_tiles(middle.y, middle.height, tile_height, style.repeat[1]);
    if (!(columns.size() * rows.size() <= kMaxBorderImageTiles)) {
        // Each axis is within the limit, the grid of both is not: one stretched region instead.
        columns = {TileSpan{middle.x, middle.width}};
        rows = {TileSpan{middle.y, middle.height}};
    }
    canvas_save_state(canvas);
    canvas_clip_rect(canvas, middle.x, middle.y, middle.width, middle.height);
    for (const TileSpan& column : columns) {
        for (const TileSpan& row : rows) {
            paint_border_image_region(canvas, prepared.image, prepared.pieces[4], image_width, image_height, source,
                                      BorderImageRect{column.start, row.start, column.length, row.length});
        }
    }
    canvas_restore_state(canvas);
}

// The pixel range [low, high) of one region's part along an axis of `pixels` pixels.
struct PixelRange {
    std::uint32_t low = 0, high = 0;
};

std::optional<std::array<float, 2>> pixel_edges(Pt start, Pt size, Pt image_extent, std::uint32_t pixels) {
    const float scale = static_cast<float>(pixels);
    const float low = pt_to_f32(start) / pt_to_f32(image_extent) * scale;
    const float high = pt_to_f32(pt_add(start, size)) / pt_to_f32(image_extent) * scale;
    if (!std::isfinite(low) || !std::isfinite(high)) return std::nullopt;
    return std::array<float, 2>{low, high};
}

PixelRange rounded_range(const std::array<float, 2>& edges, std::uint32_t pixels, bool outwards) {
    const double low = outwards ? std::floor(static_cast<double>(edges[0])) : round_half_away(edges[0]);
    const double high = outwards ? std::ceil(static_cast<double>(edges[1])) : round_half_away(edges[1]);
    return PixelRange{std::min(saturating_cast<std::uint32_t>(low), pixels),
                      std::min(saturating_cast<std::uint32_t>(high), pixels)};
}

// The piece of the pixel rectangle: solid when every pixel equals an opaque first pixel, PNG
// data of its pixels when only the first is opaque, else empty.
BorderImagePiece cut_piece(const codec::RgbaImage& image, const PixelRange& xs, const PixelRange& ys) {
    BorderImagePiece piece;
    if (xs.low >= xs.high || ys.low >= ys.high) return piece;
    const std::size_t stride = std::size_t{image.width} * 4;
    const std::size_t row_bytes = std::size_t{xs.high - xs.low} * 4;
    const std::uint8_t* first = image.pixels.data() + std::size_t{ys.low} * stride + std::size_t{xs.low} * 4;
    if (first[3] != 255) return piece;
    bool uniform = true;
    for (std::uint32_t y = ys.low; y < ys.high && uniform; ++y) {
        const std::uint8_t* row = image.pixels.data() + std::size_t{y} * stride + std::size_t{xs.low} * 4;
        for (std::size_t offset = 0; offset < row_bytes; offset += 4) {
            if (std::memcmp(row + offset, first, 4) != 0) {
                uniform = false;
                break;
            }
        }
    }
    if (uniform) {
        piece.solid = true;
        piece.color = Color{first[0] / 255.0f, first[1] / 255.0f, first[2] / 255.0f};
        return piece;
    }
    std::vector<std::uint8_t> pixels;
    pixels.reserve(row_bytes * (ys.high - ys.low));
    for (std::uint32_t y = ys.low; y < ys.high; ++y) {
        const std::uint8_t* row = image.pixels.data() + std::size_t{y} * stride + std::size_t{xs.low} * 4;
        pixels.insert(pixels.end(), row, row + row_bytes);
    }
    auto png = codec::encode_png_rgba8(pixels, xs.high - xs.low, ys.high - ys.low);
    if (png) piece.data = SharedString(codec::png_data_uri(png.value()));
    return piece;
}

void cut_raster_pieces(std::array<BorderImagePiece, 9>& pieces, const codec::RgbaImage& image, Pt image_width,
                       Pt image_height, const BorderImageGrid& grid) {
    const bool outwards = std::max(image.width, image.height) <= kLargestOutwardRoundedImage;
    for (std::size_t row = 0; row < 3; ++row) {
        const auto y_edges =
            pixel_edges(grid.rows.source_start[row], grid.rows.source_size[row], image_height, image.height);
        for (std::size_t column = 0; column < 3; ++column) {
            const auto x_edges = pixel_edges(grid.columns.source_start[column], grid.columns.source_size[column],
                                             image_width, image.width);
            if (!x_edges || !y_edges) continue;
            pieces[row * 3 + column] = cut_piece(image, rounded_range(*x_edges, image.width, outwards),
                                                 rounded_range(*y_edges, image.height, outwards));
        }
    }
}

// The text of SVG image bytes; nothing for other bytes.
std::optional<std::string_view> svg_text(const std::vector<std::uint8_t>& bytes) {
    const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    return text.find("<svg") == std::string_view::npos ? std::nullopt : std::optional<std::string_view>(text);
}

}  // namespace

PreparedBorderImage prepare_border_image(const BorderImageBox& box, const css::CssImage& source, Pt image_width,
                                         Pt image_height, const BorderImageGrid& grid) {
    // Radial and conic gradients stay gradients, painted region by region as vectors.
    PreparedBorderImage prepared{filter_image_stop_colors(box.color_filter, source), {}};
    auto* url = std::get_if<css::CssImage::Image>(&prepared.image.value);
    if (url == nullptr) return prepared;
    std::shared_ptr<const std::vector<std::uint8_t>> bytes = url_image_bytes(*url);
    if (!bytes) return prepared;
    if (const std::optional<std::string_view> text = svg_text(*bytes)) {
        if (box.rasterize_svg == nullptr || !*box.rasterize_svg) return prepared;
        const std::optional<std::string> png = (*box.rasterize_svg)(*text, image_width, image_height);
        if (!png) return prepared;
        *url = css::CssImage::Image{SharedString(*png), nullptr};
        bytes = url_image_bytes(*url);
        if (!bytes) return prepared;
    }
    auto decoded = codec::decode_image_bytes(*bytes);
    if (!decoded || decoded.value().image.width == 0 || decoded.value().image.height == 0) return prepared;
    cut_raster_pieces(prepared.pieces, decoded.value().image, image_width, image_height, grid);
    return prepared;
}

bool paint_border_image(Canvas& canvas, const style::BorderImageStyle& style, const BorderImageBox& box) {
    if (!style.source || std::holds_alternative<css::CssImage::None>(style.source->value)) return false;
    const css::CssImage& source = *style.source;
    const EdgeInsets& b = box.border_widths;
    const Sides borders{b.top, b.right, b.bottom, b.left};
    const Sides outsets = resolve_outsets(style, box, borders);
    const Rect& border_box = box.border_box;
    const Rect area{pt_sub(border_box.x, outsets[kLeft]), pt_sub(border_box.y, outsets[kTop]),
                    pt_add(pt_add(border_box.width, outsets[kLeft]), outsets[kRight]),
                    pt_add(pt_add(border_box.height, outsets[kTop]), outsets[kBottom])};

    Pt image_width = area.width, image_height = area.height;
    if (const auto* url = std::get_if<css::CssImage::Image>(&source.value)) {
        if (const std::optional<ImageNaturalSize> natural = natural_image_size(*url)) {
            image_width = natural->width;
            image_height = natural->height;
        } else {
            // An SVG image without a size of its own fills the border image area.
            const std::shared_ptr<const std::vector<std::uint8_t>> bytes = url_image_bytes(*url);
            const std::optional<std::string_view> text = bytes ? svg_text(*bytes) : std::nullopt;
            if (!text || box.rasterize_svg == nullptr) return false;
            if (const std::optional<svg::SvgSize> own = svg::svg_intrinsic_size(*text)) {
                image_width = own->width;
                image_height = own->height;
            }
        }
    }
    if (image_width <= Pt{} || image_height <= Pt{}) return false;

    const Sides slices = resolve_slices(style, image_width, image_height);
    const Sides widths = resolve_widths(style, box, borders, slices, area);
    const BorderImageGrid grid = region_grid(image_width, image_height, slices, area, widths);
    const BorderImageRepeat repeat_x = style.repeat[0], repeat_y = style.repeat[1];

    if (repeat_x == BorderImageRepeat::Stretch && repeat_y == BorderImageRepeat::Stretch) {
        if (const std::optional<Color> color = solid_gradient_color(source)) {
            // The colour as the source gives it: one shape instead of nine regions.
            canvas_set_fill_color(canvas, *color);
            const BorderImageRect middle = destination_rect(grid, 1, 1);
            if (style.fill || middle.width <= Pt{} || middle.height <= Pt{}) {
                canvas_fill_rect(canvas, area.x, area.y, area.width, area.height);
            } else {
                canvas_quad_path(canvas, area.x, area.y, area.width, area.height);
                canvas_quad_path(canvas, middle.x, middle.y, middle.width, middle.height);
                canvas_fill_even_odd(canvas);
            }
            return true;
        }
    }

    const PreparedBorderImage prepared = prepare_border_image(box, source, image_width, image_height, grid);
    const auto region = [&](std::size_t column, std::size_t row) {
        paint_border_image_region(canvas, prepared.image, prepared.pieces[row * 3 + column], image_width,
                                  image_height, source_rect(grid, column, row), destination_rect(grid, column, row));
    };
    region(0, 0);
    region(2, 0);
    region(2, 2);
    region(0, 2);
    const auto edge = [&](std::size_t column, std::size_t row) {
        const BorderImagePiece& piece = prepared.pieces[row * 3 + column];
        const BorderImageRect source_part = source_rect(grid, column, row);
        const BorderImageRect destination = destination_rect(grid, column, row);
        if (column == 1) {
            paint_border_image_edge_horizontal(canvas, prepared.image, piece, image_width, image_height, source_part,
                                               destination, repeat_x);
        } else {
            paint_border_image_edge_vertical(canvas, prepared.image, piece, image_width, image_height, source_part,
                                             destination, repeat_y);
        }
    };
    edge(1, 0);
    edge(1, 2);
    edge(0, 1);
    edge(2, 1);
    if (style.fill) paint_middle(canvas, style, prepared, image_width, image_height, grid, slices, widths);
    return true;
}

}  // namespace qm::paint
