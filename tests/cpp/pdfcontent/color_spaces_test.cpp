#include "pdfcontent/color_spaces.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "pdf_objects_fixture.h"

namespace qm::pdfcontent {
namespace {

using test::bytes_of;
using test::document_of;
using test::stream_of;
using test::value_of;

PdfColorSpace parse_space_ok(const pdfread::PdfDocument& doc, std::string_view text) {
    auto space = parse_pdf_color_space(doc, value_of(text));
    EXPECT_TRUE(space.is_ok()) << text << ": " << (space.is_err() ? space.error() : "");
    return space.is_ok() ? std::move(space).value() : PdfColorSpace{DeviceColorKind::Gray};
}

void expect_space_color(std::optional<canvas::Color> got, canvas::Color want, const std::string& label,
                  float tolerance = 1e-6f) {
    ASSERT_TRUE(got.has_value()) << label;
    EXPECT_NEAR(got->r, want.r, tolerance) << label;
    EXPECT_NEAR(got->g, want.g, tolerance) << label;
    EXPECT_NEAR(got->b, want.b, tolerance) << label;
}

TEST(PdfColorSpaces, DeviceOperandsToRgb) {
    const pdfread::PdfDocument doc = document_of({});
    struct Case {
        const char* space;
        std::vector<float> operands;
        std::optional<canvas::Color> want;
    };
    const Case cases[] = {
        {"/DeviceGray", {0.5f}, canvas::Color{0.5f, 0.5f, 0.5f}},
        {"/DeviceGray", {1.5f}, canvas::Color{1, 1, 1}},
        {"/DeviceRGB", {1, 0, 0.25f}, canvas::Color{1, 0, 0.25f}},
        {"/DeviceRGB", {1, 0}, std::nullopt},
        {"/DeviceCMYK", {0, 0, 0, 1}, canvas::Color{0, 0, 0}},
        {"/DeviceCMYK", {1, 0, 0, 0}, canvas::Color{0, 1, 1}},
        {"/DeviceCMYK", {0.5f, 0, 0, 0.5f}, canvas::Color{0.25f, 0.5f, 0.5f}},
        {"[/DeviceCMYK]", {0, 0, 0}, std::nullopt},
        {"[/CalRGB << /WhitePoint [0.9505 1 1.089] >>]", {0, 1, 0}, canvas::Color{0, 1, 0}},
        {"[/CalGray << /WhitePoint [0.9505 1 1.089] >>]", {0.25f}, canvas::Color{0.25f, 0.25f, 0.25f}},
    };
    for (const Case& c : cases) {
        const auto got = color_operands_to_rgb(parse_space_ok(doc, c.space), c.operands);
        if (!c.want) {
            EXPECT_FALSE(got.has_value()) << c.space;
        } else {
            expect_space_color(got, *c.want, c.space);
        }
    }
}

TEST(PdfColorSpaces, ComponentBytesToRgb) {
    struct Case {
        std::vector<std::uint8_t> bytes;
        DeviceColorKind kind;
        std::optional<Rgb8> want;
    };
    const Case cases[] = {
        {{7}, DeviceColorKind::Gray, Rgb8{7, 7, 7}},
        {{}, DeviceColorKind::Gray, std::nullopt},
        {{1, 2, 3}, DeviceColorKind::Rgb, Rgb8{1, 2, 3}},
        {{1, 2}, DeviceColorKind::Rgb, std::nullopt},
        {{0, 0, 0, 0}, DeviceColorKind::Cmyk, Rgb8{255, 255, 255}},
        {{255, 0, 0, 0}, DeviceColorKind::Cmyk, Rgb8{0, 255, 255}},
        // The single-precision product 126.99999 truncates.
        {{128, 0, 0, 0}, DeviceColorKind::Cmyk, Rgb8{126, 255, 255}},
        {{64, 64, 64, 64}, DeviceColorKind::Cmyk, Rgb8{143, 143, 143}},
        {{0, 0, 0}, DeviceColorKind::Cmyk, std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(pdf_color_to_rgb(c.bytes, c.kind), c.want);
}

TEST(PdfColorSpaces, IndexedPaletteEntriesByIndex) {
    const pdfread::PdfDocument doc = document_of({});
    const PdfColorSpace space = parse_space_ok(doc, "[/Indexed /DeviceRGB 3 <000000 FF0000 00FF00 0000FF>]");
    // Operands are palette indices: 1 is entry 1; out-of-range indices take the nearest entry.
    struct Case {
        float operand;
        canvas::Color want;
    };
    const Case cases[] = {{0, {0, 0, 0}}, {1, {1, 0, 0}}, {1.4f, {1, 0, 0}}, {2, {0, 1, 0}},
                          {2.5f, {0, 0, 1}}, {7, {0, 0, 1}}, {-1, {0, 0, 0}}};
    for (const Case& c : cases)
        expect_space_color(color_operands_to_rgb(space, std::vector<float>{c.operand}), c.want,
                     "operand " + std::to_string(c.operand));
    EXPECT_EQ(component_count(space), 1u);
    EXPECT_EQ(initial_color_operands(space), std::vector<float>{0});
}

TEST(PdfColorSpaces, IndexedLookupFromStreamAndOverOtherBases) {
    const pdfread::PdfDocument doc = document_of({
        {5, test::flate_stream_of("<< >>", {0, 0, 0, 0, 255, 255, 255, 255})},
        {6, stream_of("<< /N 4 >>", bytes_of("profile"))},
    });
    // A CMYK palette in a Flate stream, over an ICC-based base of four components.
    const PdfColorSpace space = parse_space_ok(doc, "[/Indexed [/ICCBased 6 0 R] 1 5 0 R]");
    expect_space_color(color_operands_to_rgb(space, std::vector<float>{0}), {1, 1, 1}, "entry 0");
    expect_space_color(color_operands_to_rgb(space, std::vector<float>{1}), {0, 0, 0}, "entry 1");
    // A lookup shorter than hival + 1 entries keeps what it has; the rest is black.
    const PdfColorSpace short_lookup = parse_space_ok(doc, "[/Indexed /DeviceGray 3 <80FF>]");
    expect_space_color(color_operands_to_rgb(short_lookup, std::vector<float>{1}), {1, 1, 1}, "present");
    expect_space_color(color_operands_to_rgb(short_lookup, std::vector<float>{3}), {0, 0, 0}, "missing");
}

TEST(PdfColorSpaces, UnusableSpacesAreErrors) {
    const pdfread::PdfDocument doc = document_of({
        {1, value_of("[/Indexed 1 0 R 0 <00>]")},
        {2, value_of("[/ICCBased 3 0 R]")},
        {3, stream_of("<< /Alternate 2 0 R >>", bytes_of("x"))},
        {4, stream_of("<< /N 2 >>", bytes_of("x"))},
    });
    const char* cases[] = {
        "/G",                                         // abbreviations belong to inline images
        "/Resource1",                                 // resource names resolve through the page
        "[/Indexed /DeviceRGB 1]",                    // three elements
        "[/Indexed [/Indexed /DeviceRGB 0 <000000>] 0 <00>]",
        "[/Indexed /DeviceRGB 300 <000000>]",         // hival above 255
        "[/Indexed /DeviceRGB 0 <>]",                 // no whole entry
        "1 0 R",                                      // an Indexed space that is its own base
        "2 0 R",                                      // an ICC alternate that leads back to itself
        "4 0 R",                                      // not even a colour-space array
        "[/ICCBased 4 0 R]",                          // N 2 without an Alternate
        "[/Lab << >>]",                               // no WhitePoint
        "[/DeviceN [] /DeviceGray << /FunctionType 2 /Domain [0 1] /N 1 >>]",
        "[/Separation /Spot /DeviceGray << /FunctionType 7 /Domain [0 1] >>]",
        "[/Separation /Spot /Pattern << /FunctionType 2 /Domain [0 1] /N 1 >>]",
        "[/Separation /Spot /DeviceCMYK << /FunctionType 2 /Domain [0 1] /N 1 >>]",  // one output for four
        "[]",
        "42",
    };
    for (const char* text : cases) EXPECT_TRUE(parse_pdf_color_space(doc, value_of(text)).is_err()) << text;
}

TEST(PdfColorSpaces, IccBasedByComponentCount) {
    const pdfread::PdfDocument doc = document_of({
        {1, stream_of("<< /N 1 >>", bytes_of("p"))},
        {2, stream_of("<< /N 3 /Alternate /DeviceCMYK >>", bytes_of("p"))},
        {3, stream_of("<< /N 2 /Alternate /DeviceGray >>", bytes_of("p"))},
    });
    EXPECT_EQ(component_count(parse_space_ok(doc, "[/ICCBased 1 0 R]")), 1u);
    // N wins over the Alternate when N names a device family.
    EXPECT_EQ(component_count(parse_space_ok(doc, "[/ICCBased 2 0 R]")), 3u);
    EXPECT_EQ(component_count(parse_space_ok(doc, "[/ICCBased 3 0 R]")), 1u);
}

TEST(PdfColorSpaces, SeparationAndDeviceNThroughTheirTintTransforms) {
    pdfread::PdfStream cmy_program =
        stream_of("<< /FunctionType 4 /Domain [0 1 0 1] /Range [0 1 0 1 0 1 0 1] >>", bytes_of("{ 0 0 }"));
    const pdfread::PdfDocument doc = document_of({{9, pdfread::PdfObject(std::move(cmy_program))}});
    const PdfColorSpace gray_tint =
        parse_space_ok(doc, "[/Separation /Spot /DeviceGray << /FunctionType 2 /Domain [0 1] /C0 [1] /C1 [0] /N 1 >>]");
    expect_space_color(color_operands_to_rgb(gray_tint, std::vector<float>{0.25f}), {0.75f, 0.75f, 0.75f}, "tint 0.25");
    EXPECT_EQ(initial_color_operands(gray_tint), std::vector<float>{1});
    const PdfColorSpace black_tint = parse_space_ok(
        doc, "[/Separation /Black /DeviceCMYK << /FunctionType 2 /Domain [0 1] /C0 [0 0 0 0] /C1 [0 0 0 1] /N 1 >>]");
    expect_space_color(color_operands_to_rgb(black_tint, std::vector<float>{1}), {0, 0, 0}, "full tint");
    expect_space_color(color_operands_to_rgb(black_tint, std::vector<float>{0}), {1, 1, 1}, "no tint");
    // Two colorants into CMYK by a calculator program that appends Y = K = 0.
    const PdfColorSpace device_n = parse_space_ok(doc, "[/DeviceN [/Cyan /Magenta] /DeviceCMYK 9 0 R]");
    EXPECT_EQ(component_count(device_n), 2u);
    expect_space_color(color_operands_to_rgb(device_n, std::vector<float>{1, 0}), {0, 1, 1}, "cyan");
    expect_space_color(color_operands_to_rgb(device_n, std::vector<float>{0, 1}), {1, 0, 1}, "magenta");
    EXPECT_FALSE(color_operands_to_rgb(device_n, std::vector<float>{1}).has_value());
    // The colorant None paints nothing.
    const PdfColorSpace none =
        parse_space_ok(doc, "[/Separation /None /DeviceGray << /FunctionType 2 /Domain [0 1] /N 1 >>]");
    EXPECT_FALSE(color_operands_to_rgb(none, std::vector<float>{1}).has_value());
}

TEST(PdfColorSpaces, LabToSrgb) {
    const pdfread::PdfDocument doc = document_of({});
    const PdfColorSpace lab = parse_space_ok(doc, "[/Lab << /WhitePoint [0.9642 1 0.8249] /Range [-128 127 -128 127] >>]");
    struct Case {
        std::vector<float> lab;
        canvas::Color want;
    };
    const Case cases[] = {
        {{100, 0, 0}, {1, 1, 1}},
        {{0, 0, 0}, {0, 0, 0}},
        {{53.2408f, 80.0925f, 67.2032f}, {1, 0, 0}},
        {{87.7347f, -86.1827f, 83.1793f}, {0, 1, 0}},
        {{50, 0, 0}, {0.4663f, 0.4663f, 0.4663f}},
    };
    for (const Case& c : cases)
        expect_space_color(color_operands_to_rgb(lab, c.lab), c.want, "L " + std::to_string(c.lab[0]), 0.01f);
    // a* is clamped to the Range first.
    EXPECT_EQ(color_operands_to_rgb(lab, std::vector<float>{70, 500, 0}),
              color_operands_to_rgb(lab, std::vector<float>{70, 127, 0}));
    EXPECT_EQ(initial_color_operands(lab), (std::vector<float>{0, 0, 0}));
}

TEST(PdfColorSpaces, PatternSpacesHaveNoColourOfTheirOwn) {
    const pdfread::PdfDocument doc = document_of({});
    const PdfColorSpace coloured = parse_space_ok(doc, "/Pattern");
    EXPECT_EQ(component_count(coloured), 0u);
    EXPECT_TRUE(initial_color_operands(coloured).empty());
    EXPECT_FALSE(color_operands_to_rgb(coloured, std::vector<float>{0, 0, 0}).has_value());
    const PdfColorSpace uncoloured = parse_space_ok(doc, "[/Pattern /DeviceRGB]");
    EXPECT_EQ(component_count(uncoloured), 3u);
    const auto* pattern = std::get_if<PatternColorSpace>(&uncoloured.kind);
    ASSERT_NE(pattern, nullptr);
    ASSERT_NE(pattern->base, nullptr);
    expect_space_color(color_operands_to_rgb(*pattern->base, std::vector<float>{0, 0, 1}), {0, 0, 1}, "base");
}

TEST(PdfColorSpaces, InitialColours) {
    const pdfread::PdfDocument doc = document_of({});
    EXPECT_EQ(initial_color_operands(parse_space_ok(doc, "/DeviceGray")), std::vector<float>{0});
    EXPECT_EQ(initial_color_operands(parse_space_ok(doc, "/DeviceRGB")), (std::vector<float>{0, 0, 0}));
    EXPECT_EQ(initial_color_operands(parse_space_ok(doc, "/DeviceCMYK")), (std::vector<float>{0, 0, 0, 1}));
}

}  // namespace
}  // namespace qm::pdfcontent
