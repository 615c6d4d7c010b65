#pragma once
// SVG filter programs (a `filter: url(#…)` reference, compiled) run over the premultiplied
// pixels of a filtered group in device space: ten primitives, named results and linear-light
// filtering.

#include <array>
#include <cstdint>
#include <optional>

#include "canvas/filter_spec.h"
#include "raster/raster_geometry.h"

namespace qm::raster {

struct SvgFilterOutput {
    Pixmap pixels;
    // The filter region in device pixels: x0 <= x < x1, y0 <= y < y1.
    std::array<std::uint32_t, 4> region{};
};

// Nothing when the program cannot run (a blur or shadow on a layer too large to blur).
[[nodiscard]] std::optional<SvgFilterOutput> apply_svg_filter_program(const Pixmap& source,
                                                                      const canvas::SvgFilterProgram& program,
                                                                      const RasterTransform& device);

}  // namespace qm::raster
