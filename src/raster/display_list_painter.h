#pragma once
// The display-list interpreter: replays canvas commands onto a pixmap with a graphics state,
// the current path, clips, forms, images and text.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "canvas/display_list.h"
#include "canvas/image_resource.h"
#include "raster/glyph_text.h"
#include "raster/image_draw.h"
#include "raster/raster_geometry.h"

namespace qm::fonts {
struct FontRegistry;
}

namespace qm::raster {

// Forms nest at most this deep; a deeper drawing draws nothing.
inline constexpr std::uint32_t kMaxFormDepth = 64;
// Bytes of all the transparency layers alive at once in one call.
inline constexpr std::uint64_t kMaxLiveLayerBytes = std::uint64_t{4} << 30;

// The bytes behind an image resource id, as the render's assets resolved them; null when the
// id names nothing the render may draw.
using ImageLookup = std::function<std::shared_ptr<const canvas::ImageResource>(std::string_view resource_id)>;

struct RasterState {
    RasterTransform ctm;  // user space (y up, from the bottom of the page or form) to the base
    canvas::Color fill_color, stroke_color;
    float line_width = 1, miter_limit = 4;
    std::vector<float> dash_pattern;
    float dash_phase = 0;
    float fill_opacity = 1, stroke_opacity = 1;
    std::string font_name = "Helvetica";
    float font_size = 12;
    std::uint8_t blend_mode = 0;
    std::uint8_t line_cap = 0, line_join = 0, text_rendering_mode = 0;
    // Device pixels of the current target; shared until a clip narrows it.
    std::shared_ptr<const ClipMask> clip;
};

// A form's content, viewed in the display list it was defined in.
struct FormDefinition {
    const std::vector<canvas::CanvasCommand>* commands = nullptr;
    float width = 0, height = 0;
    bool isolated = false;
};

// What lives across the pages of one call: the forms (first definition of an id wins), the
// decoded images (failures included), the faces and glyph outlines.
struct RasterResources {
    RasterResources(const fonts::FontRegistry* registry, ImageLookup lookup, bool shaping)
        : glyphs(registry), images_lookup(std::move(lookup)), shaping(shaping) {}

    std::unordered_map<std::string, FormDefinition> forms;
    std::unordered_map<std::string, std::shared_ptr<const DecodedImage>> images;
    GlyphOutlineSource glyphs;
    ImageLookup images_lookup;
    bool shaping = true;  // text is shaped as the PDF writer shapes it
    std::uint64_t live_layer_bytes = 0;
};

// Paints the commands onto `target`. `base` maps user space to device pixels; flip_height is
// the height of the page or form whose top-down coordinates the commands use.
void paint_display_list(std::span<const canvas::CanvasCommand> commands, Pixmap& target, const RasterTransform& base,
                        float flip_height, float flip_width, RasterResources& resources);

}  // namespace qm::raster
