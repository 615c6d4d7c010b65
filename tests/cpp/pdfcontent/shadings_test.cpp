#include "pdfcontent/shadings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "pdf_objects_fixture.h"

namespace qm::pdfcontent {
namespace {

using test::document_of;
using test::stream_of;
using test::value_of;

constexpr const char* kRedToBlue = "/Function << /FunctionType 2 /Domain [0 1] /C0 [1 0 0] /C1 [0 0 1] /N 1 >>";

PdfShading parse_shading_ok(const pdfread::PdfDocument& doc, const pdfread::PdfObject& object) {
    auto shading = parse_pdf_shading(doc, object);
    EXPECT_TRUE(shading.is_ok()) << (shading.is_err() ? shading.error() : "");
    return shading.is_ok() ? std::move(shading).value() : PdfShading{};
}

PdfShading shading_of(const std::string& text) { return parse_shading_ok(document_of({}), value_of(text)); }

void expect_shading_color(std::optional<canvas::Color> got, std::optional<canvas::Color> want, const std::string& label) {
    ASSERT_EQ(got.has_value(), want.has_value()) << label;
    if (!want) return;
    EXPECT_NEAR(got->r, want->r, 1e-5f) << label;
    EXPECT_NEAR(got->g, want->g, 1e-5f) << label;
    EXPECT_NEAR(got->b, want->b, 1e-5f) << label;
}

std::array<std::uint8_t, 4> shaded_pixel(const raster::Pixmap& p, std::uint32_t x, std::uint32_t y) {
    const std::size_t i = (std::size_t{y} * p.width + x) * 4;
    return {p.bytes[i], p.bytes[i + 1], p.bytes[i + 2], p.bytes[i + 3]};
}

TEST(PdfShadings, AxialColoursAlongTheAxis) {
    const PdfShading plain = shading_of("<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [0 0 10 0] " +
                                        std::string(kRedToBlue) + " >>");
    const PdfShading extended = shading_of("<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [0 0 10 0] /Extend [true true] " +
                                           std::string(kRedToBlue) + " >>");
    const PdfShading domain = shading_of("<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [0 0 10 0] /Domain [0.5 1] " +
                                         std::string(kRedToBlue) + " >>");
    struct Case {
        const PdfShading* shading;
        float x, y;
        std::optional<canvas::Color> want;
    };
    const Case cases[] = {
        {&plain, 5, 0, canvas::Color{0.5f, 0, 0.5f}},
        {&plain, 2.5f, 7, canvas::Color{0.75f, 0, 0.25f}},  // constant across the axis
        {&plain, -1, 0, std::nullopt},
        {&plain, 11, 0, std::nullopt},
        {&extended, -1, 0, canvas::Color{1, 0, 0}},
        {&extended, 11, 0, canvas::Color{0, 0, 1}},
        {&domain, 0, 0, canvas::Color{0.5f, 0, 0.5f}},
    };
    for (const Case& c : cases)
        expect_shading_color(pdf_shading_color_at(*c.shading, c.x, c.y), c.want, std::to_string(c.x) + "," + std::to_string(c.y));
}

TEST(PdfShadings, StopsForDisplayListGradients) {
    const PdfShading s = shading_of("<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [0 0 10 0] /Domain [0 2] "
                                    "/Function << /FunctionType 2 /Domain [0 2] /C0 [1 0 0] /C1 [0 0 1] /N 1 >> >>");
    const std::vector<canvas::ShadingStop> stops = pdf_shading_stops(s, 3);
    ASSERT_EQ(stops.size(), 3u);
    EXPECT_EQ(stops[0], (canvas::ShadingStop{0, {1, 0, 0}, 1}));
    // The middle of the domain [0 2] is t = 1, the end of the function's interpolation.
    EXPECT_EQ(stops[1], (canvas::ShadingStop{0.5f, {0, 0, 1}, 1}));
    EXPECT_EQ(stops[2], (canvas::ShadingStop{1, {0, 0, 1}, 1}));
    EXPECT_EQ(pdf_shading_stops(s, 0).size(), 2u);

    // A ramp repeated twice: at the bound the colour jumps from blue back to red at one offset,
    // whatever the sample count.
    const PdfShading repeated = shading_of(
        "<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [0 0 10 0] /Domain [0 2] /Function << /FunctionType 3 "
        "/Domain [0 2] /Bounds [1] /Encode [0 1 0 1] /Functions [<< /FunctionType 2 /Domain [0 1] /C0 [1 0 0] "
        "/C1 [0 0 1] /N 1 >> << /FunctionType 2 /Domain [0 1] /C0 [1 0 0] /C1 [0 0 1] /N 1 >>] >> >>");
    for (const std::uint32_t count : {2u, 3u, 64u}) {
        const std::vector<canvas::ShadingStop> jump = pdf_shading_stops(repeated, count);
        ASSERT_EQ(jump.size(), count + 2) << count;
        const auto bound = std::find_if(jump.begin(), jump.end(), [](const auto& stop) { return stop.offset == 0.5f; });
        ASSERT_NE(bound, jump.end()) << count;
        EXPECT_NEAR(bound[0].color.b, 1, 1e-5f) << count;
        EXPECT_EQ(bound[1].offset, 0.5f) << count;
        EXPECT_NEAR(bound[1].color.r, 1, 1e-5f) << count;
        EXPECT_TRUE(std::is_sorted(jump.begin(), jump.end(),
                                   [](const auto& a, const auto& b) { return a.offset < b.offset; })) << count;
    }
}

TEST(PdfShadings, RadialColoursBetweenTheCircles) {
    const PdfShading centred = shading_of("<< /ShadingType 3 /ColorSpace /DeviceRGB /Coords [0 0 0 0 0 10] " +
                                          std::string(kRedToBlue) + " >>");
    const PdfShading ring = shading_of("<< /ShadingType 3 /ColorSpace /DeviceRGB /Coords [0 0 5 0 0 10] /Extend [true false] " +
                                       std::string(kRedToBlue) + " >>");
    expect_shading_color(pdf_shading_color_at(centred, 5, 0), canvas::Color{0.5f, 0, 0.5f}, "half way");
    expect_shading_color(pdf_shading_color_at(centred, 0, -2.5f), canvas::Color{0.75f, 0, 0.25f}, "a quarter");
    expect_shading_color(pdf_shading_color_at(centred, 20, 0), std::nullopt, "outside the end circle");
    expect_shading_color(pdf_shading_color_at(ring, 1, 0), canvas::Color{1, 0, 0}, "inside the extended start circle");
    expect_shading_color(pdf_shading_color_at(ring, 7.5f, 0), canvas::Color{0.5f, 0, 0.5f}, "between");
}

TEST(PdfShadings, FunctionBasedThroughItsMatrix) {
    pdfread::PdfStream program = stream_of(
        "<< /FunctionType 4 /Domain [0 1 0 1] /Range [0 1 0 1 0 1] >>", test::bytes_of("{ 0 }"));
    const pdfread::PdfDocument doc = document_of({{1, pdfread::PdfObject(std::move(program))}});
    // Domain 0..1 squared, scaled to 0..10 in shading space; red = x, green = y.
    const PdfShading s = parse_shading_ok(
        doc, value_of("<< /ShadingType 1 /ColorSpace /DeviceRGB /Matrix [10 0 0 10 0 0] /Function 1 0 R >>"));
    expect_shading_color(pdf_shading_color_at(s, 2.5f, 5), canvas::Color{0.25f, 0.5f, 0}, "inside");
    expect_shading_color(pdf_shading_color_at(s, 11, 5), std::nullopt, "outside the domain");
    raster::Pixmap target = raster::Pixmap::transparent(12, 10);
    paint_pdf_shading(target, s, raster::RasterTransform{}, nullptr, nullptr, {});
    EXPECT_EQ(shaded_pixel(target, 2, 5), (std::array<std::uint8_t, 4>{64, 140, 0, 255}));
    EXPECT_EQ(shaded_pixel(target, 11, 5), (std::array<std::uint8_t, 4>{0, 0, 0, 0}));
}

TEST(PdfShadings, PaintsPixelCentresUnderTheTransformAndClip) {
    const PdfShading s = shading_of("<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [0 0 4 0] /Extend [true true] " +
                                    std::string(kRedToBlue) + " >>");
    raster::Pixmap target = raster::Pixmap::transparent(8, 2);
    raster::ClipMask clip{8, 2, raster::PixelBounds{0, 0, 8, 2}, std::vector<std::uint8_t>(16, 255)};
    clip.bytes[8] = 0;  // (0, 1) is clipped away
    // Shading space 0..4 onto device 0..8.
    paint_pdf_shading(target, s, raster::scaling(2, 1), nullptr, &clip, {});
    EXPECT_EQ(shaded_pixel(target, 0, 0), (std::array<std::uint8_t, 4>{239, 0, 16, 255}));  // t = 0.0625
    EXPECT_EQ(shaded_pixel(target, 4, 0), (std::array<std::uint8_t, 4>{112, 0, 143, 255}));  // t = 0.5625
    EXPECT_EQ(shaded_pixel(target, 0, 1), (std::array<std::uint8_t, 4>{0, 0, 0, 0}));
    // Inside an area only, at half opacity.
    raster::Pixmap half = raster::Pixmap::transparent(8, 2);
    raster::CoverageMask area{2, 0, 2, 1, {255, 255}};
    ShadingPaintOptions options;
    options.opacity = 0.5f;
    paint_pdf_shading(half, s, raster::scaling(2, 1), &area, nullptr, options);
    EXPECT_EQ(shaded_pixel(half, 1, 0), (std::array<std::uint8_t, 4>{0, 0, 0, 0}));
    EXPECT_EQ(shaded_pixel(half, 2, 0)[3], 128);
    EXPECT_EQ(shaded_pixel(half, 4, 0), (std::array<std::uint8_t, 4>{0, 0, 0, 0}));
    // A singular transform paints nothing.
    raster::Pixmap none = raster::Pixmap::transparent(2, 2);
    paint_pdf_shading(none, s, raster::scaling(0, 1), nullptr, nullptr, {});
    EXPECT_EQ(none.bytes, std::vector<std::uint8_t>(16, 0));
}

TEST(PdfShadings, BackgroundFillsWhatTheShadingLeaves) {
    const PdfShading s = shading_of("<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [0 0 1 0] /Background [0 1 0] " +
                                    std::string(kRedToBlue) + " >>");
    raster::Pixmap target = raster::Pixmap::transparent(3, 1);
    ShadingPaintOptions options;
    options.paint_background = true;
    paint_pdf_shading(target, s, raster::RasterTransform{}, nullptr, nullptr, options);
    EXPECT_EQ(shaded_pixel(target, 0, 0), (std::array<std::uint8_t, 4>{128, 0, 128, 255}));
    EXPECT_EQ(shaded_pixel(target, 2, 0), (std::array<std::uint8_t, 4>{0, 255, 0, 255}));
    // The `sh` operator paints no background.
    raster::Pixmap bare = raster::Pixmap::transparent(3, 1);
    paint_pdf_shading(bare, s, raster::RasterTransform{}, nullptr, nullptr, {});
    EXPECT_EQ(shaded_pixel(bare, 2, 0), (std::array<std::uint8_t, 4>{0, 0, 0, 0}));
}

TEST(PdfShadings, TriangleMeshesInterpolateTheirVertexColours) {
    // Free-form: flag, x, y (8 bits over 0..4), r g b (8 bits); one triangle, then one sharing its edge.
    const std::vector<std::uint8_t> free_form = {
        0, 0,   0,   255, 0, 0,    //
        0, 255, 0,   255, 0, 0,    //
        0, 0,   255, 255, 0, 0,    //
        1, 255, 255, 0,   0, 255,  // shares (255, 0)-(0, 255)
    };
    const pdfread::PdfDocument doc = document_of({
        {1, stream_of("<< /ShadingType 4 /ColorSpace /DeviceRGB /BitsPerCoordinate 8 /BitsPerComponent 8"
                      " /BitsPerFlag 8 /Decode [0 4 0 4 0 1 0 1 0 1] >>",
                      free_form)},
        // Lattice: two rows of two vertices with one parametric value through a function.
        {2, stream_of("<< /ShadingType 5 /ColorSpace /DeviceRGB /BitsPerCoordinate 8 /BitsPerComponent 8"
                      " /VerticesPerRow 2 /Decode [0 4 0 4 0 1] " + std::string(kRedToBlue) + " >>",
                      {0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255, 255})},
    });
    const PdfShading mesh = parse_shading_ok(doc, pdfread::make_reference(1));
    EXPECT_EQ(mesh.triangles.vertex_count(), 6u);
    raster::Pixmap target = raster::Pixmap::transparent(4, 4);
    paint_pdf_shading(target, mesh, raster::RasterTransform{}, nullptr, nullptr, {});
    EXPECT_EQ(shaded_pixel(target, 0, 0), (std::array<std::uint8_t, 4>{255, 0, 0, 255}));
    // (3.5, 3.5) lies three quarters of the way from the shared edge to the blue vertex.
    EXPECT_EQ(shaded_pixel(target, 3, 3), (std::array<std::uint8_t, 4>{64, 0, 191, 255}));

    const PdfShading lattice = parse_shading_ok(doc, pdfread::make_reference(2));
    EXPECT_EQ(lattice.triangles.vertex_count(), 6u);
    raster::Pixmap grid = raster::Pixmap::transparent(4, 4);
    paint_pdf_shading(grid, lattice, raster::RasterTransform{}, nullptr, nullptr, {});
    // t = y / 4 at the pixel centre: red at the top, blue at the bottom.
    EXPECT_EQ(shaded_pixel(grid, 1, 0), (std::array<std::uint8_t, 4>{223, 0, 32, 255}));
    EXPECT_EQ(shaded_pixel(grid, 2, 3), (std::array<std::uint8_t, 4>{32, 0, 223, 255}));
}

TEST(PdfShadings, MeshFunctionsTakeTheDecodedParameter) {
    // One triangle whose t runs from 10 to 20 along x, through a function over that domain.
    const pdfread::PdfDocument doc = document_of({
        {1, stream_of("<< /ShadingType 4 /ColorSpace /DeviceRGB /BitsPerCoordinate 8 /BitsPerComponent 8"
                      " /BitsPerFlag 8 /Decode [0 4 0 4 10 20]"
                      " /Function << /FunctionType 3 /Domain [10 20] /Bounds [] /Encode [0 1] /Functions [<<"
                      " /FunctionType 2 /Domain [0 1] /C0 [1 0 0] /C1 [0 0 1] /N 1 >>] >> >>",
                      {0, 0, 0, 0, 0, 255, 0, 255, 0, 0, 255, 0})},
    });
    const PdfShading mesh = parse_shading_ok(doc, pdfread::make_reference(1));
    raster::Pixmap target = raster::Pixmap::transparent(4, 4);
    paint_pdf_shading(target, mesh, raster::RasterTransform{}, nullptr, nullptr, {});
    // Centres at x = 0.5 and 2.5: t = 11.25 and 16.25.
    EXPECT_EQ(shaded_pixel(target, 0, 0), (std::array<std::uint8_t, 4>{223, 0, 32, 255}));
    EXPECT_EQ(shaded_pixel(target, 2, 0), (std::array<std::uint8_t, 4>{96, 0, 159, 255}));
}

TEST(PdfShadings, CoonsAndTensorPatches) {
    // A square patch with straight edges at thirds, so that (u, v) maps to (4u, 4v); red along
    // u = 0, blue along u = 1. Coordinates are 8 bits over 0..4.
    const std::vector<std::uint8_t> boundary = {0,   0,   0,   85,  0,   170, 0,   255, 85, 255, 170, 255,
                                                255, 255, 255, 170, 255, 85,  255, 0,   170, 0,  85,  0};
    const std::vector<std::uint8_t> inner = {85, 85, 85, 170, 170, 170, 170, 85};
    const std::vector<std::uint8_t> colors = {255, 0, 0, 255, 0, 0, 0, 0, 255, 0, 0, 255};
    std::vector<std::uint8_t> coons = {0};
    coons.insert(coons.end(), boundary.begin(), boundary.end());
    coons.insert(coons.end(), colors.begin(), colors.end());
    // A second patch on edge 1 of the first (its v = 1 side): 8 new points and 2 new colours.
    coons.push_back(1);
    coons.insert(coons.end(), boundary.begin() + 8, boundary.end());
    coons.insert(coons.end(), colors.begin() + 6, colors.end());
    std::vector<std::uint8_t> tensor = {0};
    tensor.insert(tensor.end(), boundary.begin(), boundary.end());
    tensor.insert(tensor.end(), inner.begin(), inner.end());
    tensor.insert(tensor.end(), colors.begin(), colors.end());
    const std::string format = " /ColorSpace /DeviceRGB /BitsPerCoordinate 8 /BitsPerComponent 8 /BitsPerFlag 8"
                               " /Decode [0 4 0 4 0 1 0 1 0 1] >>";
    const pdfread::PdfDocument doc = document_of({
        {1, stream_of("<< /ShadingType 6" + format, coons)},
        {2, stream_of("<< /ShadingType 7" + format, tensor)},
    });
    const PdfShading coons_shading = parse_shading_ok(doc, pdfread::make_reference(1));
    const PdfShading tensor_shading = parse_shading_ok(doc, pdfread::make_reference(2));
    ASSERT_EQ(coons_shading.patches.size(), 2u);
    ASSERT_EQ(tensor_shading.patches.size(), 1u);
    // The inner points of a Coons patch are those a tensor patch of the same surface lists.
    for (std::size_t k = 0; k < 16; ++k) {
        EXPECT_NEAR(coons_shading.patches[0].points[k][0], tensor_shading.patches[0].points[k][0], 1e-5f) << k;
        EXPECT_NEAR(coons_shading.patches[0].points[k][1], tensor_shading.patches[0].points[k][1], 1e-5f) << k;
    }
    const ShadingPatch& second = coons_shading.patches[1];
    EXPECT_EQ(second.points[0], coons_shading.patches[0].points[3]);
    EXPECT_EQ(second.points[3], coons_shading.patches[0].points[15]);
    EXPECT_EQ(second.colors[0], coons_shading.patches[0].colors[1]);
    EXPECT_EQ(second.colors[1], coons_shading.patches[0].colors[2]);

    raster::Pixmap target = raster::Pixmap::transparent(4, 4);
    paint_pdf_shading(target, tensor_shading, raster::RasterTransform{}, nullptr, nullptr, {});
    // Pixel (1, 2) has its centre at u = 0.375.
    EXPECT_EQ(shaded_pixel(target, 1, 2), (std::array<std::uint8_t, 4>{159, 0, 96, 255}));
    EXPECT_EQ(shaded_pixel(target, 3, 0), (std::array<std::uint8_t, 4>{32, 0, 223, 255}));
}

TEST(PdfShadings, ExtentsBoundWhatTheShadingPaints) {
    const std::string ramp(kRedToBlue);
    struct Case {
        std::string shading;
        std::optional<std::array<float, 4>> extent;
    };
    const std::vector<Case> cases{
        {"<< /ShadingType 3 /ColorSpace /DeviceRGB /Coords [0 0 1 10 0 2] " + ramp + " >>",
         std::array<float, 4>{-1, -2, 12, 2}},
        {"<< /ShadingType 3 /ColorSpace /DeviceRGB /Coords [0 0 1 10 0 2] /Extend [true false] " + ramp + " >>",
         std::nullopt},
        {"<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [0 0 1 0] " + ramp + " >>", std::nullopt},
        {"<< /ShadingType 3 /ColorSpace /DeviceRGB /Coords [0 0 1 10 0 2] /BBox [5 -5 20 5] " + ramp + " >>",
         std::array<float, 4>{5, -2, 12, 2}},
    };
    for (const Case& c : cases) EXPECT_EQ(pdf_shading_extent(shading_of(c.shading)), c.extent) << c.shading;
    // A function-based shading reaches its domain through its matrix.
    const pdfread::PdfDocument doc = document_of({
        {1, stream_of("<< /FunctionType 4 /Domain [0 1 0 1] /Range [0 1 0 1 0 1] >>", {'{', ' ', '0', '.', '5', ' ', '}'})},
    });
    const PdfShading function_based = parse_shading_ok(
        doc, value_of("<< /ShadingType 1 /ColorSpace /DeviceRGB /Matrix [2 0 0 3 10 20] /Function 1 0 R >>"));
    EXPECT_EQ(pdf_shading_extent(function_based), (std::array<float, 4>{10, 20, 12, 23}));
}

TEST(PdfShadings, RasterizedAsAnImage) {
    const PdfShading s = shading_of("<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [0 0 4 0] " +
                                    std::string(kRedToBlue) + " >>");
    // Shading space 0..8 onto 4 pixels: pixel 0 is t = 0.25; the right half lies past the end and
    // stays transparent.
    const raster::DecodedImage image = rasterize_pdf_shading(s, raster::scaling(0.5f, 1), 4, 1, {});
    ASSERT_EQ(image.width, 4u);
    ASSERT_EQ(image.premul.size(), 16u);
    EXPECT_EQ((std::vector<std::uint8_t>(image.premul.begin(), image.premul.begin() + 4)),
              (std::vector<std::uint8_t>{191, 0, 64, 255}));
    EXPECT_EQ((std::vector<std::uint8_t>(image.premul.begin() + 12, image.premul.end())),
              (std::vector<std::uint8_t>{0, 0, 0, 0}));
    EXPECT_TRUE(rasterize_pdf_shading(s, raster::RasterTransform{}, 0, 4, {}).premul.empty());
}

TEST(PdfShadings, UnusableShadingsAreErrors) {
    const pdfread::PdfDocument doc = document_of({
        {1, value_of("<< /ShadingType 4 /ColorSpace /DeviceRGB /BitsPerCoordinate 8 /BitsPerComponent 8"
                     " /BitsPerFlag 8 /Decode [0 1 0 1 0 1 0 1 0 1] >>")},
        {2, stream_of("<< /ShadingType 4 /ColorSpace /DeviceRGB /BitsPerCoordinate 7 /BitsPerComponent 8"
                      " /BitsPerFlag 8 /Decode [0 1 0 1 0 1 0 1 0 1] >>",
                      {0})},
        {3, stream_of("<< /ShadingType 5 /ColorSpace /DeviceRGB /BitsPerCoordinate 8 /BitsPerComponent 8"
                      " /VerticesPerRow 1 /Decode [0 1 0 1 0 1 0 1 0 1] >>",
                      {0})},
    });
    const std::string cases[] = {
        "<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [0 0 1 0] >>",  // no Function
        "<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [0 0 1] " + std::string(kRedToBlue) + " >>",
        "<< /ShadingType 3 /ColorSpace /DeviceRGB /Coords [0 0 -1 0 0 1] " + std::string(kRedToBlue) + " >>",
        "<< /ShadingType 2 /Coords [0 0 1 0] " + std::string(kRedToBlue) + " >>",
        "<< /ShadingType 2 /ColorSpace /DeviceCMYK /Coords [0 0 1 0] " + std::string(kRedToBlue) + " >>",
        "<< /ShadingType 2 /ColorSpace [/Indexed /DeviceRGB 0 <000000>] /Coords [0 0 1 0] " +
            std::string(kRedToBlue) + " >>",
        "<< /ShadingType 1 /ColorSpace /DeviceRGB /Matrix [0 0 0 0 0 0] " + std::string(kRedToBlue) + " >>",
        "<< /ShadingType 8 /ColorSpace /DeviceRGB >>",
        "1 0 R",  // a mesh must be a stream
        "2 0 R",
        "3 0 R",
        "(not a shading)",
    };
    for (const std::string& text : cases) EXPECT_TRUE(parse_pdf_shading(doc, value_of(text)).is_err()) << text;
}

}  // namespace
}  // namespace qm::pdfcontent
