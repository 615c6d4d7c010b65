#pragma once
// SVG drawings as PNG images: the raster fallback of drawings PDF cannot hold as vectors.

#include <optional>
#include <string>
#include <string_view>

#include "canvas/pt.h"
#include "raster/display_list_painter.h"
#include "svg/document.h"

namespace qm::raster {

// Raster fallbacks stay within this many pixels (4096 x 4096): a larger drawing is made at a
// lower density.
inline constexpr std::uint64_t kMaxSvgRasterPixels = 16777216;

// What a drawing may read: fonts, and the images its <image> elements name, resolved to the
// render's resources and looked up there.
struct SvgRasterSources {
    const fonts::FontRegistry* registry = nullptr;
    svg::SvgImageResolver resolve_image;
    ImageLookup images;
};

// The drawing laid out at its size in CSS pixels and painted one pixel per unit on a
// transparent page, as a "data:image/png;base64," URI; nothing for text that draws nothing.
[[nodiscard]] std::optional<std::string> rasterize_svg_data_uri(std::string_view text, canvas::Pt width,
                                                                canvas::Pt height, const SvgRasterSources& sources);

}  // namespace qm::raster
