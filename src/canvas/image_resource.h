#pragma once
// The content behind an image resource id of the display list, as the render's assets resolved
// it: the bytes, and the pixel size of a PNG or JPEG whose header reads. Immutable, and shared by
// every image value and every lookup that names the resource.

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace qm::canvas {

struct ImageResource {
    std::vector<std::uint8_t> bytes;
    // Width and height in pixels, both above 0.
    std::optional<std::pair<std::uint32_t, std::uint32_t>> pixels;
};

}  // namespace qm::canvas
