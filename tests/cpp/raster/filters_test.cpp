#include <gtest/gtest.h>

#include "codec/blur.h"
#include "raster/display_list_painter.h"
#include "raster/filters.h"
#include "raster_test_util.h"

namespace qm::raster {
namespace {

using namespace canvas;

Pixmap row_of(std::initializer_list<std::array<std::uint8_t, 4>> pixels) {
    Pixmap p = Pixmap::transparent(static_cast<std::uint32_t>(pixels.size()), 1);
    std::size_t i = 0;
    for (const auto& px : pixels) std::copy(px.begin(), px.end(), p.bytes.begin() + static_cast<std::ptrdiff_t>(4 * i++));
    return p;
}

std::array<std::uint8_t, 4> at(const Pixmap& p, std::size_t i) {
    return {p.bytes[4 * i], p.bytes[4 * i + 1], p.bytes[4 * i + 2], p.bytes[4 * i + 3]};
}

TEST(Filters, AColourRunHalvesAlphaAndDoublesColourInOnePass) {
    Pixmap p = row_of({{50, 25, 10, 255}, {0, 0, 0, 0}, {40, 20, 0, 128}});
    const std::vector<FilterOperation> run = {{FilterOperation::Opacity{0.5f}}, {FilterOperation::Brightness{2}}};
    apply_color_run(p, run);
    EXPECT_EQ(at(p, 0), (std::array<std::uint8_t, 4>{50, 25, 10, 128}));  // straight (100, 50, 20) at alpha 128
    EXPECT_EQ(at(p, 1), (std::array<std::uint8_t, 4>{0, 0, 0, 0}));
    EXPECT_EQ(at(p, 2)[3], 64);
    EXPECT_NEAR(at(p, 2)[0], 40, 1);  // straight 80 doubled to 160, at alpha 64
}

TEST(Filters, IdentityAmountsChangeNothing) {
    Pixmap p = row_of({{10, 20, 30, 255}, {64, 32, 16, 128}});
    const Pixmap before = p;
    PaintFilterSpec identity;
    apply_summary_colors(p, identity);
    EXPECT_EQ(p.bytes, before.bytes);
    float r = 10, g = 20, b = 30;
    hue_rotate_rgb(r, g, b, 1e-7f);
    EXPECT_EQ(r, 10);
    EXPECT_EQ(b, 30);
}

TEST(Filters, DropShadowOffsetsTheAlphaInTheShadowColour) {
    const Pixmap layer = row_of({{200, 100, 50, 255}, {64, 32, 16, 128}, {0, 0, 0, 0}});
    FilterDropShadowSpec blue;
    blue.offset_x = pt_from_milli(1000);
    blue.color = {0, 0, 1};
    Pixmap shaded = drop_shadow_image(layer, blue, 1.0f, RasterTransform{});
    composite_layer(shaded, layer, 1.0f, BlendMode::Normal, nullptr);
    EXPECT_EQ(at(shaded, 0), (std::array<std::uint8_t, 4>{200, 100, 50, 255}));
    EXPECT_EQ(at(shaded, 1), (std::array<std::uint8_t, 4>{64, 32, 143, 255}));
    EXPECT_EQ(at(shaded, 2), (std::array<std::uint8_t, 4>{0, 0, 128, 128}));
}

TEST(Filters, BlurSpreadsAndKeepsTheTotal) {
    Pixmap p = Pixmap::transparent(21, 1);
    p.bytes[10 * 4 + 3] = 255;
    ASSERT_TRUE(blur_layer(p, 2.0f, false));
    EXPECT_LT(p.bytes[10 * 4 + 3], 255);
    EXPECT_GT(p.bytes[8 * 4 + 3], 0);
    Pixmap untouched = row_of({{1, 2, 3, 4}});
    ASSERT_TRUE(blur_layer(untouched, 0.04f, false));
    EXPECT_EQ(at(untouched, 0), (std::array<std::uint8_t, 4>{1, 2, 3, 4}));
}

TEST(Filters, BlurringThePaintedPartGivesTheBlurOfTheWholeLayer) {
    // A small square in a large layer, near an edge and in the middle, for both blurs.
    for (const std::uint32_t left : {2u, 90u}) {
        for (const bool css_shadow : {false, true}) {
            Pixmap layer = Pixmap::transparent(200, 120);
            for (std::uint32_t y = 50; y < 60; ++y)
                for (std::uint32_t x = left; x < left + 12; ++x) {
                    std::uint8_t* px = &layer.bytes[(std::size_t{y} * 200 + x) * 4];
                    px[0] = static_cast<std::uint8_t>(x * 2);
                    px[1] = 40;
                    px[3] = 255;
                }
            codec::RgbaImage expected{layer.bytes, layer.width, layer.height};
            if (css_shadow)
                codec::gaussian_blur_box3_pixmap(codec::whole_image(expected), 6.5f);
            else
                codec::gaussian_blur_box3_rgba8(codec::whole_image(expected), 6.5f);
            ASSERT_TRUE(blur_layer(layer, 6.5f, css_shadow));
            EXPECT_EQ(layer.bytes, expected.pixels) << left << " " << css_shadow;
        }
    }
}

TEST(Filters, TheShadowOfThePaintedPartIsTheShadowOfTheWholeLayer) {
    // Offsets either way, sharp and blurred, both blurs, near the layer's edges and in the middle:
    // working only where the shadow can fall gives the bytes of the whole layer's shadow.
    struct Case {
        std::uint32_t left, top;
        double dx, dy, blur;
        bool box_blur;
    };
    const Case cases[] = {
        {60, 40, 6.5, 4.25, 0, false},  {60, 40, -9.75, 3, 3.5, false}, {2, 1, -4, -3, 2.5, false},
        {150, 90, 12, 11, 4, false},    {60, 40, 5, -7.5, 3.5, true},   {1, 80, -20, 0, 6, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.left << "," << c.top << " " << c.dx << "," << c.dy << " " << c.blur);
        Pixmap layer = Pixmap::transparent(170, 110);
        const PixelBounds painted{c.left, c.top, c.left + 18, c.top + 14};
        for (std::uint32_t y = painted.y0; y < painted.y1; ++y)
            for (std::uint32_t x = painted.x0; x < painted.x1; ++x)
                layer.bytes[(std::size_t{y} * 170 + x) * 4 + 3] = static_cast<std::uint8_t>(60 + (x * 11 + y * 5) % 196);
        FilterDropShadowSpec shadow;
        shadow.offset_x = test::pt(c.dx);
        shadow.offset_y = test::pt(c.dy);
        shadow.blur_radius = test::pt(c.blur);
        shadow.color = {0.2f, 0.6f, 0.9f};
        const Pixmap whole = drop_shadow_image(layer, shadow, 0.8f, RasterTransform{}, false, c.box_blur);
        const ShadowImage part = drop_shadow_image(layer, painted, shadow, 0.8f, RasterTransform{}, false, c.box_blur);
        EXPECT_EQ(part.pixels.bytes, whole.bytes);
        ASSERT_TRUE(part.box);
        EXPECT_EQ(painted_bounds(whole, *part.box), painted_bounds(whole));
    }
}

TEST(Masks, LayerCompositing) {
    struct Case {
        MaskComposite op;
        std::uint8_t below, source, expected;
    };
    const Case cases[] = {
        {MaskComposite::Add, 128, 128, 192},     {MaskComposite::Intersect, 255, 0, 0},
        {MaskComposite::Intersect, 255, 255, 255}, {MaskComposite::Exclude, 128, 128, 128},
        {MaskComposite::Subtract, 0, 200, 200},  {MaskComposite::Subtract, 255, 200, 0},
        {MaskComposite::DestinationOut, 200, 255, 0},
    };
    for (const Case& c : cases) {
        std::vector<std::uint8_t> below = {c.below};
        composite_mask(below, {c.source}, c.op);
        EXPECT_EQ(below[0], c.expected) << static_cast<int>(c.op);
    }
}

using test::pt;

TEST(Masks, MaskedFormsShowContentOnlyWhereTheMaskIs) {
    // Content fills the 20 x 20 box; mask "a" covers its left half, mask "b" its top half.
    std::vector<CanvasCommand> page = {
        DefineForm{"content", pt(20), pt(20), {DrawRect{pt(0), pt(0), pt(20), pt(20)}}},
        DefineForm{"a", pt(20), pt(20), {DrawRect{pt(0), pt(0), pt(10), pt(20)}}},
        DefineForm{"b", pt(20), pt(20), {DrawRect{pt(0), pt(0), pt(20), pt(10)}}},
    };
    auto render = [&](std::vector<CompiledMaskLayer> layers) {
        std::vector<CanvasCommand> commands = page;
        commands.push_back(DrawMaskedForm{pt(0), pt(0), pt(20), pt(20), "content", std::move(layers)});
        Pixmap p{20, 20, ZeroedBytes(20 * 20 * 4, 255)};
        RasterResources resources(nullptr, nullptr, true);
        paint_display_list(commands, p, RasterTransform{1, 0, 0, -1, 0, 20}, 20, 20, resources);
        return p;
    };
    auto dark = [](const Pixmap& p, std::uint32_t x, std::uint32_t y) { return p.bytes[(y * 20 + x) * 4] == 0; };
    const Pixmap alpha = render({{"a", MaskMode::Alpha, MaskComposite::Add}});
    EXPECT_TRUE(dark(alpha, 5, 15));
    EXPECT_FALSE(dark(alpha, 15, 15));
    const Pixmap both = render({{"a", MaskMode::Alpha, MaskComposite::Intersect}, {"b", MaskMode::Alpha, MaskComposite::Add}});
    EXPECT_TRUE(dark(both, 5, 5));
    EXPECT_FALSE(dark(both, 5, 15));
    EXPECT_FALSE(dark(both, 15, 5));
    // A black mask by luminance hides everything.
    const Pixmap luminance = render({{"a", MaskMode::Luminance, MaskComposite::Add}});
    EXPECT_FALSE(dark(luminance, 5, 15));
}

TEST(Filters, BackdropFiltersRecolourWhatLiesUnderTheirBox) {
    auto render = [](PaintFilterSpec filter) {
        const std::vector<CanvasCommand> commands = {
            SetFillColor{{1, 0, 0}}, DrawRect{pt(0), pt(0), pt(20), pt(20)},
            ApplyBackdropFilter{pt(0), pt(0), pt(10), pt(20), pt(0), std::move(filter)}};
        Pixmap p{20, 20, ZeroedBytes(20 * 20 * 4, 255)};
        RasterResources resources(nullptr, nullptr, true);
        paint_display_list(commands, p, RasterTransform{1, 0, 0, -1, 0, 20}, 20, 20, resources);
        return p;
    };
    auto px = [](const Pixmap& p, std::uint32_t x) { return at(p, 10 * 20 + x); };
    PaintFilterSpec invert;
    invert.invert = 1;
    const Pixmap inverted = render(invert);
    EXPECT_EQ(px(inverted, 5), (std::array<std::uint8_t, 4>{0, 255, 255, 255}));
    EXPECT_EQ(px(inverted, 15), (std::array<std::uint8_t, 4>{255, 0, 0, 255}));
    PaintFilterSpec faded = invert;
    faded.opacity = 0;
    EXPECT_EQ(px(render(faded), 5), (std::array<std::uint8_t, 4>{255, 0, 0, 255}));
    EXPECT_EQ(px(render(PaintFilterSpec{}), 5), (std::array<std::uint8_t, 4>{255, 0, 0, 255}));

    // A drop shadow of the backdrop under the box shows beside it, moved by its offset; the box
    // itself keeps its backdrop.
    PaintFilterSpec shadowed;
    FilterDropShadowSpec blue;
    blue.offset_x = pt(4);
    blue.color = {0, 0, 1};
    shadowed.drop_shadows.push_back(blue);
    const Pixmap shadow = render(shadowed);
    EXPECT_EQ(px(shadow, 5), (std::array<std::uint8_t, 4>{255, 0, 0, 255}));
    EXPECT_EQ(px(shadow, 12), (std::array<std::uint8_t, 4>{0, 0, 255, 255}));
    EXPECT_EQ(px(shadow, 16), (std::array<std::uint8_t, 4>{255, 0, 0, 255}));
    shadowed.opacity = 0;
    EXPECT_EQ(px(render(shadowed), 12), (std::array<std::uint8_t, 4>{255, 0, 0, 255}));
}

}  // namespace
}  // namespace qm::raster
