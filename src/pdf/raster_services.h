#pragma once
// The rasters the writer embeds where PDF has no vector form: filtered groups, masked groups
// whose content is filtered, and the coverage of mask layers. The writer paints no pixels
// itself; whoever builds it hands these services down. Without them it draws such groups as
// plain vectors and reports the loss.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "base/numeric.h"
#include "base/result.h"
#include "base/zeroed_bytes.h"
#include "canvas/display_list.h"
#include "canvas/image_resource.h"

namespace qm::fonts {
struct FontRegistry;
}

namespace qm::pdf {

// Every raster of the writer is made at this resolution: one pixel is 0.24 pt.
inline constexpr std::uint32_t kWriterRasterDpi = 300;

// n pixels at `dpi` in points: n × 72000 / dpi milli-points, halves away from zero.
inline canvas::Pt raster_pixels_to_pt(std::int64_t n, std::uint32_t dpi) {
    const i128 twice = static_cast<i128>(n) * 144000, den = 2 * static_cast<i128>(dpi);
    return canvas::pt_from_milli(twice >= 0 ? (twice + dpi) / den : -((-twice + dpi) / den));
}

// A blur hides detail finer than its standard deviation, so a group blurred as a whole is
// rasterised at four pixels per sigma or a little more, between 72 DPI and the writer's
// resolution, with a whole number of milli-points per pixel (colour changes before or after
// the blur stay smooth). Anything sharp (colour changes alone, drop shadows beside the
// content, SVG filters) keeps the writer's resolution.
[[nodiscard]] std::uint32_t filtered_raster_dpi(const canvas::PaintFilterSpec& filter);

// The content behind an image resource id as the render's assets resolved it, or null. Ids it
// does not answer are read only when they are data: URIs: the writer itself never opens files
// named by document content.
using ImageResourceLookup = std::function<std::shared_ptr<const canvas::ImageResource>(std::string_view resource_id)>;

struct RegisteredForm {
    canvas::Pt width;
    canvas::Pt height;
    std::vector<canvas::CanvasCommand> commands;
};

using RegisteredForms = std::unordered_map<std::string, RegisteredForm>;

// What every raster reads from the writer; valid for the duration of one call.
struct RasterContext {
    const RegisteredForms* forms = nullptr;
    const std::unordered_map<std::string, bool>* isolated = nullptr;  // by form id
    const fonts::FontRegistry* fonts = nullptr;
    const ImageResourceLookup* images = nullptr;
    bool shaping = true;
};

// A group drawn through a filter, a masked group whose content holds a filtered form, or the
// backdrop under a backdrop filter. The area is the page or form whose content is being written
// (canvas space, y down); the raster is clipped to it.
struct GroupRasterRequest {
    canvas::Size area;
    const RegisteredForm* content = nullptr;
    canvas::Rect box;
    // Where the area's top left corner lies on the page: the raster keeps to the page's pixels.
    canvas::Pt origin_x, origin_y;
    const canvas::PaintFilterSpec* filter = nullptr;  // filtered groups
    bool css_shadow = false;
    std::span<const canvas::CompiledMaskLayer> layers;  // masked groups
    std::uint32_t dpi = kWriterRasterDpi;  // the writer places the raster's pixels at this size
};

// Premultiplied RGBA, rows from the top; the top left corner of the first pixel at (x, y).
struct RasterizedGroup {
    ZeroedBytes pixels;
    canvas::Pt x, y;
    std::uint32_t width = 0, height = 0;
};

// One value per pixel (0 hides, 255 shows), rows from the top, covering the masked box whole.
struct MaskImage {
    std::vector<std::uint8_t> values;
    std::uint32_t width = 0, height = 0;
};

// Errors are the rasteriser's message, printed as the engine prints it.
using GroupRasterResult = Result<std::optional<RasterizedGroup>, std::string>;

struct RasterServices {
    std::function<GroupRasterResult(const RasterContext&, const GroupRasterRequest&)> filtered_group;
    std::function<GroupRasterResult(const RasterContext&, const GroupRasterRequest&)> masked_group;
    // The area's commands up to a backdrop filter (the content, at the area's size) painted with
    // it, within the filtered region's bounds (the box).
    std::function<GroupRasterResult(const RasterContext&, const GroupRasterRequest&)> backdrop;
    // The coverage of the layers over a box of `size`, at most 300 DPI.
    std::function<std::optional<MaskImage>(const RasterContext&, std::span<const canvas::CompiledMaskLayer> layers,
                                           canvas::Size size)>
        mask_image;
};

}  // namespace qm::pdf
