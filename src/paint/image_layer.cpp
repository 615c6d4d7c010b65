#include "paint/image_layer.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <span>

#include "base/base64.h"
#include "base/numeric.h"
#include "codec/image_decode.h"
#include "codec/jpeg.h"
#include "codec/png_encode.h"
#include "paint/background_position.h"
#include "paint/css_image.h"
#include "paint/gradient_stops.h"
#include "paint/packed_rgba.h"
#include "paint/rounded_paths.h"
#include "paint/tile_runs.h"

namespace qm::paint {

using canvas::pt_add;
using canvas::pt_from_f32;
using canvas::pt_max;
using canvas::pt_sub;
using canvas::pt_to_f32;

namespace {

// A length that does not vanish in single precision (more than 2^-150 pt).
bool positive(Pt v) { return static_cast<double>(pt_to_f32(v)) > 0x1p-150; }

bool is_auto(const css::CssLength& l) {
    using K = css::CssLength::Kind;
    return l.is(K::Auto) || l.is(K::Inherit) || l.is(K::Initial);
}

// A picture's pixel size sits near the start of its bytes: a PNG's in its first 24, a JPEG's
// frame header after its leading segments, as a rule within a few kilobytes. Measuring from
// the decoded start of a data: URI spares decoding a large image on every draw.
constexpr std::size_t kHeaderPrefixChars = 16384;  // a multiple of 4: whole base64 groups

// The bytes of a data: URI's payload, or of its first `limit` characters: base64-decoded when
// ";base64" stands before the comma (compared byte for byte), else taken as written. None
// without a comma or for bad base64.
std::optional<std::vector<std::uint8_t>> data_uri_bytes(std::string_view source,
                                                        std::size_t limit = std::string_view::npos) {
    if (source.size() < 5 || source.substr(0, 5) != "data:") return std::nullopt;
    const auto comma = source.find(',');
    if (comma == std::string_view::npos) return std::nullopt;
    const std::string_view header = source.substr(0, comma);
    const std::string_view payload = source.substr(comma + 1, limit);
    if (header.find(";base64") == std::string_view::npos) return std::vector<std::uint8_t>(payload.begin(), payload.end());
    auto decoded = base64_decode(payload);
    if (!decoded) return std::nullopt;
    return std::move(decoded).value();
}

// One CSS pixel is 0.75 pt.
ImageNaturalSize natural_size_of(std::pair<std::uint32_t, std::uint32_t> pixels) {
    return ImageNaturalSize{pt_from_f32(static_cast<float>(pixels.first) * 0.75f),
                            pt_from_f32(static_cast<float>(pixels.second) * 0.75f)};
}

// The size that PNG or JPEG headers give.
std::optional<ImageNaturalSize> pixel_size(std::span<const std::uint8_t> bytes) {
    auto pixels = codec::read_image_pixel_size(bytes);
    if (!pixels) return std::nullopt;
    const auto [w, h] = pixels.value();
    if (w == 0 || h == 0) return std::nullopt;
    return natural_size_of(pixels.value());
}

struct TileSize {
    Pt width, height;
};

TileSize tile_size(const ImageLayer& layer, const LayerBox& box, const Rect& area,
                   const std::optional<ImageNaturalSize>& natural) {
    const Pt area_w = pt_max(area.width, Pt{}), area_h = pt_max(area.height, Pt{});
    const css::BackgroundSize& size = layer.size;
    if (size.mode != css::BackgroundSize::Mode::Explicit) {
        if (!natural || !positive(natural->width) || !positive(natural->height) || !positive(area.width) ||
            !positive(area.height))
            return TileSize{area_w, area_h};
        const float sx = pt_to_f32(area.width) / pt_to_f32(natural->width);
        const float sy = pt_to_f32(area.height) / pt_to_f32(natural->height);
        float s = size.mode == css::BackgroundSize::Mode::Cover ? std::fmax(sx, sy) : std::fmin(sx, sy);
        if (std::isnan(s)) s = sx;
        return TileSize{pt_max(pt_from_f32(pt_to_f32(natural->width) * s), Pt{}),
                        pt_max(pt_from_f32(pt_to_f32(natural->height) * s), Pt{})};
    }
    const std::optional<float> ratio =
        natural && positive(natural->width) && positive(natural->height)
            ? std::optional<float>(pt_to_f32(natural->width) / pt_to_f32(natural->height))
            : std::nullopt;
    auto resolve = [&](const css::CssLength& l, Pt base) {
        return pt_max(css::resolve_length_to_pt(l, base, box.font_size, box.root_font_size), Pt{});
    };
    const bool w_auto = is_auto(size.width), h_auto = is_auto(size.height);
    if (w_auto && h_auto) return natural ? TileSize{natural->width, natural->height} : TileSize{area.width, area.height};
    if (w_auto) {
        const Pt height = resolve(size.height, area.height);
        Pt width = natural ? natural->width : area.width;
        if (ratio && *ratio > 0.0f) {
            const float w = *ratio * pt_to_f32(height);
            width = std::isnan(w) || std::isinf(w) ? Pt{} : pt_from_f32(w);
        }
        return TileSize{pt_max(width, Pt{}), height};
    }
    const Pt width = resolve(size.width, area.width);
    if (h_auto) {
        Pt height = natural ? natural->height : area.height;
        if (ratio && *ratio > 0.0f) height = pt_from_f32(pt_to_f32(width) / *ratio);
        return TileSize{width, pt_max(height, Pt{})};
    }
    return TileSize{width, resolve(size.height, area.height)};
}

Rect positioning_area(const ImageLayer& layer, const LayerBox& box, const Canvas& canvas) {
    Rect area = background_area_geometry(layer.origin_box, box.border_box, box.border_widths, box.padding.top,
                                         box.padding.left, box.content_width, box.content_height);
    using A = style::BackgroundAttachment;
    if (layer.attachment == A::Fixed) {
        const canvas::Size page = canvas.document_page_size();
        return Rect{Pt{}, Pt{}, page.width, page.height};
    }
    if (layer.attachment == A::Local) {
        Pt h = pt_max(box.content_height, box.scroll_height);
        if (layer.origin_box == VisualBox::PaddingBox) {
            h = pt_add(pt_add(h, box.padding.top), box.padding.bottom);
        } else if (layer.origin_box == VisualBox::BorderBox) {
            h = pt_add(pt_add(pt_add(pt_add(h, box.border_widths.top), box.padding.top), box.padding.bottom),
                       box.border_widths.bottom);
        }
        area.height = pt_max(area.height, h);
    }
    return area;
}

using Repeat = css::RepeatStyle;

struct TileGrid {
    const css::CssImage& image;
    Pt area_x, area_y;
    Pt tile_width, tile_height;
    const TileRun& xs;
    const TileRun& ys;
};

// Calls visit(row, x, y) for the tiles' top left corners, moved by (-shift_x, -shift_y), row by
// row (row counts the y offsets from 0), at most kMaxLayerTiles of them; whether some were left
// out.
template <typename Visit>
bool for_each_tile(const TileGrid& grid, Pt shift_x, Pt shift_y, Visit&& visit) {
    bool capped = grid.xs.truncated || grid.ys.truncated;
    std::size_t tiles = 0;
    for (std::size_t row = 0; row < grid.ys.offsets.size(); ++row) {
        const Pt ty = pt_sub(pt_add(grid.area_y, pt_from_f32(grid.ys.offsets[row])), shift_y);
        for (float ox : grid.xs.offsets) {
            if (tiles == kMaxLayerTiles) return true;
            visit(row, pt_sub(pt_add(grid.area_x, pt_from_f32(ox)), shift_x), ty);
            ++tiles;
        }
    }
    return capped;
}

// Draws the tiles moved by (-shift_x, -shift_y); whether some were left out.
bool draw_tiles(Canvas& canvas, const TileGrid& grid, Pt shift_x, Pt shift_y) {
    return for_each_tile(grid, shift_x, shift_y, [&](std::size_t, Pt x, Pt y) {
        paint_css_image(canvas, x, y, grid.tile_width, grid.tile_height, grid.image);
    });
}

// The vertical gradient whose rounded tiles get their rows repainted: one at 180 degrees with
// written stop positions, in tiles rounded down the y axis.
const css::CssImage::LinearGradient* repainted_round_gradient(const TileGrid& grid, Repeat repeat_y) {
    const auto* gradient = std::get_if<css::CssImage::LinearGradient>(&grid.image.value);
    if (repeat_y != Repeat::Round || gradient == nullptr || !gradient->stop_positions) return nullptr;
    if (!(std::fabs(gradient->angle_deg - 180.0f) <= 0.0001f)) return nullptr;
    return gradient;
}

void fill_row_span(codec::RgbaImage& image, std::int32_t row, std::uint32_t x0, std::uint32_t x1,
                   std::uint32_t color) {
    if (row < 0 || static_cast<std::uint32_t>(row) >= image.height || x0 >= x1) return;
    const std::size_t start = (std::size_t{static_cast<std::uint32_t>(row)} * image.width + x0) * 4;
    for (std::size_t i = start; i < start + std::size_t{x1 - x0} * 4; i += 4)
        for (int c = 0; c < 4; ++c) image.pixels[i + c] = static_cast<std::uint8_t>(color >> (8 * c));
}

// Repaints, in every tile of a rounded vertical gradient, the row at the start of each stop pair
// and the tile's last row with the pair's colours (the last row from the last stop towards the
// first), mixed by (2k + 1) / 256 in the k-th row of tiles. The PNG comes back as rendered
// when it cannot be decoded or encoded again.
std::vector<std::uint8_t> repaint_round_gradient_rows(std::vector<std::uint8_t> png,
                                                      const css::CssImage::LinearGradient& gradient,
                                                      const TileGrid& grid, const Rect& painting) {
    const float tile_h = pt_to_f32(grid.tile_height), tile_w = pt_to_f32(grid.tile_width);
    const std::vector<ShadingStop> stops = normalize_gradient_stops(gradient.stops, gradient.stop_positions, tile_h);
    if (stops.size() < 2) return png;
    auto decoded = codec::decode_image_bytes(png);
    if (!decoded) return png;
    codec::RgbaImage image = std::move(decoded).value().image;
    const std::uint32_t first = rgba_f32_to_u8(stops.front()), last = rgba_f32_to_u8(stops.back());
    for_each_tile(grid, painting.x, painting.y, [&](std::size_t row, Pt x, Pt y) {
        const float f = static_cast<float>(2 * row + 1) / 256.0f;
        const float tx = pt_to_f32(x), ty = pt_to_f32(y);
        const std::uint32_t x0 = saturating_cast<std::uint32_t>(std::fmax(std::floor(tx), 0.0f));
        const std::uint32_t x1 = std::min(
            image.width, saturating_cast<std::uint32_t>(std::fmax(std::ceil(tx + tile_w), 0.0f)));
        for (std::size_t i = 0; i + 1 < stops.size(); ++i) {
            const std::int32_t start = saturating_cast<std::int32_t>(std::floor(stops[i].offset * tile_h + ty));
            fill_row_span(image, start, x0, x1,
                          lerp_rgba_u8(rgba_f32_to_u8(stops[i]), rgba_f32_to_u8(stops[i + 1]), f));
        }
        const std::int32_t bottom = saturating_cast<std::int32_t>(std::ceil(ty + tile_h));
        if (bottom > std::numeric_limits<std::int32_t>::min())
            fill_row_span(image, bottom - 1, x0, x1, lerp_rgba_u8(last, first, f));
    });
    auto encoded = codec::encode_png_rgba8(image.pixels, image.width, image.height);
    if (!encoded) return png;
    return std::move(encoded).value();
}

// The tiles over the painting area as one PNG data: URI, its origin at the area's top left
// corner; nothing when the rasterizer gives none.
std::optional<std::string> tiles_as_png(const TileGrid& grid, const Rect& painting, Repeat repeat_y,
                                        const LayerRasterizer& rasterize, bool& capped) {
    Canvas raster = canvas::canvas_new(painting.width, painting.height);
    capped = draw_tiles(raster, grid, painting.x, painting.y);
    const auto* url = std::get_if<css::CssImage::Image>(&grid.image.value);
    std::optional<std::vector<std::uint8_t>> png =
        rasterize(canvas::canvas_finish(std::move(raster)), url ? url->resource : nullptr);
    if (!png) return std::nullopt;
    if (const auto* gradient = repainted_round_gradient(grid, repeat_y))
        png = repaint_round_gradient_rows(std::move(*png), *gradient, grid, painting);
    return codec::png_data_uri(*png);
}

}  // namespace

std::shared_ptr<const std::vector<std::uint8_t>> url_image_bytes(const css::CssImage::Image& url) {
    if (url.resource) return std::shared_ptr<const std::vector<std::uint8_t>>(url.resource, &url.resource->bytes);
    std::optional<std::vector<std::uint8_t>> bytes = data_uri_bytes(url.source.view());
    if (!bytes) return nullptr;
    return std::make_shared<const std::vector<std::uint8_t>>(std::move(*bytes));
}

std::optional<ImageNaturalSize> natural_image_size(const css::CssImage::Image& url) {
    if (url.resource) {
        if (!url.resource->pixels) return std::nullopt;
        return natural_size_of(*url.resource->pixels);
    }
    const std::string_view source = url.source.view();
    if (source.size() > kHeaderPrefixChars)
        if (std::optional<std::vector<std::uint8_t>> prefix = data_uri_bytes(source, kHeaderPrefixChars))
            if (std::optional<ImageNaturalSize> size = pixel_size(*prefix)) return size;
    const std::optional<std::vector<std::uint8_t>> bytes = data_uri_bytes(source);
    if (!bytes) return std::nullopt;
    return pixel_size(*bytes);
}

void paint_image_layer(Canvas& canvas, const LayerBox& box, const ImageLayer& layer, const LayerServices& services) {
    if (std::holds_alternative<css::CssImage::None>(layer.image.value)) return;
    const Rect area = positioning_area(layer, box, canvas);
    const Rect painting = background_area_geometry(layer.clip_box, box.border_box, box.border_widths, box.padding.top,
                                                   box.padding.left, box.content_width, box.content_height);
    const CornerRadii painting_radii =
        background_clip_radii(layer.clip_box, box.border_radii, box.border_widths, box.padding);
    std::optional<ImageNaturalSize> natural;
    if (const auto* url = std::get_if<css::CssImage::Image>(&layer.image.value))
        natural = natural_image_size(*url);
    TileSize tile = tile_size(layer, box, area, natural);
    const Pt offset_x =
        background_position_offset(box.font_size, box.root_font_size, layer.position.x, area.width, tile.width);
    const Pt offset_y =
        background_position_offset(box.font_size, box.root_font_size, layer.position.y, area.height, tile.height);
    if (tile.width <= Pt{} || tile.height <= Pt{}) return;
    const TileRun xs = layout_repeat_axis(layer.repeat.x, pt_to_f32(offset_x), std::fmax(pt_to_f32(area.width), 0.0f),
                                          pt_to_f32(tile.width), pt_to_f32(pt_sub(painting.x, area.x)),
                                          pt_to_f32(pt_sub(pt_add(painting.x, painting.width), area.x)));
    const TileRun ys = layout_repeat_axis(layer.repeat.y, pt_to_f32(offset_y), std::fmax(pt_to_f32(area.height), 0.0f),
                                          pt_to_f32(tile.height), pt_to_f32(pt_sub(painting.y, area.y)),
                                          pt_to_f32(pt_sub(pt_add(painting.y, painting.height), area.y)));
    if (xs.offsets.empty() || ys.offsets.empty()) return;
    tile.width = pt_from_f32(xs.tile_length);
    tile.height = pt_from_f32(ys.tile_length);

    const TileGrid grid{layer.image, area.x, area.y, tile.width, tile.height, xs, ys};
    const bool spread = layer.repeat.x == Repeat::Space || layer.repeat.x == Repeat::Round ||
                        layer.repeat.y == Repeat::Space || layer.repeat.y == Repeat::Round;
    std::optional<std::string> raster;
    bool capped = false;
    if (spread && services.rasterize != nullptr) raster = tiles_as_png(grid, painting, layer.repeat.y, *services.rasterize, capped);

    canvas_save_state(canvas);
    clip_rounded_box(canvas, painting.x, painting.y, painting.width, painting.height, painting_radii);
    if (layer.blend_mode != canvas::BlendMode::Normal) canvas_set_blend_mode(canvas, layer.blend_mode);
    if (raster) {
        canvas_draw_image(canvas, painting.x, painting.y, painting.width, painting.height, SharedString(std::move(*raster)),
                          false);
    } else {
        capped = draw_tiles(canvas, grid, Pt{}, Pt{});
    }
    canvas_restore_state(canvas);
    if (capped && services.losses != nullptr) services.losses->report(PaintLoss::BackgroundTilesCapped);
}

void clip_image_content_box(Canvas& canvas, Pt x, Pt y, Pt width, Pt height) {
    const auto page_area = canvas_top_page_area(canvas);
    const bool nudge = height.raw() >= 4294968 && page_area && page_area->y == y && page_area->y > Pt{};
    const std::int64_t adjust = nudge ? 1 : 0;
    canvas_clip_rect(canvas, x, canvas::pt_from_milli(i128{canvas::pt_to_milli(y)} + adjust),
                     width, canvas::pt_from_milli(i128{canvas::pt_to_milli(height)} - adjust));
}

}  // namespace qm::paint
