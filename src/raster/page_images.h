#pragma once
// Page images: each page of a rendered document painted at a resolution and encoded as PNG.

#include <cstdint>
#include <string>
#include <vector>

#include "base/result.h"
#include "canvas/display_list.h"
#include "raster/display_list_painter.h"

namespace qm::raster {

// The page and PNG limit: 2^28 pixels.
inline constexpr std::uint64_t kMaxPagePixels = 268435456;
inline constexpr std::uint32_t kDefaultDpi = 150;

struct RasterError {
    enum class Kind : std::uint8_t { InvalidConfiguration, Asset };
    Kind kind = Kind::InvalidConfiguration;
    std::string message;
    friend bool operator==(const RasterError&, const RasterError&) = default;
};

// milli-points at dpi, rounded half up: (milli × dpi + 36000) / 72000 in 128 bits.
[[nodiscard]] Result<std::uint32_t, RasterError> pt_milli_to_pixels(std::int64_t milli, std::uint32_t dpi);

struct PageImageOptions {
    std::uint32_t dpi = 0;  // 0 means 150
    bool transparent_background = false;
    bool shaping = true;
    const GroupCompositings* groups = nullptr;  // how the isolated forms they name composite
};

// One PNG per page in page order; an empty list for a document without pages.
[[nodiscard]] Result<std::vector<std::vector<std::uint8_t>>, RasterError> render_commands_to_png(
    const canvas::Document& doc, const PageImageOptions& options, const fonts::FontRegistry* registry,
    ImageLookup images);
// The same with the call's decoded images given: what the cache holds is drawn as it is.
[[nodiscard]] Result<std::vector<std::vector<std::uint8_t>>, RasterError> render_commands_with_images_to_png(
    const canvas::Document& doc, const PageImageOptions& options, const fonts::FontRegistry* registry,
    std::shared_ptr<DecodedImageCache> images);

}  // namespace qm::raster
