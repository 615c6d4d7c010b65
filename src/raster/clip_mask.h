#pragma once
// Clips narrowing clips: the coverage of a path intersected into the clip in force, kept to the
// box the two leave visible, so that a clip nested in a clip costs the pixels it covers.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>

#include "raster/raster_geometry.h"

namespace qm::raster {

// The pixels of the target a path covers wholly and alone, clamped to width x height, when it is
// one axis-aligned rectangle whose corners lie on pixel edges (up to a rounding error far below
// what changes a coverage byte); its coverage is then exactly 255 inside and 0 outside under
// either fill rule.
[[nodiscard]] std::optional<PixelBounds> pixel_aligned_rect(std::span<const Polyline> path, std::uint32_t width,
                                                            std::uint32_t height);

// The clip of a width x height target after the path (flattened in device pixels) is intersected
// into `clip` (null: the whole target visible): outside the path nothing is visible, and inside
// each byte becomes div255(clip byte x path coverage). A pixel-aligned rectangle keeps the bytes
// it leaves as they were, and one that leaves the clip as it is returns `clip` itself.
[[nodiscard]] std::shared_ptr<const ClipMask> intersect_clip(const std::shared_ptr<const ClipMask>& clip,
                                                             std::span<const Polyline> path, FillRule rule,
                                                             std::uint32_t width, std::uint32_t height);

}  // namespace qm::raster
