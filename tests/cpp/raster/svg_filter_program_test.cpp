// SVG filter programs on premultiplied pixels: the filter region, the ten primitives, named
// results and linear-light filtering.

#include <gtest/gtest.h>

#include "raster/svg_filter_program.h"
#include "raster_test_util.h"

namespace qm::raster {
namespace {

using namespace canvas;
using P = SvgFilterPrimitive;
using Px = std::array<std::uint8_t, 4>;

Pixmap filled_pixmap(std::uint32_t w, std::uint32_t h, Px colour) {
    Pixmap p = Pixmap::transparent(w, h);
    for (std::size_t i = 0; i < p.bytes.size(); i += 4) std::copy(colour.begin(), colour.end(), p.bytes.begin() + static_cast<std::ptrdiff_t>(i));
    return p;
}

Px pixel_of(const Pixmap& p, std::uint32_t x, std::uint32_t y) {
    const std::uint8_t* b = &p.bytes[(std::size_t{y} * p.width + x) * 4];
    return {b[0], b[1], b[2], b[3]};
}

void set_pixel(Pixmap& p, std::uint32_t x, std::uint32_t y, Px colour) {
    std::copy(colour.begin(), colour.end(), p.bytes.begin() + static_cast<std::ptrdiff_t>((std::size_t{y} * p.width + x) * 4));
}

SvgFilterProgram program_of(std::vector<SvgFilterPrimitive> primitives, bool linear = false,
                            SvgFilterRegion region = {0, 0, 1, 1}) {
    SvgFilterProgram program;
    for (SvgFilterPrimitive& primitive : primitives) program.nodes.push_back({std::move(primitive), std::nullopt});
    program.region = region;
    program.linear_rgb = linear;
    return program;
}

SvgFilterOutput run_program(const Pixmap& source, const SvgFilterProgram& program) {
    std::optional<SvgFilterOutput> out = apply_svg_filter_program(source, program, RasterTransform{});
    EXPECT_TRUE(out);
    return out ? std::move(*out) : SvgFilterOutput{};
}

const SvgFilterInput kSource{SvgFilterInput::SourceGraphic{}};

TEST(SvgFilterProgram, TheRegionIsAFractionOfTheVisiblePixelsBox) {
    Pixmap strip = Pixmap::transparent(130, 3);
    for (std::uint32_t x = 10; x < 110; ++x) set_pixel(strip, x, 1, {0, 0, 0, 255});
    struct Case {
        SvgFilterRegion region;
        std::array<std::uint32_t, 4> expected;
    };
    for (const Case& c : {Case{{0, 0, 1, 1}, {10, 1, 110, 2}}, Case{{-0.1f, -0.1f, 1.2f, 1.2f}, {0, 0, 120, 3}}}) {
        const SvgFilterOutput out = run_program(strip, program_of({}, false, c.region));
        EXPECT_EQ(out.region, c.expected);
    }
    // A flood fills the region only; nothing visible gives an empty region and no pixels.
    const SvgFilterOutput flood = run_program(strip, program_of({P{P::Flood{{0, 0, 1}, 1}}}));
    EXPECT_EQ(pixel_of(flood.pixels, 50, 1), (Px{0, 0, 255, 255}));
    EXPECT_EQ(pixel_of(flood.pixels, 50, 0), (Px{0, 0, 0, 0}));
    const SvgFilterOutput empty = run_program(Pixmap::transparent(4, 4), program_of({P{P::Flood{{0, 0, 1}, 1}}}));
    EXPECT_EQ(empty.region, (std::array<std::uint32_t, 4>{0, 0, 0, 0}));
    EXPECT_EQ(empty.pixels.bytes, ZeroedBytes(64, 0));
}

TEST(SvgFilterProgram, PixelPrimitives) {
    struct Case {
        const char* name;
        std::vector<SvgFilterPrimitive> program;
        Px source, expected;
    };
    std::array<float, 20> alpha_offset{};
    alpha_offset[0] = alpha_offset[6] = alpha_offset[12] = 1;
    alpha_offset[19] = 1;
    std::array<SvgTransferFunction, 4> constant_red;
    constant_red[0].value = SvgTransferFunction::Table{{0.4f}};
    std::array<SvgTransferFunction, 4> threshold;
    threshold[1].value = SvgTransferFunction::Discrete{{0, 1}};
    threshold[2].value = SvgTransferFunction::Discrete{{0, 1}};
    const std::vector<Case> cases = {
        {"merge of the source twice", {P{P::Merge{{kSource, kSource}}}}, {64, 0, 0, 128}, {96, 0, 0, 192}},
        {"merge of nothing", {P{P::Merge{{}}}}, {64, 0, 0, 128}, {0, 0, 0, 0}},
        {"alpha offset on a transparent pixel", {P{P::ColorMatrix{kSource, alpha_offset}}}, {0, 0, 0, 0}, {0, 0, 0, 0}},
        {"alpha offset on an opaque pixel", {P{P::ColorMatrix{kSource, alpha_offset}}}, {10, 20, 30, 255}, {10, 20, 30, 255}},
        {"one-value table", {P{P::ComponentTransfer{kSource, constant_red}}}, {255, 0, 0, 255}, {102, 0, 0, 255}},
        {"discrete threshold", {P{P::ComponentTransfer{kSource, threshold}}}, {0, 100, 200, 255}, {0, 0, 255, 255}},
        {"in: the source's alpha masks the flood",
         {P{P::Flood{{0, 1, 0}, 1}}, P{P::CompositeIn{SvgFilterInput{SvgFilterInput::Previous{}}, kSource}}},
         {0, 0, 0, 128},
         {0, 128, 0, 128}},
        {"an unknown name reads as transparent black", {P{P::Merge{{SvgFilterInput{SvgFilterInput::Named{"none"}}}}}},
         {1, 2, 3, 255}, {0, 0, 0, 0}},
        {"overlay over black", {P{P::Blend{kSource, SvgFilterInput{SvgFilterInput::SourceAlpha{}}, BlendMode::Overlay}}},
         {200, 0, 0, 255}, {0, 0, 0, 255}},
        {"difference over white", {P{P::Flood{{1, 1, 1}, 1}}, P{P::Blend{kSource, SvgFilterInput{SvgFilterInput::Previous{}}, BlendMode::Difference}}},
         {200, 100, 0, 255}, {55, 155, 255, 255}},
        {"hard light over white", {P{P::Flood{{1, 1, 1}, 1}}, P{P::Blend{kSource, SvgFilterInput{SvgFilterInput::Previous{}}, BlendMode::HardLight}}},
         {200, 100, 0, 255}, {255, 200, 0, 255}},
        {"luminosity over white", {P{P::Flood{{1, 1, 1}, 1}}, P{P::Blend{kSource, SvgFilterInput{SvgFilterInput::Previous{}}, BlendMode::Luminosity}}},
         {200, 100, 0, 255}, {119, 119, 119, 255}},
        {"multiply", {P{P::Flood{{0.5f, 0.5f, 0.5f}, 1}}, P{P::Blend{SvgFilterInput{SvgFilterInput::Previous{}}, kSource, BlendMode::Multiply}}},
         {200, 100, 0, 255}, {100, 50, 0, 255}},
        {"a blur under a twentieth of a pixel", {P{P::GaussianBlur{kSource, test::pt(0.04), test::pt(0.04)}}},
         {9, 9, 9, 255}, {9, 9, 9, 255}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const SvgFilterOutput out = run_program(filled_pixmap(3, 3, c.source), program_of(c.program));
        EXPECT_EQ(pixel_of(out.pixels, 1, 1), c.expected);
    }
}

TEST(SvgFilterProgram, LinearLightIsHeldInEightBitsBetweenConversions) {
    std::array<float, 20> identity{};
    identity[0] = identity[6] = identity[12] = identity[18] = 1;
    const SvgFilterProgram program = program_of({P{P::ColorMatrix{kSource, identity}}}, true);
    Pixmap source = filled_pixmap(2, 1, {10, 20, 30, 255});
    set_pixel(source, 1, 0, {200, 100, 50, 255});
    const SvgFilterOutput out = run_program(source, program);
    EXPECT_EQ(pixel_of(out.pixels, 0, 0), (Px{13, 22, 28, 255}));
    EXPECT_EQ(pixel_of(out.pixels, 1, 0), (Px{200, 99, 50, 255}));
}

TEST(SvgFilterProgram, OffsetsMorphologyAndNamedResults) {
    Pixmap row = Pixmap::transparent(4, 1);
    set_pixel(row, 1, 0, {0, 0, 0, 200});
    const SvgFilterOutput half = run_program(row, program_of({P{P::Offset{kSource, test::pt(0.5), test::pt(0)}}}, false, {-1, -1, 3, 3}));
    EXPECT_EQ(pixel_of(half.pixels, 1, 0)[3], 100);
    EXPECT_EQ(pixel_of(half.pixels, 2, 0)[3], 100);
    const SvgFilterOutput gone = run_program(row, program_of({P{P::Offset{kSource, test::pt(10), test::pt(0)}}}));
    EXPECT_EQ(gone.pixels.bytes, std::vector<std::uint8_t>(16, 0));

    const Pixmap opaque = filled_pixmap(5, 5, {255, 0, 0, 255});
    const SvgFilterOutput eroded = run_program(
        opaque, program_of({P{P::Morphology{kSource, SvgMorphologyOperator::Erode, test::pt(1), test::pt(1)}}}));
    EXPECT_EQ(pixel_of(eroded.pixels, 0, 2)[3], 0);
    EXPECT_EQ(pixel_of(eroded.pixels, 2, 4)[3], 0);
    EXPECT_EQ(pixel_of(eroded.pixels, 1, 1), (Px{255, 0, 0, 255}));
    Pixmap dot = Pixmap::transparent(5, 5);
    set_pixel(dot, 2, 2, {0, 0, 255, 255});
    const SvgFilterOutput dilated = run_program(
        dot, program_of({P{P::Morphology{kSource, SvgMorphologyOperator::Dilate, test::pt(1), test::pt(0)}}}, false,
                        {-2, -2, 5, 5}));
    EXPECT_EQ(pixel_of(dilated.pixels, 1, 2), (Px{0, 0, 255, 255}));
    EXPECT_EQ(pixel_of(dilated.pixels, 2, 1)[3], 0);

    // The later of two results of one name is the one read.
    SvgFilterProgram named = program_of({P{P::Flood{{1, 0, 0}, 1}}, P{P::Flood{{0, 1, 0}, 1}},
                                         P{P::Merge{{SvgFilterInput{SvgFilterInput::Named{"fill"}}}}}});
    named.nodes[0].result = named.nodes[1].result = "fill";
    EXPECT_EQ(pixel_of(run_program(opaque, named).pixels, 2, 2), (Px{0, 255, 0, 255}));
}

TEST(SvgFilterProgram, DropShadowsPaintTheInputOverItsShadow) {
    Pixmap row = Pixmap::transparent(3, 1);
    set_pixel(row, 0, 0, {200, 100, 50, 255});
    set_pixel(row, 1, 0, {64, 32, 16, 128});
    FilterDropShadowSpec blue;
    blue.offset_x = test::pt(1);
    blue.color = {0, 0, 1};
    const SvgFilterOutput out = run_program(row, program_of({P{P::DropShadow{kSource, blue}}}, false, {-1, -1, 3, 3}));
    EXPECT_EQ(pixel_of(out.pixels, 0, 0), (Px{200, 100, 50, 255}));
    EXPECT_EQ(pixel_of(out.pixels, 1, 0), (Px{64, 32, 143, 255}));
    EXPECT_EQ(pixel_of(out.pixels, 2, 0), (Px{0, 0, 128, 128}));
}

}  // namespace
}  // namespace qm::raster
