#pragma once
// Anti-aliased coverage of flattened paths: exact signed area per pixel, accumulated along each
// scanline, computed in bands of rows so that the scratch memory stays small on large paths.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "raster/raster_geometry.h"

namespace qm::raster {

// Coverage bytes over a box of the target (x, y, width, height in pixels).
struct CoverageMask {
    std::uint32_t x = 0, y = 0, width = 0, height = 0;
    std::vector<std::uint8_t> coverage;  // width * height bytes
};

// Rows of scratch accumulation per band.
inline constexpr std::uint32_t kCoverageBandRows = 64;

// The coverage of the polylines (each implicitly closed) on a w x h target. The box is the
// polylines' bounds widened by one pixel and clamped to the target; absent when it is empty.
// Without anti-aliasing a pixel is covered wholly or not at all.
std::optional<CoverageMask> rasterize_coverage(std::span<const Polyline> polylines, FillRule rule, std::uint32_t w,
                                               std::uint32_t h, bool anti_alias);
// The same coverage kept to the pixels inside `limit`: there it has the bytes of the whole mask,
// and rows and edges outside it cost nothing.
std::optional<CoverageMask> rasterize_coverage(std::span<const Polyline> polylines, FillRule rule, std::uint32_t w,
                                               std::uint32_t h, bool anti_alias, const PixelBounds& limit);

}  // namespace qm::raster
