#pragma once
// The display-list interpreter: replays canvas commands onto a pixmap with a graphics state,
// the current path, clips, forms, images and text.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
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
    std::span<const canvas::CanvasCommand> commands;
    float width = 0, height = 0;
    bool isolated = false;
};

// How a transparency group of an existing PDF composites where it is not a plain isolated group
// (an isolated form no entry names is isolated and not knockout).
struct GroupCompositing {
    bool isolated = true;   // starts from transparent, else from what lies under it
    bool knockout = false;  // its objects composite with its initial backdrop, not with those before them
    friend bool operator==(const GroupCompositing&, const GroupCompositing&) = default;
};
using GroupCompositings = std::unordered_map<std::string, GroupCompositing>;

// Decoded images of one call, shared by the threads that paint its pages: each resource (and
// each crop of it) is decoded once; failures are kept too.
class DecodedImageCache {
public:
    explicit DecodedImageCache(ImageLookup lookup) : lookup_(std::move(lookup)) {}
    // The decoded image behind a resource id; null when it names nothing drawable.
    std::shared_ptr<const DecodedImage> image(const std::string& id);
    // The window of that image; null when the image or the window is unusable.
    std::shared_ptr<const DecodedImage> crop(const std::string& id, const canvas::SourcePixelRect& window);
    // Pixels decoded elsewhere, drawn under the id; the first entry for an id stays.
    void insert(const std::string& id, std::shared_ptr<const DecodedImage> image);
    // The pixels under the id, made by `make` (null when they cannot be) when the id is new.
    std::shared_ptr<const DecodedImage> find_or_make(const std::string& id,
                                                     const std::function<std::shared_ptr<const DecodedImage>()>& make);

private:
    std::mutex lock_;
    ImageLookup lookup_;
    std::unordered_map<std::string, std::shared_ptr<const DecodedImage>> images_;
};

// Forms defined at the top level of each page, first definition of an id first: a page may draw
// those of the pages before it.
struct PageForms {
    std::unordered_map<std::string, std::pair<FormDefinition, std::size_t>> by_id;  // definition, page
    static PageForms collect(const canvas::Document& doc);
};

// What one page's painting shares: the forms (first definition of an id wins), the decoded
// images, the faces and glyph outlines.
struct RasterResources {
    RasterResources(const fonts::FontRegistry* registry, ImageLookup lookup, bool shaping)
        : glyphs(registry), images(std::make_shared<DecodedImageCache>(std::move(lookup))), shaping(shaping) {}
    RasterResources(const fonts::FontRegistry* registry, std::shared_ptr<DecodedImageCache> shared_images,
                    bool shaping, const PageForms* earlier_pages, std::size_t page)
        : glyphs(registry), images(std::move(shared_images)), shaping(shaping), earlier(earlier_pages), page(page) {}

    // The form an id names on this page: one of an earlier page, else one defined so far here,
    // else one the caller holds.
    const FormDefinition* form(const std::string& id);

    std::unordered_map<std::string, FormDefinition> forms;
    // Forms held outside the painted commands (the PDF writer's), looked up on first use.
    std::function<std::optional<FormDefinition>(const std::string& id)> outer_forms;
    GlyphOutlineSource glyphs;
    std::shared_ptr<DecodedImageCache> images;
    bool shaping = true;  // text is shaped as the PDF writer shapes it
    // Images that ask for smoothing get it; the writer's filtered groups keep their pixels hard.
    bool image_smoothing = true;
    const PageForms* earlier = nullptr;
    std::size_t page = 0;
    std::uint64_t live_layer_bytes = 0;
    // Isolated forms that composite otherwise, by id; none when null.
    const GroupCompositings* groups = nullptr;
    // Where a filtered form drawn by the painted commands themselves (not from inside a form)
    // spread its content by blurring: what it painted, widened by three deviations of each blur,
    // or the region of its SVG program. Device pixels; absent when no blur ran.
    std::optional<PixelBounds> filter_region;
};

// Paints the commands onto `target`. `base` maps user space to device pixels; flip_height is
// the height of the page or form whose top-down coordinates the commands use. Outside the box
// returned (none: nowhere) the target's pixels are as they were.
std::optional<PixelBounds> paint_display_list(std::span<const canvas::CanvasCommand> commands, Pixmap& target,
                                              const RasterTransform& base, float flip_height, float flip_width,
                                              RasterResources& resources);

}  // namespace qm::raster
