#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>

#include "base/parallel.h"
#include "codec/png_decode.h"
#include "raster/display_list_painter.h"
#include "raster/page_images.h"
#include "raster/paint.h"
#include "raster_test_util.h"

namespace qm::raster {
namespace {

using namespace canvas;

using test::pt;

// Paints onto a white pixmap of a w x h point page at `scale` pixels a point (72 DPI by default).
Pixmap paint(const std::vector<CanvasCommand>& commands, std::uint32_t w = 40, std::uint32_t h = 40,
             RasterResources* shared = nullptr, float scale = 1) {
    const auto pw = static_cast<std::uint32_t>(std::ceil(static_cast<float>(w) * scale));
    const auto ph = static_cast<std::uint32_t>(std::ceil(static_cast<float>(h) * scale));
    Pixmap p{pw, ph, ZeroedBytes(std::size_t{pw} * ph * 4, 255)};
    RasterResources own(nullptr, nullptr, true);
    paint_display_list(commands, p, RasterTransform{scale, 0, 0, -scale, 0, static_cast<float>(h) * scale},
                       static_cast<float>(h), static_cast<float>(w), shared ? *shared : own);
    return p;
}

std::array<std::uint8_t, 4> px(const Pixmap& p, std::uint32_t x, std::uint32_t y) {
    const std::uint8_t* b = &p.bytes[(std::size_t{y} * p.width + x) * 4];
    return {b[0], b[1], b[2], b[3]};
}

constexpr std::array<std::uint8_t, 4> kWhite{255, 255, 255, 255};
constexpr std::array<std::uint8_t, 4> kBlack{0, 0, 0, 255};
constexpr std::array<std::uint8_t, 4> kRed{255, 0, 0, 255};

CanvasCommand rect(double x, double y, double w, double h) { return DrawRect{pt(x), pt(y), pt(w), pt(h)}; }

TEST(Interpreter, TranslateAndConcatMatrixPlaceLikeOffsets) {
    const Pixmap direct = paint({rect(10, 20, 5, 5)});
    const Pixmap translated = paint({Translate{pt(10), pt(20)}, rect(0, 0, 5, 5)});
    const Pixmap matrix = paint({ConcatMatrix{1, 0, 0, 1, pt(10), pt(20)}, rect(0, 0, 5, 5)});
    EXPECT_EQ(direct.bytes, translated.bytes);
    EXPECT_EQ(direct.bytes, matrix.bytes);
    EXPECT_EQ(px(direct, 12, 22), kBlack);
    EXPECT_EQ(px(direct, 12, 19), kWhite);
}

TEST(Interpreter, PathsAreConsumedOnceAndSaveRestoreKeepsTheState) {
    const std::vector<CanvasCommand> triangle = {MoveTo{pt(0), pt(0)}, LineTo{pt(20), pt(0)}, LineTo{pt(0), pt(20)},
                                                 ClosePath{}};
    std::vector<CanvasCommand> twice = triangle;
    twice.push_back(Fill{});
    twice.push_back(SetFillColor{{1, 0, 0}});
    twice.push_back(Fill{});  // nothing left to fill
    EXPECT_EQ(px(paint(twice), 3, 3), kBlack);

    const Pixmap restored = paint({SaveState{}, SetFillColor{{1, 0, 0}}, RestoreState{}, RestoreState{}, rect(0, 0, 5, 5)});
    EXPECT_EQ(px(restored, 2, 2), kBlack);
    const Pixmap nan = paint({SetFillColor{{NAN, 0, 0}}, rect(0, 0, 5, 5)});
    EXPECT_EQ(px(nan, 2, 2), kBlack);
}

TEST(Interpreter, ClipsOnlyEverShrink) {
    struct Case {
        const char* name;
        std::vector<CanvasCommand> clips;
        std::array<std::uint8_t, 4> inside;
    };
    const std::vector<Case> cases = {
        {"a zero width clip leaves nothing", {ClipRect{pt(0), pt(0), pt(0), pt(10)}}, kWhite},
        {"a zero height clip leaves nothing", {ClipRect{pt(0), pt(0), pt(40), pt(0)}}, kWhite},
        {"a clip of negative width leaves nothing", {ClipRect{pt(40), pt(0), pt(-40), pt(40)}}, kWhite},
        {"disjoint clips leave nothing", {ClipRect{pt(0), pt(0), pt(10), pt(10)}, ClipRect{pt(20), pt(20), pt(10), pt(10)}},
         kWhite},
        {"a clip path", {MoveTo{pt(0), pt(0)}, LineTo{pt(30), pt(0)}, LineTo{pt(30), pt(30)}, ClipPath{false}}, kBlack},
    };
    for (const Case& c : cases) {
        std::vector<CanvasCommand> commands = c.clips;
        commands.push_back(rect(0, 0, 40, 40));
        const Pixmap p = paint(commands);
        EXPECT_EQ(px(p, 25, 5), c.inside) << c.name;
    }
    // Two clips that each cover half of an edge pixel leave about a quarter of it.
    const Pixmap halves = paint({ClipRect{pt(0), pt(0), pt(10.5), pt(40)}, ClipRect{pt(0), pt(0), pt(40), pt(10.5)},
                                 rect(0, 0, 40, 40)});
    EXPECT_NEAR(px(halves, 10, 10)[0], 255 - 64, 2);
    EXPECT_EQ(px(halves, 5, 5), kBlack);
}

std::vector<CanvasCommand> form_commands(const char* id, std::vector<CanvasCommand> content, double w = 10,
                                         double h = 10) {
    return {DefineForm{id, pt(w), pt(h), std::move(content)}};
}

TEST(Interpreter, FormsFollowFirstDefinitionAndStartFromTheDefaults) {
    // A 10 x 10 form filling its left half, drawn 20 x 10: stretched twice across.
    std::vector<CanvasCommand> page = form_commands("f", {rect(0, 0, 5, 10)});
    const auto later = form_commands("f", {rect(5, 0, 5, 10)});
    page.insert(page.end(), later.begin(), later.end());
    page.push_back(SetFillColor{{1, 0, 0}});
    page.push_back(DrawForm{pt(0), pt(0), pt(20), pt(10), "f"});
    const Pixmap p = paint(page);
    EXPECT_EQ(px(p, 9, 5), kBlack);  // black, not the page's red: the form starts from the defaults
    EXPECT_EQ(px(p, 11, 5), kWhite);  // the second definition is ignored
    EXPECT_EQ(px(p, 25, 5), kWhite);

    // Drawn before its definition: nothing; on a later page of the same call: the form.
    RasterResources shared(nullptr, nullptr, true);
    std::vector<CanvasCommand> first = {DrawForm{pt(0), pt(0), pt(10), pt(10), "g"}};
    const auto definition = form_commands("g", {rect(0, 0, 10, 10)});
    first.insert(first.end(), definition.begin(), definition.end());
    EXPECT_EQ(px(paint(first, 40, 40, &shared), 5, 5), kWhite);
    EXPECT_EQ(px(paint({DrawForm{pt(0), pt(0), pt(10), pt(10), "g"}}, 40, 40, &shared), 5, 5), kBlack);
}

TEST(Interpreter, AFormThatDrawsItselfTerminates) {
    std::vector<CanvasCommand> page = form_commands(
        "loop", {rect(0, 0, 10, 10), DrawForm{pt(0), pt(0), pt(10), pt(10), "loop"}, DrawForm{pt(0), pt(0), pt(5), pt(5), "loop"}});
    page.push_back(DrawForm{pt(0), pt(0), pt(10), pt(10), "loop"});
    EXPECT_EQ(px(paint(page), 5, 5), kBlack);
}

TEST(Interpreter, IsolatedFormsCompositeWithTheFillOpacity) {
    std::vector<CanvasCommand> page = {DefineIsolatedForm{"iso", pt(10), pt(10), {rect(0, 0, 10, 10), rect(0, 0, 10, 10)}}};
    page.push_back(SetOpacity{0.5f, 0.5f});
    page.push_back(DrawForm{pt(0), pt(0), pt(10), pt(10), "iso"});
    // The group is flattened first: two overlapping black squares, then half opacity once.
    EXPECT_EQ(px(paint(page), 5, 5), (std::array<std::uint8_t, 4>{128, 128, 128, 255}));
}

struct GroupCompositingCase {
    GroupCompositing compositing;
    std::vector<CanvasCommand> content;
    float opacity;
    std::vector<std::pair<std::array<std::uint32_t, 2>, std::array<std::uint8_t, 4>>> expected;
    BlendMode blend = BlendMode::Normal;  // the group's as a whole
};

TEST(Interpreter, GroupsCompositeFromTheirBackdropAndKnockOutAsTheySay) {
    const CanvasCommand half = SetOpacity{0.5f, 0.5f}, black = SetFillColor{{0, 0, 0}}, blue = SetFillColor{{0, 0, 1}};
    const std::vector<CanvasCommand> overlap = {half, black, rect(20, 0, 12, 10), blue, rect(28, 0, 12, 10)};
    const std::vector<CanvasCommand> multiply = {SetBlendMode{BlendMode::Multiply}, blue, rect(0, 0, 40, 10)};
    const std::vector<CanvasCommand> grey = {SetBlendMode{BlendMode::Multiply}, SetFillColor{{0.5f, 0.5f, 0.5f}},
                                             rect(10, 0, 20, 10)};
    const std::vector<GroupCompositingCase> cases{
        // The half-opaque blue over the black shows the white page, not the black it knocks out.
        {{true, true}, overlap, 1, {{{30, 5}, {128, 128, 255, 255}}, {{24, 5}, {128, 128, 128, 255}}}},
        {{false, true}, overlap, 1, {{{30, 5}, {128, 128, 255, 255}}, {{36, 5}, {128, 128, 255, 255}}}},
        // Without knockout the blue lies over the black.
        {{true, false}, overlap, 1, {{{30, 5}, {64, 64, 191, 255}}}},
        // The blue multiplies the red page under the group, and the group shows at half opacity.
        {{false, false}, multiply, 0.5f, {{{5, 5}, {128, 0, 0, 255}}, {{30, 5}, {128, 128, 255, 255}}}},
        {{true, false}, multiply, 0.5f, {{{5, 5}, {128, 0, 128, 255}}}},
        // Screened as a whole, a group that is not isolated screens the page with what its
        // multiply made of the page: the grey makes (128, 0, 0) of the red, which screens the red
        // to red. An isolated group's grey multiplies nothing and screens the red to (255, 128, 128).
        {{false, false}, grey, 1, {{{15, 5}, {255, 0, 0, 255}}, {{25, 5}, {255, 255, 255, 255}}}, BlendMode::Screen},
        {{true, false}, grey, 1, {{{15, 5}, {255, 128, 128, 255}}}, BlendMode::Screen},
    };
    for (const GroupCompositingCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << "isolated " << c.compositing.isolated << " knockout " << c.compositing.knockout);
        const std::vector<CanvasCommand> page = {SetFillColor{{1, 0, 0}}, rect(0, 0, 20, 40),
                                           DefineIsolatedForm{"grp", pt(40), pt(40), c.content}, SetOpacity{c.opacity, 1},
                                           SetBlendMode{c.blend}, DrawForm{pt(0), pt(0), pt(40), pt(40), "grp"}};
        const GroupCompositings groups{{"grp", c.compositing}};
        RasterResources resources(nullptr, nullptr, true);
        resources.groups = &groups;
        const Pixmap p = paint(page, 40, 40, &resources);
        for (const auto& [at, colour] : c.expected) {
            const auto got = px(p, at[0], at[1]);
            for (int i = 0; i < 4; ++i) EXPECT_NEAR(got[i], colour[i], 1) << at[0] << "," << at[1] << " channel " << i;
        }
    }
}

TEST(Interpreter, AClipAppliesOnceToALayerAfterItsFilter) {
    // A box shadow: the clip keeps only the ring outside the box, the form fills the box and is
    // blurred. The halo outside the box comes from the blurred fill inside it.
    PaintFilterSpec blur;
    blur.blur_radius = pt(4);
    std::vector<CanvasCommand> shadow = {DefineForm{"box", pt(40), pt(40), {rect(10, 10, 20, 20)}},
                                         MoveTo{pt(0), pt(0)},   LineTo{pt(40), pt(0)},  LineTo{pt(40), pt(40)},
                                         LineTo{pt(0), pt(40)},  ClosePath{},           MoveTo{pt(10), pt(10)},
                                         LineTo{pt(30), pt(10)}, LineTo{pt(30), pt(30)}, LineTo{pt(10), pt(30)},
                                         ClosePath{},            ClipPath{true},
                                         DrawFilteredForm{pt(0), pt(0), pt(40), pt(40), "box", blur, true}};
    const Pixmap halo = paint(shadow);
    EXPECT_LT(px(halo, 8, 20)[0], 190);  // 1.5 pt out: a third of the shadow's strength
    EXPECT_LT(px(halo, 5, 20)[0], 235);
    EXPECT_EQ(px(halo, 20, 20), kWhite);  // the clip still hides the inside

    // A group under a clip edge that covers half a pixel: that pixel gets half of the group, not
    // the square of it.
    std::vector<CanvasCommand> group = {DefineIsolatedForm{"g", pt(40), pt(40), {rect(0, 0, 40, 40)}},
                                        ClipRect{pt(0), pt(0), pt(10.5), pt(40)},
                                        DrawForm{pt(0), pt(0), pt(40), pt(40), "g"}};
    EXPECT_NEAR(px(paint(group), 10, 20)[0], 128, 2);
}

// The path of a rectangle with quarter-circle corners of radius r, as the box painters record it.
std::vector<CanvasCommand> rounded_box(double x, double y, double w, double h, double r) {
    const double k = 0.5523 * r;
    return {MoveTo{pt(x + r), pt(y)},
            LineTo{pt(x + w - r), pt(y)},
            CurveTo{pt(x + w - r + k), pt(y), pt(x + w), pt(y + r - k), pt(x + w), pt(y + r)},
            LineTo{pt(x + w), pt(y + h - r)},
            CurveTo{pt(x + w), pt(y + h - r + k), pt(x + w - r + k), pt(y + h), pt(x + w - r), pt(y + h)},
            LineTo{pt(x + r), pt(y + h)},
            CurveTo{pt(x + r - k), pt(y + h), pt(x), pt(y + h - r + k), pt(x), pt(y + h - r)},
            LineTo{pt(x), pt(y + r)},
            CurveTo{pt(x), pt(y + r - k), pt(x + r - k), pt(y), pt(x + r), pt(y)},
            ClosePath{}};
}

TEST(Interpreter, BlurredShadowFormsPaintAsOnAPageSizeLayer) {
    // A shadow's form of colour fills blurred alone gets a layer of the shadow's size; the same
    // form through a list of one blur takes a layer of the page's. Both must give the same bytes,
    // on a 120 x 90 pt page at 150 DPI, so that the shapes fall between pixels.
    auto shape = [](double x, double y, double w, double h, double r) {
        std::vector<CanvasCommand> c = {SetFillColor{{0.1f, 0.2f, 0.3f}}, SetOpacity{0.45f, 0.45f}};
        const auto path = rounded_box(x, y, w, h, r);
        c.insert(c.end(), path.begin(), path.end());
        c.push_back(Fill{});
        return c;
    };
    std::vector<CanvasCommand> inset_ring = {SetFillColor{{0.3f, 0, 0}}, SetOpacity{0.7f, 0.7f},
                                             MoveTo{pt(2), pt(2)},      LineTo{pt(50), pt(2)},
                                             LineTo{pt(50), pt(40)},    LineTo{pt(2), pt(40)},
                                             ClosePath{}};
    const auto hole = rounded_box(9, 8, 34, 26, 6);
    inset_ring.insert(inset_ring.end(), hole.begin(), hole.end());
    inset_ring.push_back(FillEvenOdd{});
    std::vector<CanvasCommand> two_fills = shape(4, 4, 30, 20, 0);
    two_fills.push_back(SetBlendMode{BlendMode::Multiply});
    two_fills.push_back(SetFillColor{{0.9f, 0.6f, 0}});
    two_fills.push_back(rect(14, 10, 30, 22));
    const std::vector<CanvasCommand> outside_ring = {MoveTo{pt(0), pt(0)},     LineTo{pt(120), pt(0)},
                                                     LineTo{pt(120), pt(90)},  LineTo{pt(0), pt(90)},
                                                     ClosePath{},              MoveTo{pt(30.2), pt(25.6)},
                                                     LineTo{pt(75.4), pt(25.6)}, LineTo{pt(75.4), pt(55.1)},
                                                     LineTo{pt(30.2), pt(55.1)}, ClosePath{},
                                                     ClipPath{true}};
    struct Case {
        const char* name;
        std::vector<CanvasCommand> before;  // the clip and transform the form is drawn under
        std::vector<CanvasCommand> content;
        double x, y, w, h, blur;
        bool paints;
    };
    const std::vector<Case> cases = {
        {"a rounded shadow inside the page", {}, shape(6.1, 6.1, 40, 28, 5), 25.3, 20.7, 52, 40, 3, true},
        {"an offset shadow grown by a spread", {}, shape(2.7, 2.7, 50.6, 36.6, 7.4), 33.6, 27.9, 56, 42, 2.5, true},
        {"a shadow shrunk by a spread", {}, shape(10.3, 9.8, 19.4, 12.1, 0), 40.05, 30.35, 40, 32, 4.25, true},
        {"a wide blur", {}, shape(25, 25, 30, 20, 4), 20, 15, 80, 70, 12, true},
        {"a blur that spreads less than a pixel", {}, shape(3, 3, 20, 20, 2), 50.5, 30.25, 26, 26, 0.02, true},
        {"near the top left corner", {}, shape(6, 6, 30, 20, 3), 1.3, 0.6, 42, 32, 3, true},
        {"across the top left corner", {}, shape(6, 6, 30, 20, 3), -12.6, -9.1, 42, 32, 3, true},
        {"across the bottom right corner", {}, shape(6, 6, 40, 30, 3), 92.4, 70.3, 52, 42, 3.5, true},
        {"over the whole page", {}, shape(12, 12, 150, 110, 10), -20, -20, 174, 134, 6, true},
        {"off the page", {}, shape(6, 6, 30, 20, 3), 150, 100, 42, 32, 3, false},
        {"an inset ring under its box's clip", {ClipRect{pt(30.4), pt(20.8), pt(52), pt(42)}}, inset_ring, 30.4,
         20.8, 52, 42, 3, true},
        {"two fills, the second multiplied", {}, two_fills, 40.7, 30.2, 48, 36, 2, true},
        {"outside a box under an even-odd clip", outside_ring, shape(6, 6, 45.2, 29.5, 4), 24.2, 19.6, 57.2, 41.5, 3,
         true},
        {"under a rotation", {Translate{pt(60), pt(45)}, Rotate{0.37f}}, shape(6, 6, 30, 20, 5), -21, -16, 42, 32, 3,
         true},
        {"under a scale and a clip", {ClipRect{pt(10), pt(10), pt(60), pt(50)}, Scale{1.7f, 0.8f}},
         shape(6, 6, 30, 20, 5), 10.3, 31.7, 42, 32, 2, true},
    };
    for (const Case& c : cases) {
        auto page = [&](PaintFilterSpec filter) {
            std::vector<CanvasCommand> commands = {DefineForm{"shadow", pt(c.w), pt(c.h), c.content}};
            commands.insert(commands.end(), c.before.begin(), c.before.end());
            commands.push_back(DrawFilteredForm{pt(c.x), pt(c.y), pt(c.w), pt(c.h), "shadow", std::move(filter), true});
            return paint(commands, 120, 90, nullptr, 150.0f / 72.0f);
        };
        PaintFilterSpec bounded;
        bounded.blur_radius = pt(c.blur);
        PaintFilterSpec page_size;
        page_size.operations = {{FilterOperation::Blur{pt(c.blur)}}};
        const Pixmap got = page(bounded);
        EXPECT_EQ(got.bytes, page(page_size).bytes) << c.name;
        const bool painted = std::any_of(got.bytes.begin(), got.bytes.end(), [](std::uint8_t b) { return b != 255; });
        EXPECT_EQ(painted, c.paints) << c.name;
    }
}

TEST(Interpreter, EveryPaintedPixelLiesInTheBoxThePainterReports) {
    // The writer searches a group's raster only within that box: a pixel outside it would be lost.
    PaintFilterSpec invert;
    invert.invert = 1;
    PaintFilterSpec blur;
    blur.blur_radius = pt(3);
    PaintFilterSpec shadowed;
    FilterDropShadowSpec shadow;
    shadow.offset_x = pt(25);
    shadow.offset_y = pt(-20);
    shadow.color = {0, 0, 1};
    shadow.color_is_current_color = false;
    shadowed.drop_shadows = {shadow};
    const std::vector<CanvasCommand> dot = {SetFillColor{{1, 0, 0}}, rect(30, 40, 6, 4.3)};
    auto drawn = [&dot](std::vector<CanvasCommand> draw) {
        std::vector<CanvasCommand> out = {DefineForm{"f", pt(100), pt(75), dot},
                                          DefineIsolatedForm{"g", pt(100), pt(75), dot}};
        out.insert(out.end(), draw.begin(), draw.end());
        return out;
    };
    struct Case {
        const char* name;
        std::vector<CanvasCommand> commands;
    };
    const std::vector<Case> cases = {
        {"a rectangle", dot},
        {"a stroked diagonal", {SetLineWidth{pt(3)}, MoveTo{pt(5), pt(70)}, LineTo{pt(90), pt(3)}, Stroke{}}},
        {"a form at an offset", drawn({DrawForm{pt(20), pt(10), pt(100), pt(75), "f"}})},
        {"an isolated form at half opacity",
         drawn({SetOpacity{0.5f, 0.5f}, DrawForm{pt(5), pt(5), pt(100), pt(75), "g"}})},
        {"a form under a clip",
         drawn({ClipRect{pt(0), pt(0), pt(33), pt(75)}, DrawForm{pt(0), pt(0), pt(100), pt(75), "f"}})},
        {"an inverted form", drawn({DrawFilteredForm{pt(0), pt(0), pt(100), pt(75), "f", invert, false}})},
        {"a blurred form", drawn({DrawFilteredForm{pt(0), pt(0), pt(100), pt(75), "f", blur, false}})},
        {"a blurred shadow's form", drawn({DrawFilteredForm{pt(0), pt(0), pt(100), pt(75), "f", blur, true}})},
        {"a form and its shadow far off",
         drawn({DrawFilteredForm{pt(0), pt(0), pt(100), pt(75), "f", shadowed, false}})},
    };
    for (const Case& c : cases) {
        Pixmap p = Pixmap::transparent(200, 150);
        RasterResources resources(nullptr, nullptr, true);
        const std::optional<PixelBounds> reported =
            paint_display_list(c.commands, p, RasterTransform{2, 0, 0, -2, 0, 150}, 75, 100, resources);
        const std::optional<PixelBounds> painted = painted_bounds(p);
        ASSERT_TRUE(painted && reported) << c.name;
        EXPECT_EQ(intersect_bounds(*painted, *reported), *painted) << c.name;
    }
}

TEST(Interpreter, StrokesFollowTheState) {
    // A 4 pt wide horizontal line dashed [5] at y = 20: 5 on, 5 off.
    const Pixmap p = paint({SetStrokeColor{{1, 0, 0}}, SetLineWidth{pt(4)}, SetDash{{pt(5)}, pt(0)},
                            MoveTo{pt(0), pt(20)}, LineTo{pt(40), pt(20)}, Stroke{}});
    EXPECT_EQ(px(p, 2, 20), kRed);
    EXPECT_EQ(px(p, 7, 20), kWhite);
    EXPECT_EQ(px(p, 12, 20), kRed);
    EXPECT_EQ(px(p, 2, 23), kWhite);
    // An unknown cap byte draws butt caps: nothing beyond the end point.
    const Pixmap capped = paint({SetLineWidth{pt(4)}, SetLineCap{3}, MoveTo{pt(10), pt(20)}, LineTo{pt(30), pt(20)},
                                 Stroke{}});
    EXPECT_EQ(px(capped, 9, 20), kWhite);
    EXPECT_EQ(px(capped, 10, 20), kBlack);
}

TEST(Interpreter, ShadingFillPaintsTheGradientOverTheClip) {
    Shading shading;
    shading.value = Shading::Axial{0, 0, 40, 0, {{0, {1, 0, 0}, 1}, {1, {0, 0, 1}, 1}}};
    const Pixmap p = paint({ClipRect{pt(0), pt(0), pt(40), pt(10)}, ShadingFill{shading}});
    EXPECT_GT(px(p, 1, 5)[0], 240);
    EXPECT_LT(px(p, 38, 5)[0], 15);
    EXPECT_GT(px(p, 38, 5)[2], 240);
    EXPECT_EQ(px(p, 20, 20), kWhite);
}

TEST(PageImages, PixelConversion) {
    struct Case {
        std::int64_t milli;
        std::uint32_t dpi;
        std::optional<std::uint32_t> pixels;
        const char* message;
    };
    const Case cases[] = {
        {612000, 150, 1275, ""},
        {100, 360, 1, ""},
        {99, 360, std::nullopt, "invalid non-positive pixel dimension 0 for pt_milli=99 dpi=360"},
        {-1, 72, std::nullopt, "invalid non-positive pixel dimension 0 for pt_milli=-1 dpi=72"},
        {4294967296000, 72, std::nullopt, "pixel dimension out of range: 4294967296 for pt_milli=4294967296000 dpi=72"},
        {9223372036854775807, 4294967295, std::nullopt,
         "pixel conversion overflow: pt_milli=9223372036854775807 dpi=4294967295"},
        {1000, 0, std::nullopt, "dpi must be > 0"},
    };
    for (const Case& c : cases) {
        const auto result = pt_milli_to_pixels(c.milli, c.dpi);
        if (c.pixels) {
            ASSERT_TRUE(result.is_ok()) << c.milli;
            EXPECT_EQ(result.value(), *c.pixels);
        } else {
            ASSERT_TRUE(result.is_err()) << c.milli;
            EXPECT_EQ(result.error().message, c.message);
            EXPECT_EQ(result.error().kind, RasterError::Kind::InvalidConfiguration);
        }
    }
}

TEST(PageImages, EmptyDocumentsAndBackgrounds) {
    const Document none{Size{pt(100), pt(100)}, {}};
    const auto empty = render_commands_to_png(none, {}, nullptr, nullptr);
    ASSERT_TRUE(empty.is_ok());
    EXPECT_TRUE(empty.value().empty());

    const Document one = document_from_page_commands(Size{pt(10), pt(5)}, {{}});
    for (const bool transparent : {false, true}) {
        const auto pngs = render_commands_to_png(one, {72, transparent, true}, nullptr, nullptr);
        ASSERT_TRUE(pngs.is_ok());
        ASSERT_EQ(pngs.value().size(), 1u);
        const auto decoded = codec::decode_png(pngs.value()[0]);
        ASSERT_TRUE(decoded.is_ok());
        const codec::RgbaImage& image = decoded.value().image;
        EXPECT_EQ(image.width, 10u);
        EXPECT_EQ(image.height, 5u);
        const std::uint8_t expected = transparent ? 0 : 255;
        EXPECT_TRUE(std::all_of(image.pixels.begin(), image.pixels.end(), [&](std::uint8_t b) { return b == expected; }));
    }
}

// Translucent paint on a transparent page comes out as straight colour, both inside a group of
// pixels tested at once and in the row's last pixels past the groups; the rest stays clear.
TEST(PageImages, TranslucentPixelsOfATransparentPageAreUnpremultiplied) {
    const Document doc = document_from_page_commands(
        Size{pt(37), pt(3)}, {{SetFillColor{{1, 0.5, 0}}, SetOpacity{0.5f, 0.5f}, rect(18, 0, 3, 3), rect(35, 0, 1, 3)}});
    const auto pngs = render_commands_to_png(doc, {72, true, true}, nullptr, nullptr);
    ASSERT_TRUE(pngs.is_ok());
    const auto decoded = codec::decode_png(pngs.value()[0]);
    ASSERT_TRUE(decoded.is_ok());
    const codec::RgbaImage& image = decoded.value().image;
    for (std::uint32_t y = 0; y < 3; ++y) {
        for (std::uint32_t x = 0; x < 37; ++x) {
            const std::uint8_t* p = &image.pixels[(std::size_t{y} * 37 + x) * 4];
            if ((x >= 18 && x < 21) || x == 35) {
                EXPECT_NEAR(p[3], 128, 1) << x << "," << y;
                EXPECT_EQ(p[0], 255) << x << "," << y;
                EXPECT_NEAR(p[1], 128, 1) << x << "," << y;
                EXPECT_EQ(p[2], 0) << x << "," << y;
            } else {
                EXPECT_EQ(std::max({p[0], p[1], p[2], p[3]}), 0) << x << "," << y;
            }
        }
    }
}

TEST(PageImages, PagesDrawTheFormsOfEarlierPagesOnly) {
    const CanvasCommand define_a = DefineForm{"a", pt(10), pt(10), {rect(0, 0, 10, 10)}};
    const CanvasCommand define_b = DefineForm{"b", pt(10), pt(10), {rect(0, 0, 10, 10)}};
    const CanvasCommand draw_a = DrawForm{pt(0), pt(0), pt(10), pt(10), "a"};
    const CanvasCommand draw_b = DrawForm{pt(10), pt(0), pt(10), pt(10), "b"};
    // Page 1 defines a and draws b (defined only later); page 2 draws a and defines b.
    const Document doc = document_from_page_commands(Size{pt(20), pt(10)}, {{define_a, draw_b}, {draw_a, define_b}});
    const auto pngs = render_commands_to_png(doc, {72, false, true}, nullptr, nullptr);
    ASSERT_TRUE(pngs.is_ok());
    ASSERT_EQ(pngs.value().size(), 2u);
    auto red_at = [](const std::vector<std::uint8_t>& png, std::uint32_t x) {
        return codec::decode_png(png).value().image.pixels[(5 * 20 + x) * 4];
    };
    EXPECT_EQ(red_at(pngs.value()[0], 15), 255);  // b is not defined yet on page 1
    EXPECT_EQ(red_at(pngs.value()[1], 5), 0);     // a comes from page 1
}

// A page's blends mix with what was drawn on it, not with the paper: over an area still empty a
// Screen draws its own colour, wherever the blend is set, and the paper shows around it.
TEST(PageImages, BlendsOverAnEmptyAreaDrawTheirOwnColour) {
    const std::vector<CanvasCommand> screened_blue{SetBlendMode{BlendMode::Screen}, SetFillColor{{0, 0, 1}},
                                                   rect(0, 0, 10, 10)};
    const CanvasCommand define = DefineForm{"screen", pt(10), pt(10), screened_blue};
    const CanvasCommand draw = DrawForm{pt(0), pt(0), pt(10), pt(10), "screen"};
    std::vector<CanvasCommand> over_orange{SetFillColor{{1, 0.5f, 0}}, rect(0, 0, 5, 10)};
    over_orange.insert(over_orange.end(), screened_blue.begin(), screened_blue.end());
    // The blend on the page itself, in a form the page defines, in a form of an earlier page.
    const Document doc = document_from_page_commands(Size{pt(20), pt(10)}, {over_orange, {define, draw}, {draw}});
    for (const bool transparent : {false, true}) {
        SCOPED_TRACE(transparent);
        const auto pngs = render_commands_to_png(doc, {72, transparent, true}, nullptr, nullptr);
        ASSERT_TRUE(pngs.is_ok());
        for (std::size_t k = 0; k < doc.pages.size(); ++k) {
            SCOPED_TRACE(k);
            const codec::RgbaImage image = codec::decode_png(pngs.value()[k]).value().image;
            const auto at = [&](std::uint32_t x) {
                const std::uint8_t* p = &image.pixels[(5 * 20 + x) * 4];
                return std::array<std::uint8_t, 4>{p[0], p[1], p[2], p[3]};
            };
            EXPECT_EQ(at(7), (std::array<std::uint8_t, 4>{0, 0, 255, 255}));
            EXPECT_EQ(at(15), (transparent ? std::array<std::uint8_t, 4>{} : kWhite));
            if (k == 0) EXPECT_EQ(at(2), (std::array<std::uint8_t, 4>{255, 128, 255, 255}));
        }
    }
}

// Pages of several PNG chunks each come out whole and in page order whatever the number of
// workers that share out their painting and their chunks.
TEST(PageImages, PagesComeOutTheSameAtEveryWorkerCount) {
    std::vector<std::vector<CanvasCommand>> pages;
    for (int k = 0; k < 11; ++k) {
        const float shade = static_cast<float>(k) / 10.0f;
        pages.push_back({SetFillColor{{shade, 0.2f, 1 - shade}}, rect(k * 15, k * 12, 40, 30), rect(150, 5, 3, 170)});
    }
    // 200 x 180 pixels at 72 DPI: 144,180 filtered bytes, two chunks.
    const Document doc = document_from_page_commands(Size{pt(200), pt(180)}, pages);
    std::optional<std::vector<std::vector<std::uint8_t>>> first;
    for (const std::uint32_t workers : {1u, 2u, 3u, 8u}) {
        SCOPED_TRACE(workers);
        const WorkerCountOverride count(workers);
        auto pngs = render_commands_to_png(doc, {72, false, true}, nullptr, nullptr);
        ASSERT_TRUE(pngs.is_ok());
        ASSERT_EQ(pngs.value().size(), pages.size());
        if (!first) first = pngs.value();
        EXPECT_EQ(pngs.value(), *first);
        for (std::size_t k = 0; k < pages.size(); ++k) {
            const auto decoded = codec::decode_png(pngs.value()[k]);
            ASSERT_TRUE(decoded.is_ok());
            // Inside page k's box, its own colour.
            const std::uint8_t* inside = &decoded.value().image.pixels[((k * 12 + 15) * 200 + k * 15 + 20) * 4];
            EXPECT_EQ(inside[0], unit_to_byte(static_cast<float>(k) / 10.0f)) << "page " << k;
            EXPECT_EQ(decoded.value().image.pixels[(170 * 200 + 151) * 4 + 1], 51) << "page " << k;
        }
    }
}

}  // namespace
}  // namespace qm::raster
