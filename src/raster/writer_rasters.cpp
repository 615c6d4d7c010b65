#include "raster/writer_rasters.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "base/numeric.h"
#include "canvas/pt.h"
#include "raster/filters.h"

namespace qm::raster {

namespace {

using canvas::Pt;
using canvas::pt_to_f32;

constexpr std::uint64_t kMaxSpatialGroupPixels = 268435456;
constexpr std::string_view kMaskedContentId = "__quillmark_masked_form_source";
constexpr std::string_view kFilteredContentId = "__quillmark_filtered_form";
constexpr std::string_view kBackdropContentId = "__quillmark_backdrop";

struct FilterClass {
    bool colour_only = false;
};

bool exceeds_identity(float v, float identity) { return std::fabs(v - identity) > 1e-6f; }

// Whether a filter only changes pixels one by one (with unblurred shadows beside), so that the
// raster is widened by a pixel for the edges' coverage.
FilterClass classify(const canvas::PaintFilterSpec& filter) {
    using Op = canvas::FilterOperation;
    FilterClass out;
    if (!filter.operations.empty()) {
        for (const Op& op : filter.operations) {
            if (std::holds_alternative<Op::Blur>(op.value) || std::holds_alternative<Op::Svg>(op.value) ||
                std::holds_alternative<Op::Url>(op.value))
                return {};
            if (const auto* shadow = std::get_if<Op::DropShadow>(&op.value)) {
                if (shadow->shadow.blur_radius > Pt{}) return {};
            } else {
                out.colour_only = true;
            }
        }
        return out;
    }
    if (filter.blur_radius > Pt{}) return {};
    for (const canvas::FilterDropShadowSpec& shadow : filter.drop_shadows)
        if (shadow.blur_radius > Pt{}) return {};
    out.colour_only = exceeds_identity(filter.saturate, 1) || exceeds_identity(filter.brightness, 1) ||
                      exceeds_identity(filter.contrast, 1) || exceeds_identity(filter.invert, 0) ||
                      exceeds_identity(filter.sepia, 0) || exceeds_identity(filter.hue_rotate, 0) ||
                      exceeds_identity(filter.opacity, 1);
    return out;
}

// SVG filter programs may paint where the source is transparent (a flood, an image); CSS filter
// functions never do.
bool paints_from_nothing(const canvas::PaintFilterSpec& filter) {
    using Op = canvas::FilterOperation;
    return std::any_of(filter.operations.begin(), filter.operations.end(), [](const Op& op) {
        return std::holds_alternative<Op::Svg>(op.value) || std::holds_alternative<Op::Url>(op.value);
    });
}

bool draws_nothing(const std::vector<canvas::CanvasCommand>& commands) {
    return std::none_of(commands.begin(), commands.end(), [](const canvas::CanvasCommand& command) {
        return canvas::is_text_command(command.kind()) || canvas::is_painting_command(command.kind());
    });
}

i128 floor_div(i128 n, i128 d) { return n >= 0 ? n / d : -((-n + d - 1) / d); }
i128 ceil_div(i128 n, i128 d) { return -floor_div(-n, d); }

// What the writer hands over: its fonts, its images and its forms, seen as the painter's own.
struct WriterResources : RasterResources {
    explicit WriterResources(const pdf::RasterContext& context)
        : RasterResources(context.fonts, context.images != nullptr ? *context.images : ImageLookup{}, context.shaping) {
        if (context.forms == nullptr) return;
        outer_forms = [&context](const std::string& id) -> std::optional<FormDefinition> {
            const auto found = context.forms->find(id);
            if (found == context.forms->end()) return std::nullopt;
            bool isolated = false;
            if (context.isolated != nullptr) {
                const auto flag = context.isolated->find(id);
                isolated = flag != context.isolated->end() && flag->second;
            }
            return FormDefinition{found->second.commands, pt_to_f32(found->second.width),
                                  pt_to_f32(found->second.height), isolated};
        };
    }
};

Err<RasterError> size_error(std::string_view kind, std::int64_t w, std::int64_t h, std::uint32_t dpi) {
    return make_err(RasterError{RasterError::Kind::InvalidConfiguration,
                                "invalid " + std::string(kind) + " raster size " + std::to_string(w) + "x" +
                                    std::to_string(h) + " at " + std::to_string(dpi) + " DPI"});
}

enum class GroupKind : std::uint8_t { Filtered, Masked, Backdrop };

// Paints the group's content through one command on a raster covering its box on the area. A
// backdrop's content is the area's own commands up to its filter, drawn over the whole area;
// its box is what the filter changes, kept whole.
Result<std::optional<pdf::RasterizedGroup>, RasterError> rasterize_group(const pdf::RasterContext& context,
                                                                         const pdf::GroupRasterRequest& request,
                                                                         std::uint32_t dpi, GroupKind group) {
    dpi = std::max<std::uint32_t>(dpi, 72);
    const bool filtered = group == GroupKind::Filtered;
    if (request.content == nullptr || (group != GroupKind::Masked && request.filter == nullptr))
        return std::optional<pdf::RasterizedGroup>();
    // A hidden box still makes a group; with nothing to filter there is nothing to raster.
    if (group != GroupKind::Backdrop && draws_nothing(request.content->commands) &&
        !(filtered && paints_from_nothing(*request.filter)))
        return std::optional<pdf::RasterizedGroup>();
    const std::int64_t page_w = TRY(pt_milli_to_pixels(canvas::pt_to_milli(request.area.width), dpi));
    const std::int64_t page_h = TRY(pt_milli_to_pixels(canvas::pt_to_milli(request.area.height), dpi));
    const FilterClass kind = filtered ? classify(*request.filter) : FilterClass{};
    const std::int64_t e = kind.colour_only ? 1 : 0;

    // Pixels of the page's grid: the area starts at the pixel holding its origin.
    const canvas::Rect& box = request.box;
    const i128 origin_x_milli = canvas::pt_to_milli(request.origin_x), origin_y_milli = canvas::pt_to_milli(request.origin_y);
    const i128 area_x = floor_div(origin_x_milli * dpi, 72000), area_y = floor_div(origin_y_milli * dpi, 72000);
    const i128 x_milli = origin_x_milli + canvas::pt_to_milli(box.x), y_milli = origin_y_milli + canvas::pt_to_milli(box.y);
    const i128 right = x_milli + canvas::pt_to_milli(box.width), bottom = y_milli + canvas::pt_to_milli(box.height);
    const auto x0 = static_cast<std::int64_t>(std::max<i128>(floor_div(x_milli * dpi, 72000) - e, area_x - e));
    const auto y0 = static_cast<std::int64_t>(std::max<i128>(floor_div(y_milli * dpi, 72000) - e, area_y - e));
    const auto x1 = static_cast<std::int64_t>(std::min<i128>(ceil_div(right * dpi, 72000) + e, area_x + page_w + e));
    const auto y1 = static_cast<std::int64_t>(std::min<i128>(ceil_div(bottom * dpi, 72000) + e, area_y + page_h + e));
    if (x1 <= x0 || y1 <= y0) return std::optional<pdf::RasterizedGroup>();

    const std::int64_t w = x1 - x0, h = y1 - y0;
    const std::uint64_t limit = group != GroupKind::Masked && !kind.colour_only ? kMaxSpatialGroupPixels : kMaxRasterPixels;
    if (static_cast<std::uint64_t>(w) * static_cast<std::uint64_t>(h) > limit)
        return size_error(group == GroupKind::Filtered ? "filtered-form"
                          : group == GroupKind::Masked ? "masked-form"
                                                       : "backdrop",
                          w, h, dpi);
    Pixmap pixels = Pixmap::transparent(static_cast<std::uint32_t>(w), static_cast<std::uint32_t>(h));

    // The raster's corner in the area's own coordinates.
    const Pt origin_x = canvas::pt_sub(pdf::raster_pixels_to_pt(x0, dpi), request.origin_x);
    const Pt origin_y = canvas::pt_sub(pdf::raster_pixels_to_pt(y0, dpi), request.origin_y);
    const std::string id(group == GroupKind::Filtered ? kFilteredContentId
                         : group == GroupKind::Masked ? kMaskedContentId
                                                      : kBackdropContentId);
    WriterResources resources(context);
    resources.image_smoothing = !filtered;
    resources.forms.emplace(id, FormDefinition{request.content->commands, pt_to_f32(request.content->width),
                                               pt_to_f32(request.content->height), group == GroupKind::Masked});
    const Pt x = canvas::pt_sub(box.x, origin_x), y = canvas::pt_sub(box.y, origin_y);
    std::vector<canvas::CanvasCommand> draw;
    if (group == GroupKind::Filtered) {
        draw.emplace_back(canvas::DrawFilteredForm{x, y, box.width, box.height, id, *request.filter, request.css_shadow});
    } else if (group == GroupKind::Masked) {
        draw.emplace_back(canvas::DrawMaskedForm{
            x, y, box.width, box.height, id,
            std::vector<canvas::CompiledMaskLayer>(request.layers.begin(), request.layers.end())});
    } else {
        draw.emplace_back(canvas::DrawForm{canvas::pt_sub(Pt{}, origin_x), canvas::pt_sub(Pt{}, origin_y),
                                           request.content->width, request.content->height, id});
    }
    const float s = static_cast<float>(static_cast<double>(dpi)) / 72.0f;
    const float raster_w = pt_to_f32(pdf::raster_pixels_to_pt(w, dpi)), raster_h = pt_to_f32(pdf::raster_pixels_to_pt(h, dpi));
    const std::optional<PixelBounds> changed =
        paint_display_list(draw, pixels, RasterTransform{s, 0, 0, -s, 0, s * raster_h}, raster_h, raster_w, resources);
    if (!changed) return std::optional<pdf::RasterizedGroup>();

    // Searched where the painting reached: a small box on a page-size raster costs its own pixels.
    std::optional<PixelBounds> painted = painted_bounds(pixels, *changed);
    if (!painted) return std::optional<pdf::RasterizedGroup>();
    if (group == GroupKind::Backdrop) painted = PixelBounds{0, 0, pixels.width, pixels.height};
    // A blur spreads the content thinly past what the box blur reaches: the filter's own region
    // bounds the raster.
    if (const std::optional<PixelBounds>& region = resources.filter_region) {
        const PixelBounds within{region->x0, region->y0, std::min(region->x1, pixels.width),
                                 std::min(region->y1, pixels.height)};
        if (within.x0 < within.x1 && within.y0 < within.y1) painted = within;
    }
    // A colour filter keeps transparent pixels transparent: what it painted, with a pixel around
    // for the edges' coverage, is the whole picture, however large the group's box.
    if (kind.colour_only) {
        painted->x0 = painted->x0 == 0 ? 0 : painted->x0 - 1;
        painted->y0 = painted->y0 == 0 ? 0 : painted->y0 - 1;
        painted->x1 = std::min(painted->x1 + 1, pixels.width);
        painted->y1 = std::min(painted->y1 + 1, pixels.height);
    }
    const float k = 72.0f / static_cast<float>(static_cast<double>(dpi));
    return std::optional<pdf::RasterizedGroup>(pdf::RasterizedGroup{
        crop_pixmap(std::move(pixels), *painted).bytes, canvas::pt_add(origin_x, canvas::pt_from_f32(static_cast<float>(painted->x0) * k)),
        canvas::pt_add(origin_y, canvas::pt_from_f32(static_cast<float>(painted->y0) * k)), painted->x1 - painted->x0,
        painted->y1 - painted->y0});
}

std::string printed(const RasterError& error) {
    return (error.kind == RasterError::Kind::Asset ? "asset error: " : "invalid configuration: ") + error.message;
}

pdf::GroupRasterResult printed(Result<std::optional<pdf::RasterizedGroup>, RasterError> result) {
    if (result.is_err()) return make_err(printed(result.error()));
    return std::move(result).value();
}

}  // namespace

Result<std::optional<pdf::RasterizedGroup>, RasterError> rasterize_filtered_form(const pdf::RasterContext& context,
                                                                                 const pdf::GroupRasterRequest& request,
                                                                                 std::uint32_t dpi) {
    return rasterize_group(context, request, dpi, GroupKind::Filtered);
}

Result<std::optional<pdf::RasterizedGroup>, RasterError> rasterize_masked_form(const pdf::RasterContext& context,
                                                                               const pdf::GroupRasterRequest& request,
                                                                               std::uint32_t dpi) {
    return rasterize_group(context, request, dpi, GroupKind::Masked);
}

Result<std::optional<pdf::RasterizedGroup>, RasterError> rasterize_backdrop(const pdf::RasterContext& context,
                                                                            const pdf::GroupRasterRequest& request,
                                                                            std::uint32_t dpi) {
    return rasterize_group(context, request, dpi, GroupKind::Backdrop);
}

std::optional<pdf::MaskImage> rasterize_mask_image(const pdf::RasterContext& context,
                                                   std::span<const canvas::CompiledMaskLayer> layers, canvas::Size size,
                                                   std::uint32_t dpi) {
    const float width = pt_to_f32(size.width), height = pt_to_f32(size.height);
    if (!(width > 0) || !(height > 0) || !std::isfinite(width) || !std::isfinite(height)) return std::nullopt;
    double density = std::max<std::uint32_t>(dpi, 72);
    const double area = static_cast<double>(width) * height * (density / 72) * (density / 72);
    if (area > static_cast<double>(kMaxMaskImagePixels))
        density *= std::sqrt(static_cast<double>(kMaxMaskImagePixels) / area);
    const auto limit = static_cast<std::int64_t>(kMaxMaskImagePixels);
    const std::int64_t w = std::clamp<std::int64_t>(
        saturating_cast<std::int64_t>(round_half_away(static_cast<double>(width) * density / 72)), 1, limit);
    const std::int64_t h = std::clamp<std::int64_t>(
        saturating_cast<std::int64_t>(round_half_away(static_cast<double>(height) * density / 72)), 1, limit / w);
    // The raster covers the box exactly, whatever the rounding of its pixel size.
    const float sx = static_cast<float>(w) / width, sy = static_cast<float>(h) / height;
    const RasterTransform base{sx, 0, 0, -sy, 0, sy * height};

    WriterResources resources(context);
    std::optional<std::vector<std::uint8_t>> coverage =
        combine_mask_layers(layers, [&](const canvas::CompiledMaskLayer& layer) -> std::optional<std::vector<std::uint8_t>> {
            Pixmap pixels = Pixmap::transparent(static_cast<std::uint32_t>(w), static_cast<std::uint32_t>(h));
            const std::vector<canvas::CanvasCommand> draw = {
                canvas::DrawForm{Pt{}, Pt{}, size.width, size.height, layer.resource_id}};
            paint_display_list(draw, pixels, base, height, width, resources);
            return mask_values(pixels, layer.mode);
        });
    if (!coverage || std::all_of(coverage->begin(), coverage->end(), [](std::uint8_t v) { return v == 0; }))
        return std::nullopt;
    return pdf::MaskImage{std::move(*coverage), static_cast<std::uint32_t>(w), static_cast<std::uint32_t>(h)};
}

pdf::RasterServices writer_raster_services() {
    pdf::RasterServices services;
    services.filtered_group = [](const pdf::RasterContext& context, const pdf::GroupRasterRequest& request) {
        return printed(rasterize_filtered_form(context, request, request.dpi));
    };
    services.masked_group = [](const pdf::RasterContext& context, const pdf::GroupRasterRequest& request) {
        return printed(rasterize_masked_form(context, request, request.dpi));
    };
    services.backdrop = [](const pdf::RasterContext& context, const pdf::GroupRasterRequest& request) {
        return printed(rasterize_backdrop(context, request, request.dpi));
    };
    services.mask_image = [](const pdf::RasterContext& context, std::span<const canvas::CompiledMaskLayer> layers,
                             canvas::Size size) {
        return rasterize_mask_image(context, layers, size, pdf::kWriterRasterDpi);
    };
    return services;
}

}  // namespace qm::raster
