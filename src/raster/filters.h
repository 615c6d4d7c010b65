#pragma once
// CSS filters on premultiplied layers: colour operations fused per run, blurs, drop shadows, and
// the coverage of mask layers.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

#include "canvas/display_list.h"
#include "canvas/filter_spec.h"
#include "raster/raster_geometry.h"

namespace qm::raster {

// Rotates the hue of a straight colour (channels 0..255) by the Filter Effects matrix; no
// change within 1e-6 of 0.
void hue_rotate_rgb(float& r, float& g, float& b, float angle);

// Applies consecutive colour operations to every pixel in one pass; a run of identities leaves
// the layer untouched. Transparent pixels stay so: given a box outside which the layer is
// transparent, only that box is visited.
void apply_color_run(Pixmap& layer, std::span<const canvas::FilterOperation> run,
                     std::optional<PixelBounds> painted = std::nullopt);
// The summary fields in their fixed order (saturate, contrast, hue-rotate, invert, sepia,
// brightness), then alpha times the opacity.
void apply_summary_colors(Pixmap& layer, const canvas::PaintFilterSpec& filter,
                          std::optional<PixelBounds> painted = std::nullopt);

// The summary colour steps without the opacity, as a colour run.
std::vector<canvas::FilterOperation> summary_color_run(const canvas::PaintFilterSpec& filter);

// Blurs with standard deviation sigma in device pixels; nothing below 0.05. False when the
// layer is too large to blur.
bool blur_layer(Pixmap& layer, float sigma, bool css_shadow);
// The same for a layer transparent outside `painted` (absent: wholly transparent), which
// becomes the box the blur spread the pixels over.
bool blur_layer(Pixmap& layer, float sigma, bool css_shadow, std::optional<PixelBounds>& painted);
// How many pixels beyond the painted ones such a blur can change; 0 when it does not blur.
std::uint64_t blur_layer_reach(float sigma);

// Transfer functions between sRGB and linear light, on values clamped to 0..1.
float srgb_to_linear(float c);
float linear_to_srgb(float c);
// A filter colour as bytes R + G·256 + B·65536, converted to linear light when asked.
std::uint32_t filter_color_to_rgb8(canvas::Color color, bool linear);

// The layer's alpha moved by the device offset, scaled by the opacity, blurred and painted in
// the shadow's colour (linear light when asked): a premultiplied image of the layer's size. CSS
// shadows blur with the sampled Gaussian, SVG ones with three boxes.
Pixmap drop_shadow_image(const Pixmap& layer, const canvas::FilterDropShadowSpec& shadow, float opacity,
                         const RasterTransform& device, bool linear_color = false, bool box_blur = false);
// The shadow of a layer transparent outside `painted`, worked out only where it can fall, with
// the box outside which it is transparent.
struct ShadowImage {
    Pixmap pixels;
    std::optional<PixelBounds> box;
};
ShadowImage drop_shadow_image(const Pixmap& layer, const PixelBounds& painted, const canvas::FilterDropShadowSpec& shadow,
                              float opacity, const RasterTransform& device, bool linear_color = false,
                              bool box_blur = false);

// The blur scale of a device transform: the mean length of the images of the unit vectors.
float blur_scale(const RasterTransform& device);
// How many pixels past the painted ones a blur of `sigma` pixels (0 for none) may reach with
// either kernel, plus two for rounding: blurring a part with that much transparent border gives
// the bytes a blur of the whole layer would.
std::uint64_t blur_reach(float sigma);

// A mask layer's value per pixel (0..255) from its painted layer; only within `wanted` when
// given, 0 elsewhere.
std::vector<std::uint8_t> mask_values(const Pixmap& layer, canvas::MaskMode mode,
                                      std::optional<PixelBounds> wanted = std::nullopt);
// Combines a layer's values (the source) into the coverage of the layers below it.
void composite_mask(std::vector<std::uint8_t>& below, const std::vector<std::uint8_t>& source,
                    canvas::MaskComposite op);
// The coverage of mask layers, the first on top: each layer composites onto those below it.
// `values_of` gives one layer's values; absent (a layer that cannot be made) abandons the mask,
// as does an empty list.
std::optional<std::vector<std::uint8_t>> combine_mask_layers(
    std::span<const canvas::CompiledMaskLayer> layers,
    const std::function<std::optional<std::vector<std::uint8_t>>(const canvas::CompiledMaskLayer&)>& values_of);

}  // namespace qm::raster
