#pragma once
// Where the tiles of a background or mask layer start along one axis (single-precision points
// from the start of the positioning area) and how long each is drawn, by repeat keyword.

#include <cstddef>
#include <vector>

#include "css/image_types.h"

namespace qm::paint {

// Most tile starts one axis produces.
inline constexpr std::size_t kMaxTileOffsets = 10001;

struct TileRun {
    std::vector<float> offsets;
    float tile_length = 0.0f;
    // Starts that reach into [from, to) were left out at kMaxTileOffsets.
    bool truncated = false;
};

// repeat: tiles every t from the one that covers `from` up to `to`; no-repeat: the positioned
// tile; space: as many whole tiles as fit, spread from 0 to the extent; round: the tile
// stretched so that a whole number fills the extent. t is the tile, at least 0.01. An extent
// or tile of zero or less gives no starts. Starts of space and round tiles that cannot reach
// [from, to) are dropped.
[[nodiscard]] TileRun layout_repeat_axis(css::RepeatStyle mode, float first, float extent, float tile, float from,
                                         float to);

}  // namespace qm::paint
