#pragma once
// One background or mask image layer of a box (CSS Backgrounds and Borders 3, section 3): the
// positioning and painting areas, the tile size and position, the tile runs along both axes,
// and the tiles recorded under a clip to the painting area.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "canvas/canvas.h"
#include "css/image_types.h"
#include "paint/box_geometry.h"
#include "paint/paint_losses.h"
#include "style/value_types.h"

namespace qm::paint {

using canvas::Canvas;

// Most tiles one layer records; tiles outside the painting area are never counted.
inline constexpr std::size_t kMaxLayerTiles = 10000;

struct ImageNaturalSize {
    Pt width, height;
    friend constexpr bool operator==(const ImageNaturalSize&, const ImageNaturalSize&) = default;
};

// The bytes of a url image: its resolved resource's, else a data: URI's payload (base64-decoded
// when marked so). Null when neither gives any.
[[nodiscard]] std::shared_ptr<const std::vector<std::uint8_t>> url_image_bytes(const css::CssImage::Image& url);

// The natural size of a url image, one CSS pixel being 0.75 pt: its resolved resource's pixel
// size, else the one read from the headers of the PNG or JPEG bytes of a data: URI. Nothing when
// the image cannot be found, read or measured.
[[nodiscard]] std::optional<ImageNaturalSize> natural_image_size(const css::CssImage::Image& url);

// The box the layer belongs to, in canvas coordinates.
struct LayerBox {
    Rect border_box;
    EdgeInsets border_widths;
    EdgeInsets padding;
    Pt content_width, content_height;
    CornerRadii border_radii;
    // Height of the laid-out content, for the `local` attachment.
    Pt scroll_height;
    Pt font_size, root_font_size;
};

// The layer's values; each taken from its list at the layer's index.
struct ImageLayer {
    const css::CssImage& image;
    css::BackgroundSize size;
    css::BackgroundPosition position;
    css::BackgroundRepeat repeat;
    style::BackgroundAttachment attachment = style::BackgroundAttachment::Scroll;
    canvas::BlendMode blend_mode = canvas::BlendMode::Normal;
    VisualBox origin_box = VisualBox::PaddingBox;
    VisualBox clip_box = VisualBox::BorderBox;
};

// The PNG of a one-page document painted at one pixel per point on a transparent page, its url
// tiles drawn from `image` (null: a data: URI's own bytes). Nothing when it cannot be painted.
using LayerRasterizer = std::function<std::optional<std::vector<std::uint8_t>>(
    const canvas::Document& page, const std::shared_ptr<const canvas::ImageResource>& image)>;

// Where a layer reports what it leaves out and how it rasterises tiles; null for neither.
struct LayerServices {
    PaintLossSink* losses = nullptr;
    const LayerRasterizer* rasterize = nullptr;
};

// Records the layer: SaveState, the clip to the painting area (rounded by its radii), the blend
// mode when not normal, the tiles, RestoreState. An image of None, a tile of no size or an axis
// without tiles records nothing. Tiles are drawn one by one, row by row; when an axis spaces or
// rounds them and a rasterizer is given, they are drawn into one raster image of the painting
// area instead (spaced and stretched tiles are many and small), placed without smoothing.
void paint_image_layer(Canvas& canvas, const LayerBox& box, const ImageLayer& layer, const LayerServices& services);

// Clips to a content box, its top edge moved down by one milli-point (and its height shortened
// to match) where that edge coincides with the top, above 0, of the page area being drawn.
void clip_image_content_box(Canvas& canvas, Pt x, Pt y, Pt width, Pt height);

}  // namespace qm::paint
