// SVG raster fallbacks: PNG data: URIs of the drawing at its size in CSS pixels.

#include <gtest/gtest.h>

#include "base/base64.h"
#include "codec/image_decode.h"
#include "raster/svg_rasters.h"
#include "raster_test_util.h"

namespace qm::raster {
namespace {

std::optional<codec::RgbaImage> decoded_fallback(std::string_view svg, double w, double h) {
    const std::optional<std::string> uri = rasterize_svg_data_uri(svg, test::pt(w), test::pt(h), {});
    if (!uri) return std::nullopt;
    constexpr std::string_view kPrefix = "data:image/png;base64,";
    EXPECT_TRUE(uri->starts_with(kPrefix));
    auto bytes = base64_decode(std::string_view(*uri).substr(kPrefix.size()));
    if (bytes.is_err()) return std::nullopt;
    auto image = codec::decode_image_bytes(bytes.value());
    if (image.is_err()) return std::nullopt;
    return image.value().image;
}

TEST(SvgRasters, DrawingsArePaintedOnePixelPerCssPixelOnATransparentPage) {
    const auto image = decoded_fallback(
        R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 10 10"><rect width="5" height="10" fill="red"/></svg>)",
        100, 50);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->width, 133u);
    EXPECT_EQ(image->height, 67u);
    auto at = [&](std::uint32_t x, std::uint32_t y) {
        const std::uint8_t* p = &image->pixels[(std::size_t{y} * image->width + x) * 4];
        return std::array<std::uint8_t, 4>{p[0], p[1], p[2], p[3]};
    };
    // The viewBox is fitted into the middle: 67 px wide, the red half of it left of centre.
    EXPECT_EQ(at(50, 30), (std::array<std::uint8_t, 4>{255, 0, 0, 255}));
    EXPECT_EQ(at(5, 30)[3], 0);
}

TEST(SvgRasters, HugeDrawingsStayWithinThePixelBudgetAndEmptyOnesGiveNothing) {
    const auto huge = decoded_fallback(
        R"(<svg xmlns="http://www.w3.org/2000/svg" width="30000" height="30000"><rect width="30000" height="30000"/></svg>)",
        30000, 30000);
    ASSERT_TRUE(huge);
    EXPECT_LE(std::uint64_t{huge->width} * huge->height, kMaxSvgRasterPixels);
    EXPECT_GT(huge->width, 2000u);
    EXPECT_FALSE(decoded_fallback(R"(<svg xmlns="http://www.w3.org/2000/svg"/>)", 10, 10));
    EXPECT_FALSE(decoded_fallback("not svg", 10, 10));
}

}  // namespace
}  // namespace qm::raster
