#pragma once
// Axial and radial gradients as PDF shadings (ISO 32000-1 §8.7.4.5) with their functions, the
// two stop rewrites used for gradients with transparency, and the conversion of a gradient mask
// layer into vector luminosity content.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "canvas/display_list.h"

namespace qm::pdf {

struct GradientShadingObjects {
    std::vector<std::string> bodies;  // body k is object first + k
    std::uint32_t shading_object = 0;
    std::uint32_t next_free = 0;
};

// y flipped against the page height in single precision. A radial gradient with hard stops
// becomes a type 1 shading whose program picks the band by distance.
[[nodiscard]] GradientShadingObjects write_gradient_shading(const canvas::Shading& shading, std::uint32_t first,
                                                            canvas::Pt page_height, bool cmyk);

// The stops resampled to 128 steps per pair with premultiplied colour, all opaque.
[[nodiscard]] canvas::Shading gradient_stops_premultiplied(const canvas::Shading& shading);
// Every stop's alpha, clamped, as an opaque grey.
[[nodiscard]] canvas::Shading gradient_alpha_as_gray(const canvas::Shading& shading);

// Whether a gradient of the list changes opacity abruptly (two stops at one offset).
[[nodiscard]] bool commands_have_alpha_hard_stop(const std::vector<canvas::CanvasCommand>& commands);
// A layer that masks by alpha, written as a luminosity mask: its gradients' alpha as grey paint and
// its painted paths as white, whatever their colour, since a path that is wholly opaque counts by
// its coverage alone. Nothing when the layer holds anything this cannot reproduce (a translucent
// path or another blend mode) or paints nothing.
[[nodiscard]] std::optional<std::vector<canvas::CanvasCommand>> vector_mask_commands(
    const std::vector<canvas::CanvasCommand>& commands);

[[nodiscard]] const std::vector<canvas::ShadingStop>& shading_stops(const canvas::Shading& shading);

}  // namespace qm::pdf
