#include "raster/svg_rasters.h"

#include <algorithm>
#include <cmath>

#include "codec/png_encode.h"
#include "canvas/canvas.h"
#include "raster/page_images.h"
#include "svg/draw.h"

namespace qm::raster {

std::optional<std::string> rasterize_svg_data_uri(std::string_view text, canvas::Pt width, canvas::Pt height,
                                                  const SvgRasterSources& sources) {
    const canvas::Pt one_milli = canvas::pt_from_milli(1);
    auto css_pixels = [&](canvas::Pt length) {
        return canvas::pt_from_f32(canvas::pt_to_f32(canvas::pt_max(length, one_milli)) * 1.3333334f);
    };
    const canvas::Pt w = css_pixels(width), h = css_pixels(height);
    svg::SvgCompileOptions options;
    options.fonts.registry = sources.registry;
    options.resolve_image = sources.resolve_image;
    const std::vector<svg::SvgNode> nodes = svg::parse_svg_document(text, w, h, options);
    if (nodes.empty()) return std::nullopt;
    canvas::Canvas canvas = canvas::canvas_new(w, h);
    svg::svg_node_to_drawing(nodes, canvas, canvas::Pt{}, canvas::Pt{});
    const canvas::Document document = canvas::canvas_finish(std::move(canvas));

    // One pixel per unit, or fewer for a drawing past the pixel budget.
    const double area = canvas::pt_to_f64(w) * canvas::pt_to_f64(h);
    double dpi = 72;
    if (area > static_cast<double>(kMaxSvgRasterPixels)) dpi = std::floor(72 * std::sqrt(kMaxSvgRasterPixels / area));
    if (dpi < 1) return std::nullopt;
    auto pngs = render_commands_to_png(document, {static_cast<std::uint32_t>(dpi), true, true}, sources.registry,
                                       sources.images);
    if (pngs.is_err() || pngs.value().empty()) return std::nullopt;
    return codec::png_data_uri(pngs.value().front());
}

}  // namespace qm::raster
