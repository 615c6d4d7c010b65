#pragma once
// Image XObject data: JPEG bytes passed through as DCTDecode data, every other image decoded
// to RGBA and written as Flate-compressed RGB samples with the alpha channel as a separate
// grey soft mask. Pure functions; the writer names and writes the result.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "canvas/image_clip.h"

namespace qm::pdf {

struct SoftMaskPlane {
    std::vector<std::uint8_t> data;
    std::string filter = "/FlateDecode";
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint8_t bits_per_component = 8;
};

// The soft mask of an image with transparency: its alpha bytes (one per pixel) as a Flate
// DeviceGray plane.
[[nodiscard]] SoftMaskPlane flate_encode_stream(std::span<const std::uint8_t> alpha, std::uint32_t width,
                                                std::uint32_t height);

struct ImageXObjectData {
    std::vector<std::uint8_t> data;
    std::optional<SoftMaskPlane> soft_mask;
    std::string color_space;  // "/DeviceRGB", "/DeviceGray" or "/DeviceCMYK"
    std::string filter;       // "/FlateDecode" or "/DCTDecode"
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::optional<std::string> decode;
    std::uint8_t bits_per_component = 8;
};

// The media type and payload of a "data:" URI (base64 when the header says so anywhere).
[[nodiscard]] std::optional<std::pair<std::string, std::vector<std::uint8_t>>> parse_data_uri(std::string_view text);

// The bytes' own signature decides the decoder; a JPEG (by its signature) passes through.
[[nodiscard]] std::optional<ImageXObjectData> image_xobject_from_bytes(std::span<const std::uint8_t> bytes);

// An image drawn through a source clip: only the whole pixels the clip selects are embedded,
// placed by `window`; a clip that selects the whole image keeps it whole (JPEG passing through).
struct ClippedImageXObject {
    ImageXObjectData image;
    std::optional<canvas::ImageCropWindow> window;  // absent: the whole image
};

// Nothing when the bytes do not decode or the window does not fit the decoded pixels.
[[nodiscard]] std::optional<ClippedImageXObject> image_xobject_from_bytes_clipped(std::span<const std::uint8_t> bytes,
                                                                                const canvas::ImageSourceClip& clip,
                                                                                canvas::Pt drawn_width,
                                                                                canvas::Pt drawn_height);

// Premultiplied RGBA pixels, un-premultiplied; nothing for inconsistent sizes or more than
// 1073741823 pixels.
[[nodiscard]] std::optional<ImageXObjectData> encode_image_xobject(std::uint32_t width, std::uint32_t height,
                                                                   std::span<const std::uint8_t> premultiplied_rgba);

// One grey sample per pixel, Flate-compressed; nothing for inconsistent sizes.
[[nodiscard]] std::optional<ImageXObjectData> encode_gray_image_xobject(std::uint32_t width, std::uint32_t height,
                                                                        std::span<const std::uint8_t> values);

// Whether a 300 dpi raster at (x, y) pixels of width x height lies on the 25-pixel grid.
[[nodiscard]] bool is_integral_tile_grid(double x, double y, std::uint32_t width, std::uint32_t height);

}  // namespace qm::pdf
