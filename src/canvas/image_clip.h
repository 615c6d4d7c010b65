#pragma once
// Where a crop window of an image's source pixels lands inside the rectangle that the whole
// image is stretched over. The image consumers (PDF writer, rasteriser) crop the pixels first
// and then place only the window.

#include <cstdint>
#include <optional>

#include "canvas/pt.h"

namespace qm::canvas {

struct ImageSourceClip;

// A window of whole source pixels, with the size of the whole image it was cut from.
struct ImageCropWindow {
    std::uint32_t crop_x = 0;
    std::uint32_t crop_y = 0;
    std::uint32_t crop_width = 0;
    std::uint32_t crop_height = 0;
    std::uint32_t image_width = 0;
    std::uint32_t image_height = 0;

    friend constexpr bool operator==(const ImageCropWindow&, const ImageCropWindow&) = default;
};

// The pixel rectangle that a source clip selects is the same record.
using SourcePixelRect = ImageCropWindow;

// The sub-rectangle of (x, y, width, height) covered by the window when the whole image fills
// it. Offsets and sizes scale linearly on the milli-point grid (halves away from zero); a zero
// image dimension gives a zero offset and size on that axis. The window is not checked against
// the image, so windows past its edges extrapolate. No snapping happens here.
Rect map_image_source_clip(const ImageCropWindow& window, Pt x, Pt y, Pt width, Pt height);

// The whole source pixels that a source clip (in points of an image drawn image_w_pt x
// image_h_pt) selects from a pixel_w x pixel_h image: edges clamp to the drawn box, then round
// outward to whole pixels. Absent for an empty drawn box, image or window, and for the whole
// image.
std::optional<SourcePixelRect> source_clip_pixel_rect(const ImageSourceClip& clip, Pt image_w_pt, Pt image_h_pt,
                                                      std::uint32_t pixel_w, std::uint32_t pixel_h);

// Where the window cut by `clip` is drawn for an image whose whole box is (x, y, width, height):
// the mapped window, its origin on the CSS pixel grid when the clip asks for it.
Rect place_image_crop(const ImageCropWindow& window, const ImageSourceClip& clip, Pt x, Pt y, Pt width, Pt height);

}  // namespace qm::canvas
