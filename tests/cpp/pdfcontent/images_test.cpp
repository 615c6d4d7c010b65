#include "pdfcontent/images.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "codec/jpeg.h"
#include "pdf_objects_fixture.h"

namespace qm::pdfcontent {
namespace {

using test::document_of;
using test::flate_stream_of;
using test::stream_of;

using Pixels = std::vector<std::uint8_t>;

Pixels decode_image_ok(const pdfread::PdfDocument& doc, const pdfread::PdfStream& image, const PdfImageContext& context = {}) {
    auto decoded = decode_pdf_image(doc, image, context);
    EXPECT_TRUE(decoded.is_ok()) << (decoded.is_err() ? decoded.error() : "");
    return decoded.is_ok() ? Pixels(decoded->premul.begin(), decoded->premul.end()) : Pixels{};
}

std::string hex_of(const std::vector<std::uint8_t>& bytes) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string text;
    for (const std::uint8_t b : bytes) {
        text += kDigits[b >> 4];
        text += kDigits[b & 15];
    }
    return text + ">";
}

std::vector<std::uint8_t> fixture_bytes(const std::string& name) {
    std::ifstream in(std::string(QM_FIXTURES_DIR) + "/" + name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(PdfImages, SamplesOfEveryDepthThroughTheirColourSpace) {
    const pdfread::PdfDocument doc = document_of({});
    struct Case {
        const char* dict;
        Pixels data;
        Pixels want;  // premultiplied RGBA
    };
    const Case cases[] = {
        {"<< /Width 2 /Height 1 /ColorSpace /DeviceRGB /BitsPerComponent 8 >>", {255, 0, 0, 0, 0, 255},
         {255, 0, 0, 255, 0, 0, 255, 255}},
        // A row starts on a byte boundary: the second row is the second byte.
        {"<< /Width 3 /Height 2 /ColorSpace /DeviceGray /BitsPerComponent 1 >>", {0b10100000, 0b01000000},
         {255, 255, 255, 255, 0, 0, 0, 255, 255, 255, 255, 255, 0, 0, 0, 255, 255, 255, 255, 255, 0, 0, 0, 255}},
        {"<< /Width 2 /Height 1 /ColorSpace /DeviceGray /BitsPerComponent 2 >>", {0b01100000},
         {85, 85, 85, 255, 170, 170, 170, 255}},
        {"<< /Width 2 /Height 1 /ColorSpace /DeviceGray /BitsPerComponent 4 >>", {0x8F},
         {136, 136, 136, 255, 255, 255, 255, 255}},
        {"<< /Width 1 /Height 1 /ColorSpace /DeviceRGB /BitsPerComponent 16 >>", {0x80, 0x00, 0xFF, 0xFF, 0x00, 0x10},
         {128, 255, 0, 255}},
        {"<< /Width 2 /Height 1 /ColorSpace /DeviceCMYK /BitsPerComponent 8 >>", {0, 0, 0, 255, 255, 0, 0, 0},
         {0, 0, 0, 255, 0, 255, 255, 255}},
        // No ColorSpace reads as gray; a Decode of [1 0] inverts.
        {"<< /Width 2 /Height 1 /BitsPerComponent 8 /Decode [1 0] >>", {0, 200}, {255, 255, 255, 255, 55, 55, 55, 255}},
        {"<< /Width 2 /Height 1 /ColorSpace [/Indexed /DeviceRGB 1 <000000FF0000>] /BitsPerComponent 1 >>",
         {0b01000000}, {0, 0, 0, 255, 255, 0, 0, 255}},
        // An index past hival takes the last entry.
        {"<< /Width 1 /Height 1 /ColorSpace [/Indexed /DeviceRGB 1 <000000FF0000>] /BitsPerComponent 8 >>", {9},
         {255, 0, 0, 255}},
        {"<< /Width 2 /Height 1 /BitsPerComponent 8 /ColorSpace [/Separation /Spot /DeviceRGB"
         " << /FunctionType 2 /Domain [0 1] /C0 [1 1 1] /C1 [1 0 0] /N 1 >>] >>",
         {0, 255}, {255, 255, 255, 255, 255, 0, 0, 255}},
        {"<< /Width 1 /Height 1 /BitsPerComponent 8 /Decode [0 100 -128 127 -128 127]"
         " /ColorSpace [/Lab << /WhitePoint [0.9505 1 1.089] >>] >>",
         {255, 128, 128}, {255, 255, 255, 255}},
    };
    for (const Case& c : cases) EXPECT_EQ(decode_image_ok(doc, stream_of(c.dict, c.data)), c.want) << c.dict;
}

TEST(PdfImages, DeviceNSamplesThroughTheTintTransform) {
    const pdfread::PdfDocument doc = document_of({
        {1, stream_of("<< /FunctionType 4 /Domain [0 1 0 1] /Range [0 1 0 1 0 1 0 1] >>", test::bytes_of("{ 0 0 }"))},
    });
    // Cyan and magenta into CMYK; repeated tuples come from the cache, and must not differ.
    const Pixels got = decode_image_ok(
        doc, stream_of("<< /Width 4 /Height 1 /BitsPerComponent 8 /ColorSpace [/DeviceN [/Cyan /Magenta] /DeviceCMYK 1 0 R] >>",
                       {255, 0, 0, 255, 255, 0, 0, 0}));
    EXPECT_EQ(got, (Pixels{0, 255, 255, 255, 255, 0, 255, 255, 0, 255, 255, 255, 255, 255, 255, 255}));
}

TEST(PdfImages, FlateWithPredictorsAndAsciiFilters) {
    const pdfread::PdfDocument doc = document_of({});
    // PNG Up predictor: each row's tag byte, then differences from the row above.
    pdfread::PdfStream png_up = flate_stream_of("<< /Width 2 /Height 2 /ColorSpace /DeviceRGB /BitsPerComponent 8 >>",
                                                {2, 10, 20, 30, 40, 50, 60, 2, 1, 1, 1, 1, 1, 1});
    png_up.dict["DecodeParms"] = test::value_of("<< /Predictor 12 /Colors 3 /Columns 2 >>");
    EXPECT_EQ(decode_image_ok(doc, png_up),
              (Pixels{10, 20, 30, 255, 40, 50, 60, 255, 11, 21, 31, 255, 41, 51, 61, 255}));
    // TIFF predictor 2: each sample after the first of a row is a difference from its left neighbour.
    pdfread::PdfStream tiff =
        flate_stream_of("<< /Width 3 /Height 1 /ColorSpace /DeviceGray /BitsPerComponent 8 >>", {100, 5, 250});
    tiff.dict["DecodeParms"] = test::value_of("<< /Predictor 2 /Colors 1 /Columns 3 >>");
    EXPECT_EQ(decode_image_ok(doc, tiff), (Pixels{100, 100, 100, 255, 105, 105, 105, 255, 99, 99, 99, 255}));
    const pdfread::PdfStream hex = stream_of(
        "<< /Width 1 /Height 1 /ColorSpace /DeviceRGB /BitsPerComponent 8 /Filter /ASCIIHexDecode >>",
        test::bytes_of("FF8000>"));
    EXPECT_EQ(decode_image_ok(doc, hex), (Pixels{255, 128, 0, 255}));
}

TEST(PdfImages, JpegAfterOtherFilters) {
    const pdfread::PdfDocument doc = document_of({});
    const std::vector<std::uint8_t> jpeg = fixture_bytes("codec/jpeg/gray.jpg");
    ASSERT_FALSE(jpeg.empty());
    auto plain = decode_pdf_image(
        doc, stream_of("<< /Width 1 /Height 1 /ColorSpace /DeviceGray /BitsPerComponent 8 /Filter /DCTDecode >>", jpeg),
        {});
    ASSERT_TRUE(plain.is_ok()) << plain.error();
    // The same JPEG behind ASCIIHex decodes to the same pixels, at the JPEG's own size.
    const std::string hex = hex_of(jpeg);
    auto wrapped = decode_pdf_image(doc,
                                    stream_of("<< /Width 1 /Height 1 /ColorSpace /DeviceGray /BitsPerComponent 8"
                                              " /Filter [/AHx /DCTDecode] >>",
                                              test::bytes_of(hex)),
                                    {});
    ASSERT_TRUE(wrapped.is_ok()) << wrapped.error();
    EXPECT_EQ(wrapped->width, plain->width);
    EXPECT_EQ(wrapped->height, plain->height);
    EXPECT_EQ(wrapped->premul, plain->premul);
    EXPECT_GT(plain->width, 1u);
    // A DCTDecode before another filter is not a JPEG this reader can find.
    EXPECT_TRUE(decode_pdf_image(doc,
                                 stream_of("<< /Width 1 /Height 1 /Filter [/DCTDecode /ASCIIHexDecode] >>",
                                           test::bytes_of(hex)),
                                 {})
                    .is_err());
}

TEST(PdfImages, FourComponentJpegsAreCmykSamplesUnderTheirDecode) {
    // A JPEG's CMYK samples read as the same samples stored plainly would, Adobe marker or not:
    // the Decode array alone says whether they are inverted.
    const pdfread::PdfDocument doc = document_of({});
    for (const char* name : {"codec/jpeg/cmyk_plain.jpg", "codec/jpeg/cmyk_adobe.jpg", "codec/jpeg/ycck_adobe.jpg"}) {
        const std::vector<std::uint8_t> jpeg = fixture_bytes(name);
        ASSERT_FALSE(jpeg.empty()) << name;
        auto samples = codec::decode_jpeg_cmyk_samples(jpeg);
        ASSERT_TRUE(samples.is_ok()) << name;
        const std::string size = "/Width " + std::to_string(samples->width) + " /Height " +
                                 std::to_string(samples->height) + " /ColorSpace /DeviceCMYK /BitsPerComponent 8";
        for (const char* decode : {"", " /Decode [1 0 1 0 1 0 1 0]"}) {
            auto coded = decode_pdf_image(doc, stream_of("<< " + size + decode + " /Filter /DCTDecode >>", jpeg), {});
            const Pixels cmyk(samples->pixels.begin(), samples->pixels.end());
            auto plain = decode_pdf_image(doc, stream_of("<< " + size + decode + " >>", cmyk), {});
            ASSERT_TRUE(coded.is_ok() && plain.is_ok()) << name << decode;
            EXPECT_EQ(coded->premul, plain->premul) << name << decode;
        }
    }
}

TEST(PdfImages, StencilMasksPaintTheFillColour) {
    const pdfread::PdfDocument doc = document_of({});
    PdfImageContext context;
    context.stencil_color = {1, 0, 0};
    const Pixels red{255, 0, 0, 255}, clear{0, 0, 0, 0};
    const Pixels plain = decode_image_ok(doc, stream_of("<< /Width 2 /Height 1 /ImageMask true >>", {0b01000000}), context);
    EXPECT_EQ(plain, (Pixels{255, 0, 0, 255, 0, 0, 0, 0}));
    const Pixels inverted =
        decode_image_ok(doc, stream_of("<< /Width 2 /Height 1 /ImageMask true /Decode [1 0] >>", {0b01000000}), context);
    EXPECT_EQ(inverted, (Pixels{0, 0, 0, 0, 255, 0, 0, 255}));
    context.stencil_alpha = 0.5f;
    const Pixels half = decode_image_ok(doc, stream_of("<< /Width 1 /Height 1 /ImageMask true >>", {0}), context);
    EXPECT_EQ(half, (Pixels{128, 0, 0, 128}));
}

TEST(PdfImages, SoftMasksAndMasks) {
    const pdfread::PdfDocument doc = document_of({
        {1, stream_of("<< /Width 2 /Height 1 /ColorSpace /DeviceGray /BitsPerComponent 8 >>", {0, 255})},
        {2, stream_of("<< /Width 1 /Height 1 /ColorSpace /DeviceGray /BitsPerComponent 8 >>", {128})},
        {3, stream_of("<< /Width 2 /Height 1 /ImageMask true >>", {0b01000000})},
        {4, stream_of("<< /Width 1 /Height 1 /ColorSpace /DeviceGray /BitsPerComponent 8 /Filter /FlateDecode >>",
                      {1, 2, 3})},
    });
    const Pixels white2{255, 255, 255, 255, 255, 255};
    const char* rgb = "<< /Width 2 /Height 1 /ColorSpace /DeviceRGB /BitsPerComponent 8 ";
    EXPECT_EQ(decode_image_ok(doc, stream_of(std::string(rgb) + "/SMask 1 0 R >>", white2)),
              (Pixels{0, 0, 0, 0, 255, 255, 255, 255}));
    // A 1 x 1 soft mask covers the whole image.
    EXPECT_EQ(decode_image_ok(doc, stream_of(std::string(rgb) + "/SMask 2 0 R >>", white2)),
              (Pixels{128, 128, 128, 128, 128, 128, 128, 128}));
    // A soft mask that cannot be decoded leaves the image opaque.
    EXPECT_EQ(decode_image_ok(doc, stream_of(std::string(rgb) + "/SMask 4 0 R >>", white2)),
              (Pixels{255, 255, 255, 255, 255, 255, 255, 255}));
    // A stencil Mask hides the samples marked 1.
    EXPECT_EQ(decode_image_ok(doc, stream_of(std::string(rgb) + "/Mask 3 0 R >>", white2)),
              (Pixels{255, 255, 255, 255, 0, 0, 0, 0}));
    // A colour-key Mask hides the raw samples inside every range.
    EXPECT_EQ(decode_image_ok(doc, stream_of(std::string(rgb) + "/Mask [250 255 0 255 250 255] >>",
                                       {255, 0, 255, 255, 255, 0})),
              (Pixels{0, 0, 0, 0, 255, 255, 0, 255}));
    // Samples already blended with a white Matte come back unblended: 127 at alpha 128 is black.
    const pdfread::PdfDocument matted = document_of({
        {2, stream_of("<< /Width 1 /Height 1 /ColorSpace /DeviceGray /BitsPerComponent 8 /Matte [1 1 1] >>", {128})},
    });
    EXPECT_EQ(decode_image_ok(matted, stream_of("<< /Width 1 /Height 1 /ColorSpace /DeviceRGB /BitsPerComponent 8"
                                                " /SMask 2 0 R >>",
                                                {127, 255, 191})),
              (Pixels{0, 128, 64, 128}));
    // The soft mask wins over a Mask.
    EXPECT_EQ(decode_image_ok(doc, stream_of(std::string(rgb) + "/SMask 2 0 R /Mask 3 0 R >>", white2)),
              (Pixels{128, 128, 128, 128, 128, 128, 128, 128}));
}

TEST(PdfImages, InlineImagesWithAbbreviations) {
    const pdfread::PdfDocument doc = document_of({});
    PdfImageContext context;
    context.resource_color_space = [](std::string_view name) -> std::optional<PdfColorSpace> {
        if (name != "CS0") return std::nullopt;
        return PdfColorSpace{IndexedColorSpace{{Rgb8{0, 0, 255}, Rgb8{0, 255, 0}}}};
    };
    auto rgb = decode_pdf_inline_image(doc, test::dict_of("<< /W 2 /H 1 /CS /RGB /BPC 8 /F /AHx >>"),
                                       test::bytes_of("FF000000FF00>"), context);
    ASSERT_TRUE(rgb.is_ok()) << rgb.error();
    EXPECT_EQ(rgb->premul, (Pixels{255, 0, 0, 255, 0, 255, 0, 255}));
    auto indexed = decode_pdf_inline_image(doc, test::dict_of("<< /W 2 /H 1 /CS [/I /G 1 <00FF>] /BPC 1 >>"),
                                           std::vector<std::uint8_t>{0b01000000}, context);
    ASSERT_TRUE(indexed.is_ok()) << indexed.error();
    EXPECT_EQ(indexed->premul, (Pixels{0, 0, 0, 255, 255, 255, 255, 255}));
    auto named = decode_pdf_inline_image(doc, test::dict_of("<< /W 1 /H 1 /CS /CS0 /BPC 8 >>"),
                                         std::vector<std::uint8_t>{1}, context);
    ASSERT_TRUE(named.is_ok()) << named.error();
    EXPECT_EQ(named->premul, (Pixels{0, 255, 0, 255}));
    auto mask = decode_pdf_inline_image(doc, test::dict_of("<< /W 1 /H 1 /IM true >>"),
                                        std::vector<std::uint8_t>{0}, context);
    ASSERT_TRUE(mask.is_ok()) << mask.error();
    EXPECT_EQ(mask->premul, (Pixels{0, 0, 0, 255}));
    EXPECT_TRUE(decode_pdf_inline_image(doc, test::dict_of("<< /W 1 /H 1 /CS /CS9 /BPC 8 >>"),
                                        std::vector<std::uint8_t>{1}, context)
                    .is_err());
}

TEST(PdfImages, UnconvertibleImagesAreErrorsNotAllocations) {
    const pdfread::PdfDocument doc = document_of({});
    struct Case {
        const char* dict;
        Pixels data;
    };
    const Case cases[] = {
        // 10^10 pixels: refused by the cap before any pixel storage exists.
        {"<< /Width 100000 /Height 100000 /ColorSpace /DeviceRGB /BitsPerComponent 8 >>", {0, 0, 0}},
        {"<< /Width 4294967295 /Height 4294967295 /ColorSpace /DeviceCMYK /BitsPerComponent 16 >>", {0}},
        {"<< /Width -1 /Height 1 >>", {0}},
        {"<< /Width 1.5 /Height 1 >>", {0}},
        {"<< /Height 1 >>", {0}},
        {"<< /Width 1 /Height 1 /BitsPerComponent 3 >>", {0}},
        {"<< /Width 1 /Height 1 /BitsPerComponent 0 >>", {0}},
        {"<< /Width 2 /Height 2 /ColorSpace /DeviceRGB /BitsPerComponent 8 >>", {1, 2, 3, 4, 5, 6, 7, 8, 9}},
        {"<< /Width 1 /Height 1 /ColorSpace /DeviceN >>", {0}},
        {"<< /Width 1 /Height 1 /ColorSpace /Pattern >>", {0}},
        {"<< /Width 1 /Height 1 /ColorSpace /Unknown >>", {0}},
        {"<< /Width 1 /Height 1 /ColorSpace [/Indexed /DeviceRGB 0 <000000>] /BitsPerComponent 16 >>", {0, 0}},
        {"<< /Width 1 /Height 1 /Filter /JPXDecode >>", {0}},
        {"<< /Width 1 /Height 1 /Filter /JBIG2Decode >>", {0}},
        {"<< /Width 1 /Height 1 /Filter /CCITTFaxDecode >>", {0}},
        {"<< /Width 1 /Height 1 /Filter /DCTDecode >>", {0xFF, 0xD8, 0xFF}},
        {"<< /Width 1 /Height 1 /Filter /FlateDecode >>", {1, 2, 3}},
        {"<< /Width 8 /Height 1 /ImageMask true >>", {}},
    };
    for (const Case& c : cases) EXPECT_TRUE(decode_pdf_image(doc, stream_of(c.dict, c.data), {}).is_err()) << c.dict;
    // Decoded bytes count against the caller's budget.
    pdfread::PdfReadLimits limits;
    limits.max_decoded_per_scope = 4;
    pdfread::PdfReadScope scope(limits);
    PdfImageContext budgeted;
    budgeted.scope = &scope;
    EXPECT_TRUE(decode_pdf_image(doc, flate_stream_of("<< /Width 3 /Height 2 /BitsPerComponent 8 >>", {1, 2, 3, 4, 5, 6}),
                                 budgeted)
                    .is_err());
    // A smaller cap refuses what the default takes.
    PdfImageContext small;
    small.max_pixels = 3;
    EXPECT_TRUE(decode_pdf_image(doc, stream_of("<< /Width 2 /Height 2 /BitsPerComponent 8 >>", {1, 2, 3, 4}), small)
                    .is_err());
}

}  // namespace
}  // namespace qm::pdfcontent
