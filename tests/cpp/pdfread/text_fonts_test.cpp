#include "pdfread/text_fonts.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "pdf_fixture.h"

namespace qm::pdfread {
namespace {

using test::objects_of;

using test::string_of;

std::string cmap_stream(std::string_view body) {
    return test::stream_body("", body);
}

PdfTextFont font_of(const PdfDocument& document, std::string_view text) {
    auto font = load_pdf_text_font(document, test::value_of(text));
    EXPECT_TRUE(font.is_ok()) << text;
    return font.is_ok() ? std::move(font).value() : PdfTextFont{};
}

TEST(TextOperandUnicode, SimpleFontsAndTextStrings) {
    const PdfDocument document = objects_of({{7, "<< /Differences [65 /A /B 300 /C] >>"}});
    const struct {
        std::string font;  // empty: no font
        std::string bytes;
        std::optional<std::string> text;
    } cases[] = {
        // Without /Encoding a simple font reads StandardEncoding: the apostrophe is a right quote.
        {"<< /Subtype /Type1 >>", "it's", "it\u2019s"},
        {"<< /Subtype /Type1 /Encoding /WinAnsiEncoding >>", "it's", "it's"},
        {"<< /Encoding /WinAnsiEncoding >>", "\x93\x81\x0A", "\u201C\u2022"},
        {"<< /Encoding /MacRomanEncoding >>", "\x93", "\u00EC"},
        {"<< /Encoding /MacExpertEncoding >>", "\x61", "\uF761"},
        {"<< /Encoding /PDFDocEncoding >>", "\x80", "\u2022"},
        {"<< /Encoding /Unknown >>", "\xAE", "\uFB01"},
        // Differences over a base encoding; a code above 255 stores nothing.
        {"<< /Encoding << /BaseEncoding /WinAnsiEncoding /Differences [65 /A /B 300 /C 66 /uni00410042] >> >>",
         "ABC\x2C\x93", "AABC,\u201C"},
        {"<< /Encoding 7 0 R >>", "AB", "AB"},
        // A two-byte font without ToUnicode falls back to text-string decoding.
        {"<< /Subtype /Type0 /Encoding /Identity-H >>", std::string("\xFE\xFF\x00\x41", 4), "A"},
        // Invalid UTF-16 after the mark is taken as lossy UTF-8.
        {"<< /Subtype /Type0 /Encoding /Identity-H >>", std::string("\xFE\xFF\xD8\x00", 4),
         std::string("\uFFFD\uFFFD\uFFFD\0", 10)},
        {"", std::string("\xFE\xFF\x00\x48\x00\x69", 6), "Hi"},
        {"", "caf\xE9", "caf\u00E9"},
    };
    for (const auto& c : cases) {
        const std::optional<PdfTextFont> font =
            c.font.empty() ? std::nullopt : std::optional<PdfTextFont>(font_of(document, c.font));
        const auto text = text_operand_unicode(string_of(c.bytes), font ? &*font : nullptr);
        EXPECT_EQ(text, c.text) << c.font << " " << c.bytes;
    }
    EXPECT_EQ(text_operand_unicode(PdfObject(std::int64_t{5}), nullptr), std::nullopt);
}

TEST(TextOperandUnicode, ToUnicodeCodes) {
    const PdfDocument document = objects_of({
        {5, cmap_stream("beginbfchar <0041> <0058> <0042> <0059> endbfchar")},
        {6, cmap_stream("beginbfchar <01> <0058> endbfchar")},
        {8, cmap_stream("beginbfchar <0041> <0058> endbfchar")},
    });
    const struct {
        std::string font;
        std::string bytes;
        std::string text;
    } cases[] = {
        {"<< /Subtype /Type0 /Encoding /Identity-H /ToUnicode 5 0 R >>", std::string("\0A\0B", 4), "XY"},
        // A final lone byte is looked up as a one-byte code and missed.
        {"<< /Subtype /Type0 /Encoding /Identity-H /ToUnicode 8 0 R >>", std::string("\0A\0", 3), "X\uFFFD"},
        // A map that finds none of the codes gives way to the encoding.
        {"<< /Subtype /TrueType /Encoding /WinAnsiEncoding /ToUnicode 6 0 R >>", "AB", "AB"},
        {"<< /Subtype /TrueType /ToUnicode 6 0 R >>", "\x01", "X"},
        {"<< /Subtype /TrueType /ToUnicode 6 0 R >>", "", ""},
    };
    for (const auto& c : cases) {
        const PdfTextFont font = font_of(document, c.font);
        EXPECT_EQ(text_operand_unicode(string_of(c.bytes), &font), c.text) << c.font;
    }
}

TEST(LoadPdfTextFont, CodeLengthOfCompositeFonts) {
    const PdfDocument document = objects_of({
        {5, cmap_stream("beginbfchar <0041> <0058> endbfchar")},
        {6, cmap_stream("beginbfchar <41> <0058> endbfchar")},
    });
    const struct {
        std::string font;
        bool two_byte;
    } cases[] = {
        {"<< /Subtype /Type0 /Encoding /Identity-V >>", true},
        {"<< /Subtype /Type0 /Encoding /UniJIS-UCS2-H /ToUnicode 5 0 R >>", true},
        {"<< /Subtype /Type0 /Encoding /UniJIS-UCS2-H /ToUnicode 6 0 R >>", false},
        {"<< /Subtype /Type0 >>", false},
        {"<< /Subtype /Type1 /Encoding /Identity-H >>", false},
    };
    for (const auto& c : cases) EXPECT_EQ(font_of(document, c.font).two_byte_codes, c.two_byte) << c.font;
}

TEST(LoadPdfTextFont, EmbeddedCmapsSplitCodesAndGiveCids) {
    const PdfDocument document = objects_of({
        {5, test::stream_body("", "begincodespacerange <00> <7F> <8100> <81FF> endcodespacerange "
                                  "begincidrange <20> <7F> 1 <8100> <81FF> 500 endcidrange")},
        {6, cmap_stream("beginbfchar <41> <0061> <8102> <0062> endbfchar")},
        // A CMap on top of Identity-V by its UseCMap entry (its own WMode, 0, stands), and one that
        // uses itself.
        {7, test::stream_body("/UseCMap /Identity-V", "begincidchar <0041> 9 endcidchar")},
        {8, test::stream_body("/UseCMap 8 0 R /WMode 1", "begincodespacerange <00> <FF> endcodespacerange")},
        {9, test::stream_body("", "begincidrange <00> <FF> 0 endcidrange")},
    });
    const struct {
        std::string font;
        std::string bytes;
        std::vector<CharacterCode> codes;
        std::string text;
        bool vertical;
    } cases[] = {
        // ToUnicode by code and length; the text of a code without an entry is the code.
        {"<< /Subtype /Type0 /Encoding 5 0 R /ToUnicode 6 0 R /DescendantFonts [<< /W [34 [250] 502 [700]] >>] >>",
         "A\x81\x02" "B", {{0x41, 1, 34}, {0x8102, 2, 502}, {0x42, 1, 35}}, "abB", false},
        {"<< /Subtype /Type0 /Encoding 7 0 R >>", std::string("\x00\x41\x00\x42", 4),
         {{0x41, 2, 9}, {0x42, 2, 0x42}}, "AB", false},
        {"<< /Subtype /Type0 /Encoding 8 0 R >>", "A", {{0x41, 1, 0}}, "A", true},
        // Without codespace ranges the CMap gives nothing: the codes are as before.
        {"<< /Subtype /Type0 /Encoding 9 0 R >>", "AB", {{0x41, 1, 0x41}, {0x42, 1, 0x42}}, "AB", false},
    };
    for (const auto& c : cases) {
        const PdfTextFont font = font_of(document, c.font);
        EXPECT_EQ(split_character_codes(c.bytes, font), c.codes) << c.font;
        EXPECT_EQ(text_operand_unicode(string_of(c.bytes), &font), c.text) << c.font;
        EXPECT_EQ(font.metrics.vertical, c.vertical) << c.font;
    }
    // Widths are by CID.
    const PdfTextFont font = font_of(document, cases[0].font);
    EXPECT_EQ(code_width(font.metrics, 34), 250);
    EXPECT_EQ(code_width(font.metrics, 502), 700);
}

TEST(LoadPdfTextFont, Type3GlyphIdsFromTheirDifferencesNames) {
    const auto drawing_of = [](std::string_view differences) {
        const PdfDocument document = objects_of({{7, "<< /Differences " + std::string(differences) + " >>"}});
        auto font = load_pdf_text_font(document, test::value_of("<< /Subtype /Type3 /Encoding 7 0 R >>"), nullptr,
                                       PdfFontLoad::Drawing);
        EXPECT_TRUE(font.is_ok()) << differences;
        return font.is_ok() ? std::move(font).value().drawing : PdfFontDrawing{};
    };
    // A reference to nothing takes no code; a code above 255 stores nothing.
    const PdfFontDrawing drawing = drawing_of("[1 /g0005 /g000A 2 0 R /g00ff 255 /g0001 /g0002]");
    EXPECT_EQ(drawing.glyph_map, GlyphIdMapKind::Table);
    std::vector<std::uint16_t> expected(256, 0);
    expected[1] = 5;
    expected[2] = 10;
    expected[3] = 0xFF;
    expected[255] = 1;
    EXPECT_EQ(drawing.glyph_table, expected);
    // Names other than "g" and four hex digits give no table.
    EXPECT_EQ(drawing_of("[1 /A /g12 /g12345]").glyph_map, GlyphIdMapKind::None);
}

TEST(LoadPdfTextFont, CidFontGlyphIdsFromTheirCidToGidMap) {
    const struct {
        std::string descendant;
        GlyphIdMapKind map;
    } cases[] = {
        {"<< /Subtype /CIDFontType2 /CIDToGIDMap /Identity >>", GlyphIdMapKind::Identity},
        // Without a map a TrueType CID font's CIDs are its glyph ids.
        {"<< /Subtype /CIDFontType2 >>", GlyphIdMapKind::Identity},
        {"<< /Subtype /CIDFontType2 /CIDToGIDMap /Other >>", GlyphIdMapKind::None},
        {"<< /Subtype /CIDFontType0 >>", GlyphIdMapKind::None},
    };
    for (const auto& c : cases) {
        const PdfDocument document = objects_of({{5, c.descendant}});
        auto font = load_pdf_text_font(document, test::value_of("<< /Subtype /Type0 /DescendantFonts [5 0 R] >>"),
                                       nullptr, PdfFontLoad::Drawing);
        ASSERT_TRUE(font.is_ok()) << c.descendant;
        EXPECT_EQ(font.value().drawing.glyph_map, c.map) << c.descendant;
    }
}

TEST(LoadPdfTextFont, SpaceCodesForWordSpacing) {
    const PdfDocument document = objects_of({
        // A bfchar entry, counting ranges that reach U+0020 (at <0105>, overridden by a later
        // range, and at <0401>), and a text array.
        {5, cmap_stream("beginbfchar <0003> <0020> endbfchar beginbfrange <0100> <0110> <001B> "
                        "<0300> <0301> [<0041> <0020>] <0105> <0105> <0041> <0400> <0402> <001F> endbfrange")},
        {6, cmap_stream("beginbfchar <41> <0020> <42> <00A0> endbfchar")},
        {7, "<< /Differences [128 /space 129 /nbspace 130 /A] >>"},
        {8, cmap_stream("begincodespacerange <00> <7F> <8100> <81FF> endcodespacerange")},
        {9, cmap_stream("beginbfchar <8120> <0020> endbfchar")},
    });
    const struct {
        std::string font;
        std::vector<std::pair<std::uint8_t, std::uint32_t>> spaces;  // (code length, code)
    } cases[] = {
        // Two-byte codes: only what ToUnicode makes a space, not the code 32.
        {"<< /Subtype /Type0 /Encoding /Identity-H /ToUnicode 5 0 R >>", {{2, 3}, {2, 0x301}, {2, 0x401}}},
        // Only a text that is one space counts from ToUnicode.
        {"<< /Subtype /TrueType /ToUnicode 6 0 R >>", {{1, 32}, {1, 0x41}}},
        // Differences names of spaces, no-break ones included.
        {"<< /Subtype /Type1 /Encoding 7 0 R >>", {{1, 32}, {1, 128}, {1, 129}}},
        // A CMap of one- and two-byte codes: the one-byte 32, and what ToUnicode makes a space.
        {"<< /Subtype /Type0 /Encoding 8 0 R /ToUnicode 9 0 R >>", {{1, 32}, {2, 0x8120}}},
    };
    for (const auto& c : cases) {
        auto font = load_pdf_text_font(document, test::value_of(c.font), nullptr, PdfFontLoad::Drawing);
        ASSERT_TRUE(font.is_ok()) << c.font;
        EXPECT_EQ(font.value().metrics.space_codes, c.spaces) << c.font;
    }
}

TEST(LoadPdfTextFont, StandardFontsWithoutWidthsTakeTheStandardWidths) {
    const PdfDocument document = objects_of({{1, "<< >>"}});
    const struct {
        std::string font;
        std::uint16_t code;
        float width;
    } cases[] = {
        {"<< /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>", 'A', 667},
        {"<< /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>", 0x80, 556},  // the euro
        {"<< /Subtype /Type1 /BaseFont /ABCDEF+Helvetica-Bold >>", 'i', 278},
        // Without an Encoding the code is read in StandardEncoding: 0x27 is quoteright.
        {"<< /Subtype /Type1 /BaseFont /Times-Bold >>", 0x27, 333},
        {"<< /Subtype /TrueType /BaseFont /Arial,BoldItalic /Encoding /WinAnsiEncoding >>", 'W', 944},
        {"<< /Subtype /Type1 /BaseFont /Courier-Oblique /Encoding << /Differences [65 /B] >> >>", 'A', 600},
        // The file's widths win; codes past them take the default.
        {"<< /Subtype /Type1 /BaseFont /Helvetica /FirstChar 65 /Widths [300] >>", 'A', 300},
        {"<< /Subtype /Type1 /BaseFont /Helvetica /FirstChar 65 /Widths [300] >>", 'B', 500},
        // Other fonts, and codes the standard face has no character for, take the default.
        {"<< /Subtype /Type1 /BaseFont /Verdana >>", 'A', 500},
        {"<< /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>", 0x05, 500},
        {"<< /Subtype /Type3 /BaseFont /Helvetica >>", 'A', 500},
        // A Type3 font's widths and MissingWidth are in its glyph space; the default is not.
        {"<< /Subtype /Type3 /FontMatrix [0.01 0 0 -0.01 0 0] /FirstChar 65 /Widths [70] >>", 'A', 700},
        {"<< /Subtype /Type3 /FontMatrix [0.01 0 0 -0.01 0 0] /FirstChar 65 /Widths [70] >>", ' ', 500},
        {"<< /Subtype /Type3 /FontMatrix [1 0 0 1 0 0] /FirstChar 65 /Widths [0.7] "
         "/FontDescriptor << /MissingWidth 0.25 >> >>", ' ', 250},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(code_width(font_of(document, c.font).metrics, c.code), c.width) << c.font << " " << c.code;
    }
}

TEST(LoadPdfTextFont, CidWidthsAndVerticalMetricsByRunsAndRanges) {
    const PdfDocument document = objects_of({
        {5, "<< /Subtype /CIDFontType2 /DW 1000 /DW2 [900 -1100] /W [10 [400 410] 20 30 300 25 26 700 10 12 -5] "
            "/W2 [10 [-800 200 850 -900 210 860] 20 30 -1200 150 900 25 26 -700 100 800 40 [-1 /x 2] 50] >>"},
    });
    const PdfFontMetrics metrics =
        font_of(document, "<< /Subtype /Type0 /Encoding /Identity-V /DescendantFonts [5 0 R] >>").metrics;
    const struct {
        std::uint16_t cid;
        float width;
        VerticalGlyphMetrics vertical;
    } cases[] = {
        // A negative width counts 0; a later range wins over an earlier one where they overlap.
        {10, 0, {-800, 200, 850}}, {11, 0, {-900, 210, 860}}, {12, 0, {-1100, 0, 900}},
        {20, 300, {-1200, 150, 900}}, {25, 700, {-700, 100, 800}}, {26, 700, {-700, 100, 800}},
        {30, 300, {-1200, 150, 900}},
        // Without an entry (or past a malformed one): the defaults, the origin half the width across.
        {31, 1000, {-1100, 500, 900}}, {40, 1000, {-1100, 500, 900}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(code_width(metrics, c.cid), c.width) << c.cid;
        const VerticalGlyphMetrics got = vertical_glyph_metrics(metrics, c.cid);
        EXPECT_EQ(got.advance, c.vertical.advance) << c.cid;
        EXPECT_EQ(got.origin_x, c.vertical.origin_x) << c.cid;
        EXPECT_EQ(got.origin_y, c.vertical.origin_y) << c.cid;
    }
}

TEST(LoadPdfTextResources, OnlyUnresolvableReferencesFail) {
    const PdfDocument document = objects_of({{3, "<< /F1 << /Subtype /Type1 >> >>"}, {4, "<< /ca 0.5 >>"}});
    const struct {
        std::string resources;
        std::string error;  // empty: loads
    } cases[] = {
        {"<< /Font 3 0 R /ExtGState << /G1 4 0 R >> >>", ""},
        {"<< /Font << /F1 5 >> /XObject << /X 99 0 R >> >>", ""},
        {"9 0 R", "missing PDF object 9 0"},
        {"<< /Font << /F1 9 0 R >> >>", "missing PDF object 9 0"},
        {"<< /Font 9 0 R >>", "missing PDF object 9 0"},
        {"<< /XObject 9 0 R >>", "missing PDF object 9 0"},
        {"<< /ColorSpace 9 0 R >>", "missing PDF object 9 0"},
        {"<< /ExtGState << /G1 9 0 R >> >>", "missing PDF object 9 0"},
    };
    for (const auto& c : cases) {
        auto fonts = load_pdf_text_resources(document, test::value_of(c.resources));
        EXPECT_EQ(fonts.is_ok() ? std::string() : fonts.error().display(), c.error) << c.resources;
    }
    auto loaded = load_pdf_text_resources(document, test::value_of("<< /Font 3 0 R >>"));
    ASSERT_TRUE(loaded.is_ok());
    EXPECT_EQ(loaded.value().count("F1"), 1u);
}

TEST(ShowTextArrayText, WideGapsBecomeSpaces) {
    const struct {
        std::string array;
        std::string text;
    } cases[] = {
        {"[(Hello) -250 (World)]", "Hello World"},
        {"[(A) -100 (B)]", "AB"},
        {"[(A) -100.5 (B)]", "A B"},
        {"[(A) [(B) -101 (C)] /N 5 null]", "AB C"},
    };
    for (const auto& c : cases) {
        std::string out;
        show_text_array_text(test::value_of(c.array), nullptr, out);
        EXPECT_EQ(out, c.text) << c.array;
    }
}

}  // namespace
}  // namespace qm::pdfread
