#pragma once
// The rasters the PDF writer embeds where PDF has no vector form: a filtered group, a masked
// group whose content is filtered, and the coverage of a form's mask layers. Each call paints
// with the writer's forms, fonts and images and returns only the pixels it made.

#include <cstdint>
#include <optional>
#include <span>

#include "base/result.h"
#include "canvas/display_list.h"
#include "pdf/raster_services.h"
#include "raster/page_images.h"

namespace qm::raster {

// Coverage rasters stay within this many pixels: a larger mask is made at a lower density.
inline constexpr std::uint64_t kMaxMaskImagePixels = 16777216;

// The group's box on the area at `dpi` (72 at least), clipped to the area and cut to the painted
// pixels; nothing when nothing is painted. A colour-only filter keeps the whole box and one
// pixel around it. Fails for a box of more than 2^30 - 1 pixels, or 2^28 for a filter that
// samples neighbouring pixels.
[[nodiscard]] Result<std::optional<pdf::RasterizedGroup>, RasterError> rasterize_filtered_form(
    const pdf::RasterContext& context, const pdf::GroupRasterRequest& request, std::uint32_t dpi);
[[nodiscard]] Result<std::optional<pdf::RasterizedGroup>, RasterError> rasterize_masked_form(
    const pdf::RasterContext& context, const pdf::GroupRasterRequest& request, std::uint32_t dpi);

// What the area looks like within the box once its commands up to and including a backdrop
// filter are painted: `content` holds those commands at the area's size, `filter` is the
// backdrop's. The box is clipped to the area and kept whole; nothing when nothing is painted
// there. Fails as a filtered group does.
[[nodiscard]] Result<std::optional<pdf::RasterizedGroup>, RasterError> rasterize_backdrop(
    const pdf::RasterContext& context, const pdf::GroupRasterRequest& request, std::uint32_t dpi);

// The layers' coverage over a box of `size` (the layer forms drawn over all of it) at `dpi` (72
// at least), lowered so that the image stays within kMaxMaskImagePixels; at least one pixel each
// way. Nothing for an empty box or a mask that hides everything.
[[nodiscard]] std::optional<pdf::MaskImage> rasterize_mask_image(const pdf::RasterContext& context,
                                                                std::span<const canvas::CompiledMaskLayer> layers,
                                                                canvas::Size size, std::uint32_t dpi);

// The services above at the writer's resolution, for the code that builds writers.
[[nodiscard]] pdf::RasterServices writer_raster_services();

}  // namespace qm::raster
