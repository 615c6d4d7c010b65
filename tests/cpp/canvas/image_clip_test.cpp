#include "canvas/image_clip.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "canvas/display_list.h"

namespace qm::canvas {
namespace {

Pt mpt(std::int64_t milli) { return pt_from_milli(milli); }

struct ClipCase {
    const char* name;
    Rect rect;
    ImageCropWindow window;
    Rect expected;
};

const ClipCase kClipCases[] = {
    {"whole image leaves the rectangle unchanged",
     {mpt(12345), mpt(-678), mpt(100001), mpt(3)}, {0, 0, 640, 480, 640, 480},
     {mpt(12345), mpt(-678), mpt(100001), mpt(3)}},
    {"window of a square image",
     {mpt(10000), mpt(20000), mpt(100000), mpt(50000)}, {10, 20, 60, 70, 100, 100},
     {mpt(20000), mpt(30000), mpt(60000), mpt(35000)}},
    {"same window of a wider image",
     {mpt(10000), mpt(20000), mpt(100000), mpt(50000)}, {10, 20, 60, 70, 200, 100},
     {mpt(15000), mpt(30000), mpt(30000), mpt(35000)}},
    {"zero image width collapses the horizontal axis only",
     {mpt(10000), mpt(20000), mpt(100000), mpt(50000)}, {10, 20, 60, 70, 0, 100},
     {mpt(10000), mpt(30000), mpt(0), mpt(35000)}},
    {"zero image height collapses the vertical axis only",
     {mpt(10000), mpt(20000), mpt(100000), mpt(50000)}, {10, 20, 60, 70, 100, 0},
     {mpt(20000), mpt(20000), mpt(60000), mpt(0)}},
    {"half a milli-point rounds away from zero",
     {mpt(0), mpt(0), mpt(1), mpt(-1)}, {1, 1, 1, 1, 2, 2},
     {mpt(1), mpt(-1), mpt(1), mpt(-1)}},
    {"a third of a milli-point rounds to zero",
     {mpt(0), mpt(0), mpt(1), mpt(1)}, {1, 0, 1, 1, 3, 1},
     {mpt(0), mpt(0), mpt(0), mpt(1)}},
    {"negative extent gives proportional negative offset and size",
     {mpt(5000), mpt(5000), mpt(-100000), mpt(-30000)}, {25, 10, 50, 20, 100, 40},
     {mpt(-20000), mpt(-2500), mpt(-50000), mpt(-15000)}},
    {"window larger than the image extrapolates",
     {mpt(0), mpt(0), mpt(100000), mpt(100000)}, {0, 0, 150, 100, 100, 100},
     {mpt(0), mpt(0), mpt(150000), mpt(100000)}},
    {"window past the image edge extrapolates",
     {mpt(0), mpt(0), mpt(100000), mpt(100000)}, {120, 200, 10, 10, 100, 100},
     {mpt(120000), mpt(200000), mpt(10000), mpt(10000)}},
    {"huge window saturates",
     {mpt(0), mpt(0), Pt::from_raw(INT64_MAX), Pt::from_raw(INT64_MIN)}, {0, 0, UINT32_MAX, UINT32_MAX, 1, 1},
     {mpt(0), mpt(0), Pt::from_raw(INT64_MAX), Pt::from_raw(INT64_MIN)}},
    {"huge offsets saturate through the sum",
     {mpt(1000), mpt(-1000), Pt::from_raw(INT64_MAX), Pt::from_raw(INT64_MIN)}, {UINT32_MAX, UINT32_MAX, 1, 1, 1, 1},
     {Pt::from_raw(INT64_MAX), Pt::from_raw(INT64_MIN), Pt::from_raw(INT64_MAX), Pt::from_raw(INT64_MIN)}},
    {"off-grid inputs are rounded to the milli-point",
     {Pt::from_raw(268435456), Pt::from_raw(-268435456), Pt::from_raw(2147483649), mpt(0)}, {0, 0, 2, 2, 2, 2},
     {mpt(63), mpt(-63), mpt(500), mpt(0)}},
};

TEST(MapImageSourceClip, WorkedExamples) {
    for (const auto& c : kClipCases) {
        const Rect got = map_image_source_clip(c.window, c.rect.x, c.rect.y, c.rect.width, c.rect.height);
        EXPECT_EQ(got, c.expected) << c.name << "\n got " << debug_text(got) << "\nwant " << debug_text(c.expected);
    }
}

TEST(MapImageSourceClip, ZeroImageSizeIgnoresTheWindow) {
    for (const std::uint32_t v : {0u, 1u, 7u, UINT32_MAX}) {
        const ImageCropWindow window{v, v, v, v, 0, 0};
        const Rect got = map_image_source_clip(window, mpt(3000), mpt(-4000), mpt(90000), mpt(-20000));
        EXPECT_EQ(got, (Rect{mpt(3000), mpt(-4000), mpt(0), mpt(0)})) << v;
    }
}

TEST(SourceClipPixelRect, EdgesRoundOutwardToWholePixels) {
    // An image of 100 x 40 pixels drawn 50 x 20 pt: two pixels per point.
    const struct {
        const char* name;
        ImageSourceClip clip;
        std::optional<SourcePixelRect> expected;
    } cases[] = {
        {"fractional edges widen to the pixels they touch", {mpt(10300), mpt(0), mpt(30100), mpt(20000)},
         SourcePixelRect{20, 0, 41, 40, 100, 40}},
        {"both axes", {mpt(1000), mpt(2500), mpt(49000), mpt(7000)}, SourcePixelRect{2, 5, 96, 9, 100, 40}},
        {"edges past the box clamp to it", {mpt(-5000), mpt(-1), mpt(99000), mpt(10000)},
         SourcePixelRect{0, 0, 100, 20, 100, 40}},
        {"the whole image is no crop", {mpt(0), mpt(0), mpt(50000), mpt(20000)}, std::nullopt},
        {"left past right is empty", {mpt(30000), mpt(0), mpt(20000), mpt(20000)}, std::nullopt},
        {"a clip outside the box is empty", {mpt(60000), mpt(0), mpt(70000), mpt(20000)}, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(source_clip_pixel_rect(c.clip, mpt(50000), mpt(20000), 100, 40), c.expected) << c.name;
    const ImageSourceClip part{mpt(0), mpt(0), mpt(10000), mpt(10000)};
    EXPECT_FALSE(source_clip_pixel_rect(part, mpt(0), mpt(20000), 100, 40));
    EXPECT_FALSE(source_clip_pixel_rect(part, mpt(50000), mpt(-1), 100, 40));
    EXPECT_FALSE(source_clip_pixel_rect(part, mpt(50000), mpt(20000), 0, 40));
}

TEST(PlaceImageCrop, SnapsOnlyTheOriginWhenAsked) {
    const ImageCropWindow window{20, 0, 41, 40, 100, 40};
    for (const bool snap : {false, true}) {
        const ImageSourceClip clip{mpt(10300), mpt(0), mpt(30100), mpt(20000), snap};
        const Rect got = place_image_crop(window, clip, mpt(10300), mpt(20100), mpt(50000), mpt(20000));
        // Pixel 20 starts 10 pt into the box; 41 pixels are 20.5 pt.
        const Rect want{snap ? mpt(20250) : mpt(20300), snap ? mpt(20250) : mpt(20100), mpt(20500), mpt(20000)};
        EXPECT_EQ(got, want) << snap;
    }
}

}  // namespace
}  // namespace qm::canvas
