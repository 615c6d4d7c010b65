#include "paint/border_image.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/base64.h"
#include "codec/image_decode.h"
#include "codec/png_encode.h"
#include "border_image_test_util.h"
#include "paint_test_util.h"

namespace qm::paint {
namespace {

using canvas::ShadingStop;
using css::CssImage;
using css::CssLength;
using Repeat = css::BorderImageRepeat;
using Slice = style::BorderImageValue::Slice;

CssImage red_to_red() { return linear_image(180, {{0, kImageRed, 1}, {1, kImageRed, 1}}); }

style::BorderImageStyle sliced(CssImage source, float number) {
    style::BorderImageStyle s;
    s.source = std::move(source);
    s.slice.fill(Slice{0, number});
    return s;
}

// A box at the origin with the same border width on every side.
BorderImageBox image_box(double width, double height, double border) {
    return BorderImageBox{Rect{Pt{}, Pt{}, pts(width), pts(height)}, insets(border, border, border, border), pts(12),
                          pts(12), nullptr};
}

std::string painted(const style::BorderImageStyle& style, const BorderImageBox& b, bool answer = true) {
    Canvas canvas = fresh_canvas();
    EXPECT_EQ(paint_border_image(canvas, style, b), answer);
    return dump(canvas.commands());
}

TEST(BorderImage, WithoutSourceOrSizeNothingIsPainted) {
    style::BorderImageStyle none;
    EXPECT_EQ(painted(none, image_box(100, 50, 10), false), "");
    // A url that is no image it can measure: a font, a missing asset.
    for (const char* url : {"data:font/ttf;base64,AAEAAAALAIAAAwAwT1MvMg==", "missing.png"}) {
        EXPECT_EQ(painted(sliced(CssImage{CssImage::Image{SharedString(url)}}, 10), image_box(100, 50, 10), false), "")
            << url;
    }
    // A gradient on an area without height.
    EXPECT_EQ(painted(sliced(red_to_red(), 10), image_box(100, 0, 0), false), "");
}

TEST(BorderImage, OneColourSourceIsOneShape) {
    style::BorderImageStyle ring = sliced(red_to_red(), 10);
    EXPECT_EQ(painted(ring, image_box(100, 50, 10)),
              "SetFillColor 1 0 0; MoveTo 0 0; LineTo 100 0; LineTo 100 50; LineTo 0 50; ClosePath; "
              "MoveTo 10 10; LineTo 90 10; LineTo 90 40; LineTo 10 40; ClosePath; FillEvenOdd");
    style::BorderImageStyle filled = ring;
    filled.fill = true;
    EXPECT_EQ(painted(filled, image_box(100, 50, 10)), "SetFillColor 1 0 0; DrawRect 0 0 100 50");
    // Widths that leave no middle fill the whole area too.
    style::BorderImageStyle thick = ring;
    thick.width.fill(3.0f);
    EXPECT_EQ(painted(thick, image_box(100, 50, 10)), "SetFillColor 1 0 0; DrawRect 0 0 100 50");
    // Outsets grow the area; a negative one counts as 0, a number multiplies the border width.
    style::BorderImageStyle outset = ring;
    outset.outset = {CssLength::absolute(pts(5)), CssLength::absolute(pts(-5)), 0.5f, 0.0f};
    EXPECT_EQ(painted(outset, image_box(100, 50, 10))
                  .rfind("SetFillColor 1 0 0; MoveTo 0 -5; LineTo 100 -5; LineTo 100 55; LineTo 0 55; ClosePath", 0),
              0u);
    // Tiled, the same source takes the region road: each region a rectangle of its own.
    style::BorderImageStyle round = ring;
    round.repeat = {Repeat::Round, Repeat::Stretch};
    const std::string regions = painted(round, image_box(100, 50, 10));
    EXPECT_EQ(regions.rfind("SetFillColor 1 0 0; DrawRect 0 0 10 10; DrawRect 90 0 10 10; DrawRect 90 40 10 10; ", 0),
              0u);
    EXPECT_EQ(regions.find("FillEvenOdd"), std::string::npos);
}

// For each gradient region in paint order: its destination (the clip before its shading) and
// the source part along the gradient's axis, read back from where the shading's axis lies.
struct RegionAlong {
    std::string destination;
    double source_start, source_size;
};

std::vector<RegionAlong> regions_along(const Canvas& canvas, bool horizontal, double image_extent) {
    std::vector<RegionAlong> out;
    const canvas::ClipRect* clip = nullptr;
    for (const auto& command : canvas.commands()) {
        if (const auto* c = command.get_if<canvas::ClipRect>()) clip = c;
        const auto* fill = command.get_if<canvas::ShadingFill>();
        if (fill == nullptr || clip == nullptr) continue;
        const auto& axial = std::get<canvas::Shading::Axial>(fill->shading.value);
        const double from = horizontal ? axial.x0 : axial.y0, to = horizontal ? axial.x1 : axial.y1;
        const double scale = (to - from) / image_extent;
        const double d = canvas::pt_to_f64(horizontal ? clip->x : clip->y);
        const double dl = canvas::pt_to_f64(horizontal ? clip->width : clip->height);
        const std::string destination = "ClipRect " + pt_text(clip->x) + " " + pt_text(clip->y) + " " +
                                        pt_text(clip->width) + " " + pt_text(clip->height);
        out.push_back(RegionAlong{destination, (d - from) / scale, dl / scale});
    }
    return out;
}

TEST(BorderImage, RegionsInTheirOrder) {
    // Red to blue, slices of 10 (7.5 pt of the 100 x 50 image, which is the area), borders 10.
    const char* destinations[] = {"ClipRect 0 0 10 10",   "ClipRect 90 0 10 10", "ClipRect 90 40 10 10",
                                  "ClipRect 0 40 10 10",  "ClipRect 10 0 80 10", "ClipRect 10 40 80 10",
                                  "ClipRect 0 10 10 30",  "ClipRect 90 10 10 30"};
    const double xs[][2] = {{0, 7.5}, {92.5, 7.5}, {92.5, 7.5}, {0, 7.5}, {7.5, 85}, {7.5, 85}, {0, 7.5}, {92.5, 7.5}};
    const double ys[][2] = {{0, 7.5}, {0, 7.5}, {42.5, 7.5}, {42.5, 7.5}, {0, 7.5}, {42.5, 7.5}, {7.5, 35}, {7.5, 35}};
    for (const bool horizontal : {true, false}) {
        Canvas canvas = fresh_canvas();
        const float angle = horizontal ? 90.0f : 180.0f;
        ASSERT_TRUE(paint_border_image(canvas, sliced(linear_image(angle, {{0, kImageRed, 1}, {1, kImageBlue, 1}}), 10),
                                       image_box(100, 50, 10)));
        const std::vector<RegionAlong> regions = regions_along(canvas, horizontal, horizontal ? 100 : 50);
        ASSERT_EQ(regions.size(), 8u);
        for (std::size_t i = 0; i < 8; ++i) {
            const double* expected = horizontal ? xs[i] : ys[i];
            EXPECT_EQ(regions[i].destination, destinations[i]) << i;
            EXPECT_NEAR(regions[i].source_start, expected[0], 0.01) << i << " horizontal " << horizontal;
            EXPECT_NEAR(regions[i].source_size, expected[1], 0.01) << i << " horizontal " << horizontal;
        }
    }
}

// The clips from the middle's own on: the middle destination, then each of its tiles.
std::vector<std::string> middle_clips(const style::BorderImageStyle& style, const BorderImageBox& b,
                                      const std::string& middle = "ClipRect 10 10 80 30") {
    Canvas canvas = fresh_canvas();
    EXPECT_TRUE(paint_border_image(canvas, style, b));
    std::vector<std::string> clips;
    for (const auto& command : canvas.commands())
        if (command.is<canvas::ClipRect>()) clips.push_back(command_text(command));
    const auto first = std::find(clips.begin(), clips.end(), middle);
    return std::vector<std::string>(first, clips.end());
}

TEST(BorderImage, MiddleTiles) {
    style::BorderImageStyle style = sliced(linear_image(90, {{0, kImageRed, 1}, {1, kImageBlue, 1}}), 10);
    style.fill = true;
    EXPECT_EQ(middle_clips(style, image_box(100, 50, 10)),
              (std::vector<std::string>{"ClipRect 10 10 80 30", "ClipRect 10 10 80 30"}));
    // Repeated, a tile is 85 x 10 / 7.5 by 35 x 10 / 7.5, centred on the middle.
    style.repeat = {Repeat::Repeat, Repeat::Repeat};
    EXPECT_EQ(middle_clips(style, image_box(100, 50, 10)),
              (std::vector<std::string>{"ClipRect 10 10 80 30", "ClipRect -6.667 1.667 113.333 46.667"}));
    // Without top and bottom slices the tile is as wide as the middle; rows scale by the left.
    style.slice = {Slice{0, 0}, Slice{0, 10}, Slice{0, 0}, Slice{0, 10}};
    EXPECT_EQ(middle_clips(style, image_box(100, 50, 10)),
              (std::vector<std::string>{"ClipRect 10 10 80 30", "ClipRect 10 -8.333 80 66.667"}));
    // A top slice of 0 and a bottom one of 8 (6 pt): the bottom's ratio, 85 x 10 / 6.
    style.slice = {Slice{0, 0}, Slice{0, 10}, Slice{0, 8}, Slice{0, 10}};
    EXPECT_EQ(middle_clips(style, image_box(100, 50, 10)),
              (std::vector<std::string>{"ClipRect 10 10 80 30", "ClipRect -20.834 -4.333 141.667 58.667"}));
    // Column by column: slices of 30 give tiles of 55 x 10 / 22.5, which round fits three
    // times each way.
    style.slice.fill(Slice{0, 30});
    style.repeat = {Repeat::Round, Repeat::Round};
    const std::vector<std::string> grid = middle_clips(style, image_box(100, 100, 10), "ClipRect 10 10 80 80");
    ASSERT_EQ(grid.size(), 10u);
    EXPECT_EQ(std::vector<std::string>(grid.begin(), grid.begin() + 5),
              (std::vector<std::string>{"ClipRect 10 10 80 80", "ClipRect 10 10 26.667 26.667",
                                        "ClipRect 10 36.667 26.667 26.667", "ClipRect 10 63.334 26.667 26.667",
                                        "ClipRect 36.667 10 26.667 26.667"}));
}

TEST(BorderImage, SlicesAndWidthsFit) {
    struct Case {
        const char* name;
        double width, height;
        std::array<Slice, 4> slice;
        std::array<style::BorderImageValue::WidthValue, 4> widths;
        const char* top_left;
    };
    const css::AutoKeyword a;
    const Case cases[] = {
        // Slices of 60% meet: scaled by 1 / 1.2 to half the image each; auto widths show them.
        {"60% slices", 100, 50, {Slice{1, 0.6f}, Slice{1, 0.6f}, Slice{1, 0.6f}, Slice{1, 0.6f}}, {a, a, a, a},
         "ClipRect 0 0 50 25"},
        // 40 pt left and right on a 60 pt wide area: every width scaled by 0.75.
        {"wide widths", 60, 50, {Slice{0, 10}, Slice{0, 10}, Slice{0, 10}, Slice{0, 10}},
         {1.0f, CssLength::absolute(pts(40)), 1.0f, CssLength::absolute(pts(40))}, "ClipRect 0 0 30 7.5"},
        // auto takes the slice: 20 image pixels are 15 pt.
        {"auto", 100, 50, {Slice{0, 20}, Slice{0, 20}, Slice{0, 20}, Slice{0, 20}}, {a, a, a, a},
         "ClipRect 0 0 15 15"},
    };
    for (const Case& c : cases) {
        style::BorderImageStyle style;
        style.source = linear_image(90, {{0, kImageRed, 1}, {1, kImageBlue, 1}});
        style.slice = c.slice;
        style.width = c.widths;
        Canvas canvas = fresh_canvas();
        ASSERT_TRUE(paint_border_image(canvas, style, image_box(c.width, c.height, 10))) << c.name;
        const auto clip = std::find_if(canvas.commands().begin(), canvas.commands().end(),
                                       [](const auto& command) { return command.template is<canvas::ClipRect>(); });
        ASSERT_NE(clip, canvas.commands().end()) << c.name;
        EXPECT_EQ(command_text(*clip), c.top_left) << c.name;
    }
}

// --- Raster pieces ------------------------------------------------------------------------

struct Pixels {
    std::uint32_t width, height;
    std::vector<std::uint8_t> rgba;
};

// Every pixel different: red from x, green from y, opaque.
Pixels pattern(std::uint32_t side) {
    Pixels p{side, side, {}};
    for (std::uint32_t y = 0; y < side; ++y)
        for (std::uint32_t x = 0; x < side; ++x)
            p.rgba.insert(p.rgba.end(), {static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y), 7, 255});
    return p;
}

std::string png_uri(const Pixels& p) {
    const auto png = codec::encode_png_rgba8(p.rgba, p.width, p.height);
    return "data:image/png;base64," + base64_encode(png.value(), kBase64Standard, true);
}

Pixels decoded_piece(const BorderImagePiece& piece) {
    constexpr std::string_view prefix = "data:image/png;base64,";
    EXPECT_EQ(piece.data.view().substr(0, prefix.size()), prefix);
    const auto bytes = base64_decode(piece.data.view().substr(prefix.size()));
    const auto image = codec::decode_image_bytes(bytes.value());
    const codec::RgbaImage& decoded = image.value().image;
    return Pixels{decoded.width, decoded.height, {decoded.pixels.begin(), decoded.pixels.end()}};
}

// The same slice in points on all four sides of a square image.
BorderImageGrid square_grid(Pt extent, Pt slice) {
    BorderImageAxis axis{{Pt{}, slice, canvas::pt_sub(extent, slice)},
                         {slice, canvas::pt_sub(canvas::pt_sub(extent, slice), slice), slice},
                         {},
                         {}};
    return BorderImageGrid{axis, axis};
}

PreparedBorderImage prepared_for(const CssImage::Image& url, std::uint32_t side, double slice_pixels) {
    const Pt extent = canvas::pt_from_f32(static_cast<float>(side) * 0.75f);
    return prepare_border_image(image_box(100, 100, 10), CssImage{url}, extent, extent,
                                square_grid(extent, canvas::pt_from_f32(static_cast<float>(slice_pixels) * 0.75f)));
}

PreparedBorderImage prepared_for(const std::string& uri, std::uint32_t side, double slice_pixels) {
    return prepared_for(CssImage::Image{SharedString(uri)}, side, slice_pixels);
}

TEST(BorderImagePieces, OnePixelEachIsNineColours) {
    Pixels p{3, 3, {}};
    for (std::uint8_t i = 0; i < 9; ++i) p.rgba.insert(p.rgba.end(), {static_cast<std::uint8_t>(i * 20), 0, 255, 255});
    const PreparedBorderImage prepared = prepared_for(png_uri(p), 3, 1);
    for (std::size_t i = 0; i < 9; ++i) {
        EXPECT_TRUE(prepared.pieces[i].solid) << i;
        EXPECT_FALSE(prepared.pieces[i].data) << i;
        EXPECT_EQ(prepared.pieces[i].color, (Color{static_cast<float>(i * 20) / 255.0f, 0, 1})) << i;
    }
    // Painted, the eight border regions are eight rectangles and no image.
    Canvas canvas = fresh_canvas();
    ASSERT_TRUE(paint_border_image(canvas, sliced(CssImage{CssImage::Image{SharedString(png_uri(p))}}, 1),
                                   image_box(100, 50, 10)));
    std::size_t rects = 0;
    for (const auto& command : canvas.commands()) {
        EXPECT_FALSE(command.is<canvas::DrawImage>());
        rects += command.is<canvas::DrawRect>() ? 1 : 0;
    }
    EXPECT_EQ(rects, 8u);
}

TEST(BorderImagePieces, SeveralColoursNeedAnOpaqueFirstPixel) {
    Pixels p = pattern(4);
    const PreparedBorderImage prepared = prepared_for(png_uri(p), 4, 2);
    const Pixels top_left = decoded_piece(prepared.pieces[0]);
    EXPECT_EQ(top_left.width, 2u);
    EXPECT_EQ(top_left.height, 2u);
    EXPECT_EQ(top_left.rgba, (std::vector<std::uint8_t>{0, 0, 7, 255, 1, 0, 7, 255, 0, 1, 7, 255, 1, 1, 7, 255}));
    EXPECT_FALSE(prepared.pieces[0].solid);
    p.rgba[3] = 0;
    const PreparedBorderImage transparent = prepared_for(png_uri(p), 4, 2);
    EXPECT_EQ(transparent.pieces[0], BorderImagePiece{});
    EXPECT_TRUE(transparent.pieces[2].data);
}

TEST(BorderImagePieces, SmallImagesRoundOutwards) {
    struct Case {
        std::uint32_t side;
        std::size_t piece;
        std::uint32_t width;
    };
    // A slice of 10.4 pixels: the left column ends at 10.4, the middle one spans 10.4 to side - 10.4.
    const Case cases[] = {{100, 0, 10}, {50, 0, 11}, {64, 4, 44}, {63, 4, 43}, {63, 0, 11}};
    for (const Case& c : cases) {
        const PreparedBorderImage prepared = prepared_for(png_uri(pattern(c.side)), c.side, 10.4);
        EXPECT_EQ(decoded_piece(prepared.pieces[c.piece]).width, c.width) << c.side << " piece " << c.piece;
    }
    // Slices that meet leave the middle empty.
    const PreparedBorderImage met = prepared_for(png_uri(pattern(8)), 8, 4);
    EXPECT_EQ(met.pieces[4], BorderImagePiece{});
}

TEST(BorderImagePieces, ResolvedContentAnswersUrlsAndGradientsKeepTheirKind) {
    const Pixels p = pattern(4);
    const auto logo = std::make_shared<const canvas::ImageResource>(
        canvas::ImageResource{codec::encode_png_rgba8(p.rgba, 4, 4).value(), std::pair{4u, 4u}});
    EXPECT_TRUE(prepared_for(CssImage::Image{SharedString("bundle://logo.png"), logo}, 4, 2).pieces[0].data);
    // Without resolved content only a data: URI carries bytes.
    EXPECT_FALSE(prepared_for("bundle://logo.png", 4, 2).pieces[0].data);

    CssImage::RadialGradient radial;
    radial.stops = {{0, kImageRed, 1}, {1, kImageBlue, 1}};
    canvas::PaintFilterSpec invert;
    invert.invert = 1;
    BorderImageBox b = image_box(100, 50, 10);
    b.color_filter = &invert;
    const BorderImageGrid grid = square_grid(pts(50), pts(10));
    const PreparedBorderImage kept = prepare_border_image(b, CssImage{radial}, pts(50), pts(50), grid);
    const auto* still_radial = std::get_if<CssImage::RadialGradient>(&kept.image.value);
    ASSERT_NE(still_radial, nullptr);
    EXPECT_EQ(still_radial->stops[0].color, (Color{0, 1, 1}));
    for (const BorderImagePiece& piece : kept.pieces) EXPECT_EQ(piece, BorderImagePiece{});
    const PreparedBorderImage filtered =
        prepare_border_image(b, linear_image(90, {{0, kImageRed, 1}, {1, kImageBlue, 1}}), pts(50), pts(50), grid);
    EXPECT_EQ(std::get<CssImage::LinearGradient>(filtered.image.value).stops[1].color, (Color{1, 1, 0}));
}

}  // namespace
}  // namespace qm::paint
