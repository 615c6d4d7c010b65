#include "paint/image_layer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include "../base/temp_directory.h"
#include "base/base64.h"
#include "codec/image_decode.h"
#include "codec/png_encode.h"
#include "paint/packed_rgba.h"
#include "paint/tile_runs.h"
#include "paint_test_util.h"
#include "trace/event_log.h"

namespace qm::paint {
namespace {

using css::CssImage;
using css::CssLength;
using css::RepeatStyle;
using canvas::Color;
using canvas::ShadingStop;

std::string offsets(const TileRun& run) {
    std::string out;
    for (float o : run.offsets) out += (out.empty() ? "" : " ") + f32_text(o);
    return out + " / " + f32_text(run.tile_length);
}

TEST(TileRunTest, RepeatModes) {
    struct Case {
        RepeatStyle mode;
        float first, extent, tile, from, to;
        const char* expected;
    };
    const Case cases[] = {
        {RepeatStyle::Space, 7, 100, 30, 0, 100, "0 35 70 / 30"},
        {RepeatStyle::Space, 7, 100, 60, 0, 100, "7 / 60"},
        {RepeatStyle::Round, 7, 100, 30, 0, 100, "0 33.333332 66.666664 / 33.333332"},
        {RepeatStyle::Round, 7, 100, 40, 0, 100, "0 33.333332 66.666664 / 33.333332"},
        {RepeatStyle::Round, 7, 100, 300, 0, 100, "0 / 100"},
        {RepeatStyle::Repeat, 25, 200, 30, -10, 100, "-35 -5 25 55 85 / 30"},
        {RepeatStyle::NoRepeat, 25, 200, 30, -10, 100, "25 / 30"},
        {RepeatStyle::Repeat, 25, 200, 0, -10, 100, " / 0.01"},
        {RepeatStyle::Space, 25, 0, 30, -10, 100, " / 30"},
        // Space tiles that cannot reach the painting area are dropped.
        {RepeatStyle::Space, 0, 100, 30, 40, 60, "35 / 30"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(offsets(layout_repeat_axis(c.mode, c.first, c.extent, c.tile, c.from, c.to)), c.expected)
            << static_cast<int>(c.mode) << " " << c.tile;
}

TEST(TileRunTest, BoundedWork) {
    const TileRun tiny = layout_repeat_axis(RepeatStyle::Repeat, 0, 1000, 0.001f, 0, 1000);
    EXPECT_EQ(tiny.offsets.size(), kMaxTileOffsets);
    EXPECT_TRUE(tiny.truncated);
    EXPECT_EQ(tiny.tile_length, 0.01f);
    // A tile too small to move its start in single precision: one step finds the covering
    // tile, and the run still ends.
    const TileRun far = layout_repeat_axis(RepeatStyle::Repeat, 1.0e9f, 1.0e9f, 0.01f, 0, 10);
    EXPECT_LE(far.offsets.size(), kMaxTileOffsets);
    const TileRun round = layout_repeat_axis(RepeatStyle::Round, 0, 1.0e9f, 0.01f, 0, 1.0e9f);
    EXPECT_EQ(round.offsets.size(), kMaxTileOffsets);
    EXPECT_TRUE(round.truncated);
    const TileRun nan = layout_repeat_axis(RepeatStyle::Repeat, std::nanf(""), 100, 10, 0, 100);
    EXPECT_TRUE(nan.offsets.empty());
}

// A url image resolved by the render's assets to content of the given pixel size.
CssImage::Image resolved_url(std::string resource_id, std::optional<std::pair<std::uint32_t, std::uint32_t>> pixels) {
    return CssImage::Image{SharedString(std::move(resource_id)),
                           std::make_shared<const canvas::ImageResource>(canvas::ImageResource{{}, pixels})};
}

// The signature and header chunk of a PNG of the given pixel size (enough to be measured).
std::vector<std::uint8_t> png_header(std::uint32_t w, std::uint32_t h) {
    std::vector<std::uint8_t> b{0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
    for (std::uint32_t v : {w, h})
        for (int s = 24; s >= 0; s -= 8) b.push_back(static_cast<std::uint8_t>(v >> s));
    for (std::uint8_t v : {8, 6, 0, 0, 0}) b.push_back(v);
    // CRC-32 of the chunk type and data.
    std::uint32_t crc = 0xFFFFFFFFu;
    for (std::size_t i = 12; i < b.size(); ++i) {
        crc ^= b[i];
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    crc ^= 0xFFFFFFFFu;
    for (int s = 24; s >= 0; s -= 8) b.push_back(static_cast<std::uint8_t>(crc >> s));
    return b;
}

TEST(NaturalImageSizeTest, ResolvedContentElseDataUriHeaders) {
    const std::vector<std::uint8_t> png = png_header(40, 20);
    const std::string b64 = base64_encode(png, kBase64Standard, true);
    const auto url = [](std::string source) { return CssImage::Image{SharedString(std::move(source))}; };
    struct Case {
        CssImage::Image image;
        std::optional<ImageNaturalSize> expected;
    };
    const ImageNaturalSize small{pts(30), pts(15)};
    const Case cases[] = {
        {resolved_url("bundle://photo.png", std::pair{200u, 100u}), ImageNaturalSize{pts(150), pts(75)}},
        // Resolved content without a pixel size (an SVG, a broken header) has no natural size,
        // whatever its resource id looks like.
        {resolved_url("data:image/png;base64," + b64, std::nullopt), std::nullopt},
        {url("data:image/png;base64," + b64), small},
        {url("data:image/png;base64;charset=x," + b64), small},
        {url("data:image/png;BASE64," + b64), std::nullopt},
        {url("data:image/png," + std::string(png.begin(), png.end())), small},
        {url("data:image/png;base64,@@@"), std::nullopt},
        {url("missing.png"), std::nullopt},
        {url("data:"), std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(natural_image_size(c.image), c.expected) << c.image.source.view().substr(0, 40);
}

struct LayerFixture {
    CssImage image;
    LayerBox box{Rect{pts(10), pts(20), pts(100), pts(50)}, insets(0, 0, 0, 0), insets(0, 0, 0, 0), pts(100), pts(50),
                 all_radii(0), Pt{}, pts(16), pts(16)};
    css::BackgroundSize size;
    css::BackgroundPosition position;
    css::BackgroundRepeat repeat{RepeatStyle::NoRepeat, RepeatStyle::NoRepeat};
    style::BackgroundAttachment attachment = style::BackgroundAttachment::Scroll;
    canvas::BlendMode blend = canvas::BlendMode::Normal;

    const LayerRasterizer* rasterize = nullptr;

    std::string run(PaintLossSink* losses = nullptr) {
        Canvas canvas = fresh_canvas();
        const ImageLayer layer{image, size, position, repeat, attachment, blend, VisualBox::PaddingBox,
                               VisualBox::BorderBox};
        paint_image_layer(canvas, box, layer, LayerServices{losses, rasterize});
        return dump(canvas.commands());
    }
};

std::size_t count_of(const std::string& text, std::string_view what) {
    std::size_t count = 0;
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++count;
    return count;
}

TEST(ImageLayerTest, SpacedAndRoundedTilesBecomeOneRaster) {
    // 40 x 30 pt tiles in a 100 x 50 pt box at (10, 20).
    LayerFixture f;
    const CssImage::Image url = resolved_url("t.png", std::pair{4u, 3u});
    f.image = CssImage{url};
    f.size = css::BackgroundSize{CssLength::absolute(pts(40)), CssLength::absolute(pts(30)),
                                 css::BackgroundSize::Mode::Explicit};
    std::vector<std::string> painted;
    std::vector<const canvas::ImageResource*> images;
    bool fails = false;
    const LayerRasterizer rasterize = [&](const canvas::Document& page, const std::shared_ptr<const canvas::ImageResource>& image)
        -> std::optional<std::vector<std::uint8_t>> {
        painted.push_back(dump(page.pages.at(0).commands));
        images.push_back(image.get());
        if (fails) return std::nullopt;
        return std::vector<std::uint8_t>{'P', 'N', 'G'};
    };
    f.rasterize = &rasterize;
    const struct {
        const char* name;
        css::BackgroundRepeat repeat;
        std::size_t tiles;  // drawn into the raster, none when the layer is not rasterised
    } cases[] = {
        {"space across", {RepeatStyle::Space, RepeatStyle::NoRepeat}, 2},
        {"round down", {RepeatStyle::NoRepeat, RepeatStyle::Round}, 2},
        {"both", {RepeatStyle::Round, RepeatStyle::Space}, 3 * 1},
        {"plain repeat stays vector", {RepeatStyle::Repeat, RepeatStyle::Repeat}, 0},
    };
    for (const auto& c : cases) {
        painted.clear();
        images.clear();
        f.repeat = c.repeat;
        const std::string recorded = f.run();
        if (c.tiles == 0) {
            EXPECT_TRUE(painted.empty()) << c.name;
            EXPECT_EQ(count_of(recorded, "resource_id: \"t.png\""), 6u) << c.name;
            continue;
        }
        ASSERT_EQ(painted.size(), 1u) << c.name;
        EXPECT_EQ(images.front(), url.resource.get()) << c.name;
        EXPECT_EQ(count_of(painted.front(), "DrawImage"), c.tiles) << c.name;
        // The raster covers the painting area, unsmoothed, under the layer's clip.
        EXPECT_NE(recorded.find("SaveState; ClipRect 10 20 100 50; DrawImage { x: Pt(I32F32(42949672960)), y: "
                                "Pt(I32F32(85899345920)), width: Pt(I32F32(429496729600)), height: "
                                "Pt(I32F32(214748364800)), resource_id: \"data:image/png;base64,UE5H\", interpolate: "
                                "false, source_clip: None }; RestoreState"),
                  std::string::npos)
            << c.name << "\n" << recorded;
    }
    // Spaced tiles sit at the edges of the painting area, whose corner is the raster's origin.
    f.repeat = css::BackgroundRepeat{RepeatStyle::Space, RepeatStyle::NoRepeat};
    f.run();
    EXPECT_NE(painted.back().find("DrawImage { x: Pt(I32F32(0)), y: Pt(I32F32(0)), width: Pt(I32F32(171798691840))"),
              std::string::npos)
        << painted.back();
    EXPECT_NE(painted.back().find("DrawImage { x: Pt(I32F32(257698037760)), y: Pt(I32F32(0))"), std::string::npos)
        << painted.back();
    // Without a raster the tiles are drawn one by one.
    fails = true;
    EXPECT_EQ(count_of(f.run(), "resource_id: \"t.png\""), 2u);
    f.rasterize = nullptr;
    EXPECT_EQ(count_of(f.run(), "resource_id: \"t.png\""), 2u);
}

TEST(PackedRgbaTest, StopBytesAndMixing) {
    auto stop = [](float r, float g, float b, float a) { return ShadingStop{0.0f, Color{r, g, b}, a}; };
    const struct {
        ShadingStop stop;
        std::uint32_t expected;
    } stops[] = {
        {stop(1, 0, 0, 1), 0xFF0000FFu},
        {stop(0.5f, 0.5f, 0.5f, 0.5f), 0x80808080u},  // 127.5 rounds up
        {stop(1.0000001f, -0.2f, std::nanf(""), 0.999f), 0xFF0000FFu},
        {stop(0.002f, 0.001f, 0, 0), 0x00000001u},
    };
    for (const auto& c : stops) EXPECT_EQ(rgba_f32_to_u8(c.stop), c.expected) << std::hex << c.expected;
    const struct {
        std::uint32_t from, to;
        float t;
        std::uint32_t expected;
    } mixes[] = {
        {0x00000000u, 0xFFFFFFFFu, 0.5f, 0x80808080u},
        {0x000000FFu, 0xFF000000u, 0.25f, 0x400000BFu},  // red 191.25, alpha 63.75
        {0x00000000u, 0x80808080u, 2.0f, 0xFFFFFFFFu},   // extrapolates and saturates
        {0x80808080u, 0x00000000u, 2.0f, 0x00000000u},
        {0x12345678u, 0x9ABCDEF0u, std::nanf(""), 0x00000000u},
    };
    for (const auto& c : mixes) EXPECT_EQ(lerp_rgba_u8(c.from, c.to, c.t), c.expected) << std::hex << c.expected;
}

// The pixels of a layer's raster image (its data: URI resource id).
codec::RgbaImage raster_of(const std::string& recorded) {
    const std::string marker = "data:image/png;base64,";
    const auto at = recorded.find(marker);
    if (at == std::string::npos) return {};
    const auto end = recorded.find('"', at);
    auto png = base64_decode(std::string_view(recorded).substr(at + marker.size(), end - at - marker.size()));
    if (!png) return {};
    auto image = codec::decode_image_bytes(png.value());
    if (!image) return {};
    return std::move(image).value().image;
}

std::uint32_t pixel_at(const codec::RgbaImage& image, std::uint32_t x, std::uint32_t y) {
    const std::uint8_t* p = &image.pixels[(std::size_t{y} * image.width + x) * 4];
    return p[0] | p[1] << 8 | p[2] << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

TEST(ImageLayerTest, RoundedVerticalGradientRowsRepainted) {
    // 40 x 30 pt tiles rounded to two of 40 x 25 down a 100 x 50 pt box; the rasterizer paints
    // nothing, so only the repainted rows carry colour.
    LayerFixture f;
    f.size = css::BackgroundSize{CssLength::absolute(pts(40)), CssLength::absolute(pts(30)),
                                 css::BackgroundSize::Mode::Explicit};
    f.repeat = css::BackgroundRepeat{RepeatStyle::NoRepeat, RepeatStyle::Round};
    auto at = [](float fraction) { return std::optional<css::GradientStopPosition>(css::GradientStopPosition{Pt{}, fraction}); };
    CssImage::LinearGradient gradient{180.0f, {},
                                      {ShadingStop{0, Color{1, 0, 0}, 1}, ShadingStop{0, Color{0, 0, 1}, 1},
                                       ShadingStop{0, Color{0, 1, 0}, 1}},
                                      css::StopPositions{at(0), at(0.3f), at(1)}};
    std::vector<std::uint8_t> rendered = codec::encode_png_rgba8(std::vector<std::uint8_t>(100 * 50 * 4), 100, 50).value();
    const LayerRasterizer rasterize = [&](const canvas::Document&, const std::shared_ptr<const canvas::ImageResource>&) {
        return std::optional<std::vector<std::uint8_t>>(rendered);
    };
    f.rasterize = &rasterize;
    f.image = CssImage{gradient};
    const codec::RgbaImage image = raster_of(f.run());
    ASSERT_EQ(image.width, 100u);
    ASSERT_EQ(image.height, 50u);
    // Rows at each pair's start (0 and 30% of 25) and the tile's last row, mixed by 1/256 in the
    // first row of tiles and by 3/256 in the second; pixels are (r, g, b, a) low byte first.
    const struct {
        std::uint32_t row, pixel;
    } rows[] = {
        {0, 0xFF0100FEu},   // red towards blue by 1/256: 254, 0, 1
        {7, 0xFFFE0100u},   // blue towards lime: 0, 1, 254
        {24, 0xFF00FE01u},  // last row, lime towards red: 1, 254, 0
        {25, 0xFF0300FCu},  // second tile: 252, 0, 3
        {32, 0xFFFC0300u},
        {49, 0xFF00FC03u},
        {1, 0u}, {8, 0u}, {23, 0u}, {26, 0u},
    };
    for (const auto& r : rows) {
        EXPECT_EQ(pixel_at(image, 0, r.row), r.pixel) << "row " << r.row;
        EXPECT_EQ(pixel_at(image, 39, r.row), r.pixel) << "row " << r.row;
        EXPECT_EQ(pixel_at(image, 40, r.row), 0u) << "row " << r.row << ": past the tile";
    }
    // Other gradients, axes and rasters stay as rendered.
    auto expect_as_rendered = [&](const char* name) {
        EXPECT_NE(f.run().find(codec::png_data_uri(rendered)), std::string::npos) << name;
    };
    f.image = CssImage{CssImage::LinearGradient{90.0f, {}, gradient.stops, gradient.stop_positions}};
    expect_as_rendered("not vertical");
    f.image = CssImage{CssImage::LinearGradient{180.0f, {}, gradient.stops, std::nullopt}};
    expect_as_rendered("no stop positions");
    f.image = CssImage{gradient};
    f.repeat = css::BackgroundRepeat{RepeatStyle::Round, RepeatStyle::Space};
    expect_as_rendered("spaced down");
    f.repeat = css::BackgroundRepeat{RepeatStyle::NoRepeat, RepeatStyle::Round};
    rendered = {'P', 'N', 'G'};
    expect_as_rendered("undecodable");
}

TEST(ImageLayerTest, SizesPositionsAndTiles) {
    LayerFixture f;
    f.image = CssImage{resolved_url("a.png", std::pair{200u, 100u})};  // 150 x 75 pt
    EXPECT_EQ(f.run(),
              "SaveState; ClipRect 10 20 100 50; DrawImage { x: Pt(I32F32(42949672960)), y: Pt(I32F32(85899345920)), "
              "width: Pt(I32F32(644245094400)), height: Pt(I32F32(322122547200)), resource_id: \"a.png\", "
              "interpolate: true, source_clip: None }; RestoreState");
    auto image_rect = [](const std::string& dumped) {
        const auto at = dumped.find("DrawImage");
        return dumped.substr(at, dumped.find('}', at) - at);
    };
    f.size = css::BackgroundSize{CssLength(), CssLength::absolute(pts(37.5)), css::BackgroundSize::Mode::Explicit};
    EXPECT_NE(image_rect(f.run()).find("width: Pt(I32F32(322122547200)), height: Pt(I32F32(161061273600))"), std::string::npos);
    f.size = css::BackgroundSize{CssLength::absolute(pts(75)), CssLength(), css::BackgroundSize::Mode::Explicit};
    EXPECT_NE(image_rect(f.run()).find("height: Pt(I32F32(161061273600))"), std::string::npos);
    f.size.mode = css::BackgroundSize::Mode::Cover;
    f.box.border_box = Rect{pts(10), pts(20), pts(100), pts(100)};
    f.box.content_height = pts(100);
    EXPECT_NE(image_rect(f.run()).find("width: Pt(I32F32(858993459200)), height: Pt(I32F32(429496729600))"),
              std::string::npos);  // 200 x 100
    f.size.mode = css::BackgroundSize::Mode::Contain;
    EXPECT_NE(image_rect(f.run()).find("width: Pt(I32F32(429496729600)), height: Pt(I32F32(214748364800))"),
              std::string::npos);  // 100 x 50
    // A gradient has no natural size: its tile is the positioning area.
    f.image = CssImage{CssImage::LinearGradient{180, {}, {{0, Color{1, 0, 0}, 1}, {1, Color{0, 0, 1}, 1}}, std::nullopt}};
    f.size = css::BackgroundSize{};
    EXPECT_NE(f.run().find("ClipRect 10 20 100 100; SaveState; ClipRect 10 20 100 100; ShadingFill"), std::string::npos);
    // Cover without a natural size takes the area too.
    f.size.mode = css::BackgroundSize::Mode::Cover;
    EXPECT_NE(f.run().find("ClipRect 10 20 100 100; SaveState; ClipRect 10 20 100 100; ShadingFill"), std::string::npos);
}

TEST(ImageLayerTest, RepeatAttachmentAndBlend) {
    LayerFixture f;
    f.image = CssImage{CssImage::Image{SharedString("t.png")}};
    f.size = css::BackgroundSize{CssLength::absolute(pts(40)), CssLength::absolute(pts(30)), css::BackgroundSize::Mode::Explicit};
    f.repeat = css::BackgroundRepeat{RepeatStyle::Repeat, RepeatStyle::Repeat};
    const std::string tiles = f.run();
    std::size_t count = 0;
    for (auto at = tiles.find("DrawImage"); at != std::string::npos; at = tiles.find("DrawImage", at + 1)) ++count;
    EXPECT_EQ(count, 3u * 2u);  // x from 10: 10, 50, 90; y from 20: 20, 50
    EXPECT_EQ(tiles.find("SetBlendMode"), std::string::npos);
    f.blend = canvas::BlendMode::Multiply;
    EXPECT_NE(f.run().find("ClipRect 10 20 100 50; SetBlendMode { mode: Multiply }; DrawImage"), std::string::npos);
    // Fixed attachment positions against the whole page.
    f.blend = canvas::BlendMode::Normal;
    f.repeat = css::BackgroundRepeat{RepeatStyle::NoRepeat, RepeatStyle::NoRepeat};
    f.attachment = style::BackgroundAttachment::Fixed;
    f.position.x = css::PositionComponent{css::PositionComponent::Kind::End, CssLength::absolute(Pt{})};
    EXPECT_NE(f.run().find("DrawImage { x: Pt(I32F32(2405181685760))"), std::string::npos);  // 600 - 40
    // None records nothing; a zero-size tile records nothing.
    f.image = CssImage{};
    EXPECT_EQ(f.run(), "");
    f.image = CssImage{CssImage::Image{SharedString("t.png")}};
    f.size.width = CssLength::absolute(Pt{});
    EXPECT_EQ(f.run(), "");
}

class CountingLosses final : public PaintLossSink {
public:
    int reports = 0;
    void report(PaintLoss) override { ++reports; }
};

TEST(ImageLayerTest, TilesAreCappedPerLayer) {
    LayerFixture f;
    f.image = CssImage{CssImage::Image{SharedString("t.png")}};
    f.box.border_box = Rect{Pt{}, Pt{}, pts(600), pts(800)};
    f.box.content_width = pts(600);
    f.box.content_height = pts(800);
    f.size = css::BackgroundSize{CssLength::absolute(pts(1)), CssLength::absolute(pts(1)), css::BackgroundSize::Mode::Explicit};
    f.repeat = css::BackgroundRepeat{RepeatStyle::Repeat, RepeatStyle::Repeat};
    CountingLosses losses;
    const std::string many = f.run(&losses);
    std::size_t count = 0;
    for (auto at = many.find("DrawImage"); at != std::string::npos; at = many.find("DrawImage", at + 1)) ++count;
    EXPECT_EQ(count, kMaxLayerTiles);
    EXPECT_EQ(losses.reports, 1);
    f.size.width = CssLength::absolute(pts(100));
    f.size.height = CssLength::absolute(pts(100));
    CountingLosses none;
    f.run(&none);
    EXPECT_EQ(none.reports, 0);
}

TEST(PaintLossLogTest, EachKindOnce) {
    const qm::test::Directory scratch;
    const std::string path = scratch.file("jit.log");
    {
        auto log = trace::EventLog::open(path, trace::EventLogKind::Jit);
        ASSERT_TRUE(log);
        auto shared = std::move(log).value();
        EventLogPaintLosses losses(*shared, 3);
        losses.report(PaintLoss::BackgroundTilesCapped);
        losses.report(PaintLoss::BackgroundTilesCapped);
        std::uint64_t counted = 0;
        shared->with_counters([&](auto& counters) { counted = counters["jit.known_loss.background_tiles_capped"]; });
        EXPECT_EQ(counted, 1u);
    }
    std::ifstream in(path);
    std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(all, "{\"type\":\"jit.known_loss\",\"doc_id\":3,\"code\":\"BACKGROUND_TILES_CAPPED\",\"limit\":10000}\n");
}

TEST(ContentClipTest, NudgesOnlyAtAPageAreaTop) {
    auto run = [](std::optional<Rect> area, Pt y, Pt h) {
        Canvas canvas = fresh_canvas();
        if (area) canvas_push_page_area(canvas, *area);
        clip_image_content_box(canvas, pts(5), y, pts(50), h);
        return dump(canvas.commands());
    };
    const Rect area{Pt{}, pts(40), pts(500), pts(700)};
    EXPECT_EQ(run(area, pts(40), pts(10)), "ClipRect 5 40.001 50 9.999");
    EXPECT_EQ(run(area, pts(40), pts(0.001)), "ClipRect 5 40 50 0.001");
    EXPECT_EQ(run(Rect{Pt{}, Pt{}, pts(500), pts(700)}, Pt{}, pts(10)), "ClipRect 5 0 50 10");
    EXPECT_EQ(run(std::nullopt, pts(40), pts(10)), "ClipRect 5 40 50 10");
    EXPECT_EQ(run(area, pts(41), pts(10)), "ClipRect 5 41 50 10");
}

// Large data: URIs are measured from their decoded start when the size stands there, and
// decoded whole when it stands further in.
TEST(NaturalImageSizeTest, LargeDataUrisMeasuredWhereverTheSizeStands) {
    std::vector<std::uint8_t> png = png_header(40, 20);
    png.resize(png.size() + 200000, 0x5A);
    // A JPEG whose frame header follows a 60,000-byte application segment.
    std::vector<std::uint8_t> jpeg{0xFF, 0xD8, 0xFF, 0xE1, 0xEA, 0x62};
    jpeg.resize(jpeg.size() + 60000, 0);
    for (std::uint8_t v : {0xFF, 0xC0, 0x00, 0x11, 0x08, 0x00, 0x14, 0x00, 0x28, 0x03}) jpeg.push_back(v);
    jpeg.resize(jpeg.size() + 9, 0x11);
    const ImageNaturalSize expected{pts(30), pts(15)};
    for (const auto& bytes : {png, jpeg}) {
        const std::string uri = "data:image/x;base64," + base64_encode(bytes, kBase64Standard, true);
        EXPECT_EQ(natural_image_size(CssImage::Image{SharedString(uri)}), expected) << uri.substr(0, 30);
    }
    // Bad base64 in the first part is not measured from a later part.
    const std::string broken = "data:image/png;base64,@@@@" + base64_encode(png, kBase64Standard, true);
    EXPECT_EQ(natural_image_size(CssImage::Image{SharedString(broken)}), std::nullopt);
}

}  // namespace
}  // namespace qm::paint
