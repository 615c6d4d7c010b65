#include "paint/border_image_slices.h"

#include <gtest/gtest.h>

#include "border_image_test_util.h"
#include "paint_test_util.h"

namespace qm::paint {
namespace {

using canvas::ShadingStop;
using css::CssImage;
using Repeat = css::BorderImageRepeat;

BorderImageRect part(double x, double y, double w, double h) { return BorderImageRect{pts(x), pts(y), pts(w), pts(h)}; }

std::string tiles_text(const std::vector<TileSpan>& tiles) {
    std::string out;
    for (const TileSpan& t : tiles) out += (out.empty() ? "" : " ") + pt_text(t.start) + "+" + pt_text(t.length);
    return out;
}

TEST(BorderImageTiles, LayoutByMode) {
    struct Case {
        double start, length, tile;
        Repeat mode;
        const char* tiles;
    };
    const Case cases[] = {
        {0, 100, 30, Repeat::Stretch, "0+100"},
        // One tile centred on the span, whole tiles out to both ends.
        {0, 100, 30, Repeat::Repeat, "-25+30 5+30 35+30 65+30 95+30"},
        {10, 80, 20, Repeat::Repeat, "0+20 20+20 40+20 60+20 80+20"},
        {0, 100, 30, Repeat::Round, "0+33.333 33.333+33.333 66.666+33.333"},
        {10, 80, 30, Repeat::Round, "10+26.667 36.667+26.667 63.334+26.667"},
        {0, 100, 200, Repeat::Round, "0+100"},
        {0, 100, 30, Repeat::Space, "2.5+30 35+30 67.5+30"},
        {10, 80, 30, Repeat::Space, "16.667+30 53.334+30"},
        // A single spaced tile is centred, also when it is longer than the span.
        {0, 100, 60, Repeat::Space, "20+60"},
        {0, 100, 150, Repeat::Space, "-25+150"},
        {0, 100, 0, Repeat::Repeat, "0+100"},
        {0, 0, 30, Repeat::Repeat, ""},
        {0, -5, 30, Repeat::Stretch, ""},
        // A tiling finer than the limit is stretched instead.
        {0, 1000, 0.001, Repeat::Repeat, "0+1000"},
        {0, 1000, 0.001, Repeat::Round, "0+1000"},
        {0, 1000, 0.001, Repeat::Space, "0+1000"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(tiles_text(layout_border_image_tiles(pts(c.start), pts(c.length), pts(c.tile), c.mode)), c.tiles)
            << c.start << " " << c.length << " " << c.tile << " mode " << int(c.mode);
    }
    EXPECT_EQ(layout_border_image_tiles(Pt{}, pts(1000), pts(0.1), Repeat::Round).size(), kMaxBorderImageTiles);
}

TEST(BorderImageRegion, PlacesTheWholeUrlImageUnderAClip) {
    Canvas canvas = fresh_canvas();
    paint_border_image_region(canvas, url_image("a.png"), BorderImagePiece{}, pts(30), pts(30), part(10, 0, 10, 10),
                              part(100, 50, 20, 20));
    ASSERT_EQ(canvas.commands().size(), 4u);
    EXPECT_EQ(dump({canvas.commands()[0], canvas.commands()[1], canvas.commands()[3]}),
              "SaveState; ClipRect 100 50 20 20; RestoreState");
    const auto& image = canvas.commands()[2].get<canvas::DrawImage>();
    EXPECT_EQ((Rect{image.x, image.y, image.width, image.height}), (Rect{pts(80), pts(50), pts(60), pts(60)}));
    EXPECT_EQ(image.resource_id.view(), "a.png");
    EXPECT_FALSE(image.interpolate);
}

TEST(BorderImageRegion, PreparedPiecesAndOneColourGradients) {
    BorderImagePiece solid;
    solid.solid = true;
    solid.color = kImageBlue;
    BorderImagePiece data;
    data.data = SharedString("data:image/png;base64,AAAA");
    struct Case {
        const char* name;
        CssImage image;
        BorderImagePiece piece;
        BorderImageRect source;
        const char* commands;
    };
    const Case cases[] = {
        {"empty source", url_image("a.png"), solid, part(0, 0, 0, 10), ""},
        {"solid piece", url_image("a.png"), solid, part(0, 0, 10, 10), "SetFillColor 0 0 1; DrawRect 5 6 7 8"},
        {"one-colour gradient", linear_image(90, {{0, kImageRed, 0.9999995f}, {1, kImageRed, 1}}), solid, part(0, 0, 10, 10),
         "SetFillColor 1 0 0; DrawRect 5 6 7 8"},
        {"single stop", linear_image(90, {{0, kImageRed, 1}}), BorderImagePiece{}, part(0, 0, 10, 10),
         "SetFillColor 1 0 0; DrawRect 5 6 7 8"},
        {"translucent single stop", linear_image(90, {{0, kImageRed, 0.99f}}), BorderImagePiece{}, part(0, 0, 10, 10),
         "SaveState; ClipRect 5 6 7 8; RestoreState"},
    };
    for (const Case& c : cases) {
        Canvas canvas = fresh_canvas();
        paint_border_image_region(canvas, c.image, c.piece, pts(30), pts(30), c.source, part(5, 6, 7, 8));
        EXPECT_EQ(dump(canvas.commands()), c.commands) << c.name;
    }
    Canvas canvas = fresh_canvas();
    paint_border_image_region(canvas, url_image("a.png"), data, pts(30), pts(30), part(0, 0, 10, 10), part(5, 6, 7, 8));
    ASSERT_EQ(canvas.commands().size(), 1u);
    const auto& image = canvas.commands()[0].get<canvas::DrawImage>();
    EXPECT_EQ((Rect{image.x, image.y, image.width, image.height}), (Rect{pts(5), pts(6), pts(7), pts(8)}));
    EXPECT_TRUE(image.resource_id.shares_storage_with(data.data));
    EXPECT_FALSE(image.interpolate);
}

TEST(BorderImageRegion, LinearGradientKeepsTheLinesOfTheUnscaledImage) {
    // The top edge of a 100 x 50 top-to-bottom gradient, 7.5 pt of it stretched to 10 pt: the
    // axis runs over the whole image height scaled by 10 / 7.5.
    Canvas canvas = fresh_canvas();
    paint_border_image_region(canvas, linear_image(180, {{0, kImageRed, 1}, {1, kImageBlue, 1}}), BorderImagePiece{}, pts(100),
                              pts(50), part(7.5, 0, 85, 7.5), part(10, 0, 80, 10));
    ASSERT_EQ(canvas.commands().size(), 4u);
    const auto& shading = canvas.commands()[2].get<canvas::ShadingFill>();
    const auto& axial = std::get<canvas::Shading::Axial>(shading.shading.value);
    EXPECT_NEAR(axial.x0, 50, 1e-3);
    EXPECT_NEAR(axial.y0, 0, 1e-3);
    EXPECT_NEAR(axial.x1, 50, 1e-3);
    EXPECT_NEAR(axial.y1, 66.667, 1e-3);
    EXPECT_EQ(axial.stops.size(), 2u);
}

TEST(BorderImageEdges, TilesAlongTheEdgeInsideItsClip) {
    // A 10 pt high edge of a 20 x 40 pt source part: tiles 5 pt long.
    Canvas canvas = fresh_canvas();
    paint_border_image_edge_horizontal(canvas, url_image("a.png"), BorderImagePiece{}, pts(40), pts(40),
                                       part(0, 0, 20, 40), part(0, 0, 20, 10), Repeat::Repeat);
    std::vector<std::string> clips;
    for (const auto& command : canvas.commands())
        if (command.is<canvas::ClipRect>()) clips.push_back(command_text(command));
    EXPECT_EQ(clips, (std::vector<std::string>{"ClipRect 0 0 20 10", "ClipRect -2.5 0 5 10", "ClipRect 2.5 0 5 10",
                                               "ClipRect 7.5 0 5 10", "ClipRect 12.5 0 5 10",
                                               "ClipRect 17.5 0 5 10"}));
    EXPECT_TRUE(canvas.commands().back().is<canvas::RestoreState>());

    Canvas column = fresh_canvas();
    paint_border_image_edge_vertical(column, url_image("a.png"), BorderImagePiece{}, pts(40), pts(40),
                                     part(0, 0, 40, 20), part(0, 0, 10, 20), Repeat::Round);
    EXPECT_EQ(dump(column.commands()).rfind("SaveState; ClipRect 0 0 10 20; SaveState; ClipRect 0 0 10 5; Dr", 0), 0u);

    for (const BorderImageRect& empty : {part(0, 0, 20, 0)}) {
        Canvas none = fresh_canvas();
        paint_border_image_edge_horizontal(none, url_image("a.png"), BorderImagePiece{}, pts(40), pts(40),
                                           part(0, 0, 20, 40), empty, Repeat::Repeat);
        paint_border_image_edge_vertical(none, url_image("a.png"), BorderImagePiece{}, pts(40), pts(40),
                                         part(0, 0, 0, 40), part(0, 0, 10, 20), Repeat::Repeat);
        EXPECT_TRUE(none.commands().empty());
    }
}

}  // namespace
}  // namespace qm::paint
