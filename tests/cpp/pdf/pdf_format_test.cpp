#include "pdf/pdf_format.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <limits>

#include "fonts/registry.h"
#include "fonts/sfnt.h"

#include "pdf/cmaps.h"
#include "pdf/document_identifier.h"
#include "pdf/font_names.h"
#include "pdf/pdf_color.h"
#include "pdf/preshaped_runs.h"
#include "pdf/shaped_text.h"
#include "pdf/winansi.h"

namespace qm::pdf {
namespace {

TEST(PdfNumbers, FixedDecimalAndRealsHaveNoExponentTrailingZerosOrNegativeZero) {
    const struct {
        std::int64_t value;
        std::uint32_t decimals;
        const char* text;
    } fixed[] = {{0, 9, "0"},        {1500, 3, "1.5"},        {-5, 3, "-0.005"},      {12000, 3, "12"},
                 {7, 0, "7"},        {123456789, 6, "123.456789"}, {-2500000, 6, "-2.5"}, {100, 3, "0.1"},
                 {1000001, 6, "1.000001"}, {INT64_MIN, 3, "-9223372036854775.808"}, {-1000, 3, "-1"},
                 {5, 5, "0.00005"},   {-120050, 5, "-1.2005"}, {INT64_MAX, 0, "9223372036854775807"},
                 {INT64_MIN, 18, "-9.223372036854775808"}, {1, 18, "0.000000000000000001"}};
    for (const auto& c : fixed) {
        EXPECT_EQ(format_fixed_decimal(c.value, c.decimals), c.text) << c.value;
        // Content streams append in place: what is there stays.
        std::string stream = "1 0 0 1 ";
        append_fixed_decimal(stream, c.value, c.decimals);
        EXPECT_EQ(stream, std::string("1 0 0 1 ") + c.text) << c.value;
    }

    const struct {
        double x;
        std::uint32_t decimals;
        const char* text;
    } reals[] = {{NAN, 3, "0"},        {INFINITY, 3, "0"},  {-0.0, 3, "0"},   {-0.0004, 3, "0"},
                 {0.0005, 3, "0.001"}, {-0.0005, 3, "-0.001"}, {1e300, 9, "9223372036.854775807"}};
    for (const auto& c : reals) EXPECT_EQ(format_pdf_real(c.x, c.decimals), c.text) << c.x;

    const struct {
        float x;
        const char* text;
    } factors[] = {{0.1f, "0.1"}, {1.0f / 3.0f, "0.333333"}, {1.5f, "1.5"}, {2.0f, "2"}, {-0.0f, "0"},
                   {1e-7f, "0"},  {-4e-7f, "0"},             {INFINITY, "0"}};
    for (const auto& c : factors) {
        EXPECT_EQ(format_pdf_real_f32(c.x), c.text) << c.x;
        std::string stream = "q\n";
        append_pdf_real_f32(stream, c.x);
        EXPECT_EQ(stream, std::string("q\n") + c.text) << c.x;
    }
    std::string codes = "<00";
    append_hex_digits(codes, 0x1A2B3, 4);
    append_hex_digits(codes, 7, 2);
    EXPECT_EQ(codes, "<00A2B307");

    EXPECT_EQ(format_padded_decimal(31680, 9), "0.000031680");
    EXPECT_EQ(format_pdf_length(canvas::pt_from_milli(-250)), "-0.25");
    EXPECT_EQ(format_pdf_length(canvas::Pt::from_raw(-1)), "0");
}

TEST(PdfStrings, NamesLiteralsAndTextStrings) {
    const struct {
        const char* in;
        const char* name;
        const char* literal;
        const char* text;
    } cases[] = {
        {"", "Span", "", "()"},
        {"Table-2", "Table-2", "Table-2", "(Table-2)"},
        {"a b_c/d", "a#20b#5Fc#2Fd", "a b_c/d", "(a b_c/d)"},
        {"(x)\\\r\n\t", "#28x#29#5C#0D#0A#09", "\\(x\\)\\\\\\r\\n\t", "(\\(x\\)\\\\\\r\\n\t)"},
        {"\xC3\xA9(", "#C3#A9#28", "\xC3\xA9\\(", "<FEFF00E90028>"},
        {"\xF0\x9F\x98\x80", "#F0#9F#98#80", "\xF0\x9F\x98\x80", "<FEFFD83DDE00>"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(escape_pdf_name(c.in), c.name) << c.in;
        EXPECT_EQ(escape_pdf_string_literal(c.in), c.literal) << c.in;
        EXPECT_EQ(pdf_text_string(c.in), c.text) << c.in;
    }
}

TEST(PdfColors, RgbAndCmykOperators) {
    const struct {
        canvas::Color color;
        bool cmyk;
        const char* fill;
        const char* stroke;
    } cases[] = {
        {{1, 0.5f, 0}, false, "1 0.5 0 rg\n", "1 0.5 0 RG\n"},
        {{1, 0.5f, 0}, true, "0 0.5 1 0 k\n", "0 0.5 1 0 K\n"},
        {{0, 0, 0}, true, "0 0 0 1 k\n", "0 0 0 1 K\n"},
        {{0.0000005f, 0, 0}, true, "0 0 0 1 k\n", "0 0 0 1 K\n"},
        {{0.5f, 0.5f, 0.5f}, true, "0 0 0 0.5 k\n", "0 0 0 0.5 K\n"},
        {{1.2f, NAN, 0}, false, "1.2 0 0 rg\n", "1.2 0 0 RG\n"},
        {{1.2f, NAN, 0}, true, "0 1 1 0 k\n", "0 1 1 0 K\n"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(format_fill_color(c.color, c.cmyk), c.fill);
        EXPECT_EQ(format_stroke_color(c.color, c.cmyk), c.stroke);
        std::string stream = "Q\n";
        append_fill_color(stream, c.color, c.cmyk);
        append_stroke_color(stream, c.color, c.cmyk);
        EXPECT_EQ(stream, std::string("Q\n") + c.fill + c.stroke);
    }
}

// The memo writes what the operators write, for a colour met again as fill or stroke, in RGB or
// CMYK, and after more colours than it keeps have pushed it out.
TEST(PdfColors, TheOperatorMemoWritesTheOperatorsOfEachColour) {
    std::vector<canvas::Color> colors{{1, 0.5f, 0}, {0, 0, 0}, {1.2f, NAN, 0}, {-0.0f, 0, 0}};
    for (int k = 1; k <= 12; ++k) colors.push_back({k / 13.0f, 0.25f, 1 - k / 13.0f});
    ColorOperatorMemo memo;
    std::string memoised;
    std::string direct;
    for (int round = 0; round < 3; ++round) {
        for (std::size_t i = 0; i < colors.size(); ++i) {
            // Early colours come back often, later ones push the oldest out.
            for (const std::size_t k : {i, i / 4}) {
                for (const bool cmyk : {false, true}) {
                    memo.append(memoised, colors[k], cmyk, false);
                    append_fill_color(direct, colors[k], cmyk);
                    memo.append(memoised, colors[k], cmyk, true);
                    append_stroke_color(direct, colors[k], cmyk);
                }
            }
        }
    }
    EXPECT_EQ(memoised, direct);
}

TEST(WinAnsi, EncodesEscapesAndCountsLosses) {
    const struct {
        const char* in;
        const char* bytes;
        std::uint32_t lossy, fallback;
    } cases[] = {
        {"", "", 0, 0},
        {"a(b)c\\", "a\\(b\\)c\\\\", 0, 0},
        {"\xE2\x82\xAC\xE2\x80\x94\xE2\x80\x9C", "\\200\\227\\223", 0, 0},
        {"\xC3\xA9\t\x7F", "\\351\\011\\177", 0, 0},
        {"\n\r", "\\n\\r", 0, 0},
        {"\xCE\xB1\xE4\xB8\xAD", "??", 2, 0},
        {"\xE2\x89\xA4" "5\xE2\x89\xA5", "<=5>=", 0, 2},
    };
    for (const auto& c : cases) {
        const WinAnsiLiteral out = encode_winansi_literal(c.in);
        EXPECT_EQ(out.bytes, c.bytes) << c.in;
        EXPECT_EQ(out.lossy, c.lossy) << c.in;
        EXPECT_EQ(out.fallback, c.fallback) << c.in;
    }
}

TEST(CMaps, FramesBlocksAndEntries) {
    std::map<std::uint16_t, std::string> texts;
    for (std::uint16_t g = 1; g <= 250; ++g) texts[g] = "a";
    const std::string big = write_identity_tounicode_cmap(texts);
    EXPECT_NE(big.find("100 beginbfchar\n<0001> <0061>\n"), std::string::npos);
    EXPECT_NE(big.find("endbfchar\n50 beginbfchar\n<00C9> <0061>\n"), std::string::npos);

    // A glyph listed without a text of its own gets no entry.
    EXPECT_EQ(write_identity_tounicode_cmap({{3, " "}, {5, ""}, {0x1A2B, "ffi"}, {7, "\xF0\x9F\x98\x80"}}),
              "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
              "/CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >> def\n"
              "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n1 begincodespacerange\n<0000> <FFFF>\n"
              "endcodespacerange\n3 beginbfchar\n<0003> <0020>\n<0007> <D83DDE00>\n<1A2B> <006600660069>\n"
              "endbfchar\nendcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n");
    const std::string empty = write_type3_tounicode_cmap({});
    EXPECT_NE(empty.find("<00> <FF>\nendcodespacerange\nendcmap\n"), std::string::npos);
    EXPECT_NE(write_type3_tounicode_cmap({{10, "x"}, {255, "y"}}).find("<0A> <0078>\n<FF> <0079>\n"), std::string::npos);
    const std::string cff = write_cff_subset_cmap({{0x01F4, 12}});
    EXPECT_NE(cff.find("/WMode 0 def\n"), std::string::npos);
    EXPECT_NE(cff.find("1 begincidchar\n<01F4> 12\nendcidchar\n"), std::string::npos);
}

TEST(FontNames, KeysStandardNamesAndBaseFonts) {
    EXPECT_EQ(fonts::normalize_font_family_key("\" Arial \""), " arial ");
    EXPECT_EQ(fonts::normalize_font_family_key("'\"Helvetica\"'"), "\"helvetica\"");
    const struct {
        const char* name;
        bool standard;
    } standard[] = {{"courier-boldOBLIQUE", true}, {"'ZapfDingbats'", true}, {"Times", false}, {"Courier New", false}};
    for (const auto& c : standard) EXPECT_EQ(is_standard14_font_name(c.name), c.standard) << c.name;
    EXPECT_EQ(standard14_base_font_name(" helvetica-bold "), "Helvetica-Bold");

    EXPECT_EQ(postscript_font_name("Noto Sans CJK"), "Noto-Sans-CJK");
    EXPECT_EQ(postscript_font_name("Font_1.2"), "Font12");
    EXPECT_EQ(postscript_font_name("..."), "Helvetica");
    EXPECT_EQ(subset_font_name("Noto Sans", fonts::SubsetTag{'A', 'B', 'C', 'D', 'E', 'F'}), "ABCDEF+Noto-Sans");
    EXPECT_EQ(subset_font_name("Noto Sans", fonts::SubsetTag{'\xFF', 'B', 'C', 'D', 'E', 'F'}), "AAAAAA+Noto-Sans");
    EXPECT_EQ(subset_font_name("Noto Sans", std::nullopt), "Noto-Sans");
}

TEST(ShapedText, AdjustmentsKeysAndSamples) {
    EXPECT_EQ(format_tj_adjustment(-120, 1000), "-120");
    EXPECT_EQ(format_tj_adjustment(1, 2048), "0.48828");
    EXPECT_EQ(format_tj_adjustment(-1, 2048), "-0.48828");
    EXPECT_EQ(format_tj_adjustment(5, 0), "5000");
    // Either side of the distances scaled in 64 bits, and one whose scaled value is clamped.
    const struct {
        std::int64_t distance;
        std::uint16_t units;
        const char* text;
    } edges[] = {{2147483647, 1, "2147483647000"},      {-2147483647, 3, "-715827882333.33333"},
                 {2147483648, 1, "2147483648000"},      {-2147483648, 2048, "-1048576000"},
                 {7, 3, "2333.33333"},                  {-7, 3, "-2333.33333"},
                 {1099511627776, 1, "92233720368547.75807"}};
    for (const auto& edge : edges)
        EXPECT_EQ(format_tj_adjustment(edge.distance, edge.units), edge.text) << edge.distance << "/" << edge.units;
    EXPECT_NE(shaped_run_cache_key("F1", canvas::pt_from_milli(12000), "a"),
              shaped_run_cache_key("F1", canvas::pt_from_milli(12001), "a"));
    EXPECT_EQ(shaped_run_cache_key("F1", canvas::pt_from_milli(-1500), "x"), std::string("F1\0-1500\0x", 10));
    // A reused key buffer holds nothing of the longer key before it.
    std::string key = shaped_run_cache_key("DejaVuSerif", canvas::pt_from_milli(10500), "a longer run of text");
    assign_shaped_run_cache_key(key, "F1", canvas::pt_from_milli(-1500), "x");
    EXPECT_EQ(key, std::string("F1\0-1500\0x", 10));
    const std::string eighty(80, 'a');
    EXPECT_EQ(truncate_with_ellipsis(eighty, 80), eighty);
    EXPECT_EQ(truncate_with_ellipsis(eighty + "\xC3\xA9", 80), eighty + "...");
    EXPECT_EQ(truncate_with_ellipsis("\xC3\xA9\xC3\xA9", 1), "\xC3\xA9...");
    EXPECT_EQ(leading_marker_bytes("\xF3\xB0\x80\x80\xF3\xB0\x80\x81x"), 8u);
}

std::vector<std::uint8_t> dejavu_sans() {
    std::ifstream in("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", std::ios::binary);
    return std::vector<std::uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The face's hmtx advance of a glyph, in font units.
std::function<std::int64_t(std::uint16_t)> hmtx_advances(const std::vector<std::uint8_t>& face) {
    auto dir = std::make_shared<fonts::SfntTableDirectory>(fonts::parse_sfnt_face_tables(face, 0).value());
    return [dir](std::uint16_t g) { return static_cast<std::int64_t>(fonts::hmtx_advance_width(*dir, g).value_or(0)); };
}

// The TJ item of a glyph the shaper advanced by `shaped` units, in a face of 1000 units.
std::string shown_glyph(const std::function<std::int64_t(std::uint16_t)>& advance, std::uint16_t glyph,
                        std::int64_t shaped) {
    return tj_glyph_item(glyph, advance(glyph) - shaped, 1000);
}

// An entry holding the bytes, as registration gives one.
fonts::FontFaceEntry registered_face(const std::vector<std::uint8_t>& bytes) {
    fonts::FontFaceEntry entry;
    entry.data = std::make_shared<const fonts::FaceData>(bytes);
    return entry;
}

// A fixed shaper: glyph 0x12 (advance 600 in the face, shaped 550), glyph 0x34 with an offset
// of 30 units, glyph 0 for a missing character; clusters 0, 1 and 2.
std::optional<fonts::ShapedRun> fixed_shaper(const fonts::FaceTables&, std::string_view) {
    return fonts::ShapedRun{{{0, 550, 0, 0, 0, 0x12}, {1, 600, 0, 30, 0, 0x34}, {2, 600, 0, 0, 0, 0}}, 1000, {}};
}

TEST(ShapedText, ShowOperatorsUndoGlyphOffsetsAndRecordClusterTexts) {
    const std::vector<std::uint8_t> face = dejavu_sans();
    if (face.empty()) GTEST_SKIP() << "DejaVu Sans is not installed";
    const auto advance = hmtx_advances(face);
    const canvas::Pt size = canvas::pt_from_milli(10000);
    const auto run = shape_text_for_pdf(registered_face(face), "\xF3\xB0\x80\x80" "abc", size, fixed_shaper);
    ASSERT_TRUE(run);
    // The offset glyph is moved there before its code and the offset taken back after it; the
    // missing glyph is not shown but still moves the pen.
    EXPECT_EQ(*run->tj, "[<0012> " + format_tj_adjustment(advance(0x12) - 550, 1000) + " " +
                            format_tj_adjustment(-30, 1000) + " <0034> " +
                            format_tj_adjustment(advance(0x34) - 600 + 30, 1000) + " " +
                            format_tj_adjustment(-600, 1000) + "] TJ\n");
    EXPECT_EQ(*run->glyph_texts, (std::map<std::uint16_t, std::string>{{0x12, "a"}, {0x34, "b"}, {0, "c"}}));
    EXPECT_FALSE(shape_text_for_pdf(registered_face(face), "abc", size, nullptr));
}

// A base, a mark raised by 250 units and a mark lowered by 100, then a direction control
// (cluster 3, the bytes of U+202C) shaped to the space glyph 3 with no advance.
std::optional<fonts::ShapedRun> marked_shaper(const fonts::FaceTables&, std::string_view) {
    return fonts::ShapedRun{
        {{0, 600, 0, 0, 0, 0x12}, {1, 0, 0, -300, 250, 0x34}, {2, 0, 0, -300, -100, 0x35}, {3, 0, 0, 0, 0, 3}}, 1000, {}};
}

// DejaVu Sans maps "a" to glyph 68 and U+0301 to glyph 690; glyph 5000 is no character's.
std::optional<fonts::ShapedRun> cluster_shaper(const fonts::FaceTables&, std::string_view) {
    return fonts::ShapedRun{{{0, 600, 0, 0, 0, 68}, {0, 0, 0, 0, 0, 690}, {3, 600, 0, 0, 0, 5000}, {3, 0, 0, 0, 0, 690}},
                            1000, {}};
}

TEST(ShapedText, GlyphsOfOneClusterShareItsTextWithoutRepeatingIt) {
    const std::vector<std::uint8_t> face = dejavu_sans();
    if (face.empty()) GTEST_SKIP() << "DejaVu Sans is not installed";
    // "a" + acute, then "e" + acute drawn as a glyph of its own and the acute.
    const auto run = shape_text_for_pdf(registered_face(face), "a\xCC\x81" "e\xCC\x81", canvas::pt_from_milli(10000), cluster_shaper);
    ASSERT_TRUE(run);
    EXPECT_EQ(*run->glyph_texts,
              (std::map<std::uint16_t, std::string>{{68, "a"}, {690, "\xCC\x81"}, {5000, "e"}}));
}

// One cluster "ab" shaped three ways (DejaVu Sans maps "a" to 68 and "b" to 69; 5000 and 5001
// are no character's glyphs).
std::optional<fonts::ShapedRun> swapped_cluster_shaper(const fonts::FaceTables&, std::string_view) {
    return fonts::ShapedRun{{{0, 600, 0, 0, 0, 69}, {0, 600, 0, 0, 0, 68}}, 1000, {}};
}
std::optional<fonts::ShapedRun> conjunct_cluster_shaper(const fonts::FaceTables&, std::string_view) {
    return fonts::ShapedRun{{{0, 300, 0, 0, 0, 5000}, {0, 600, 0, 0, 0, 5001}}, 1000, {}};
}
std::optional<fonts::ShapedRun> marked_cluster_shaper(const fonts::FaceTables&, std::string_view) {
    return fonts::ShapedRun{{{0, 600, 0, 0, 0, 68}, {0, 600, 0, 0, 0, 69}, {0, 0, 0, 0, 0, 5001}}, 1000, {}};
}

TEST(ShapedText, ClustersThatDoNotReadBackInOrderCarryTheirTextAsReplacementText) {
    const std::vector<std::uint8_t> face = dejavu_sans();
    if (face.empty()) GTEST_SKIP() << "DejaVu Sans is not installed";
    const auto advance = hmtx_advances(face);
    const auto item = [&](std::uint16_t glyph, std::int64_t shaped) { return shown_glyph(advance, glyph, shaped); };
    const struct {
        const char* name;
        fonts::ShapeTextRunFn shaper;
        std::string tj;
        std::map<std::uint16_t, std::string> texts;
    } cases[] = {
        // Shown as "ba" (a pre-base matra moved in front of its consonant).
        {"swapped", swapped_cluster_shaper,
         "/Span <</ActualText (ab)>> BDC\n[" + item(69, 600) + " " + item(68, 600) + "] TJ\nEMC\n",
         {{68, "a"}, {69, "b"}}},
        // The first glyph stands for the whole cluster; the second, a conjunct, for nothing of its
        // own, but it is embedded all the same.
        {"conjunct", conjunct_cluster_shaper,
         "/Span <</ActualText (ab)>> BDC\n[" + item(5000, 300) + " " + item(5001, 600) + "] TJ\nEMC\n",
         {{5000, "ab"}, {5001, ""}}},
        // A mark without a text that takes no room: the glyphs read back as written.
        {"mark", marked_cluster_shaper, "[" + item(68, 600) + " " + item(69, 600) + " " + item(5001, 0) + "] TJ\n",
         {{68, "a"}, {69, "b"}, {5001, ""}}},
    };
    for (const auto& c : cases) {
        const auto run = shape_text_for_pdf(registered_face(face), "ab", canvas::pt_from_milli(10000), c.shaper);
        ASSERT_TRUE(run) << c.name;
        EXPECT_EQ(*run->tj, c.tj) << c.name;
        EXPECT_EQ(*run->glyph_texts, c.texts) << c.name;
    }
}

// "ab ab": the first word shown swapped, the second as written (DejaVu Sans maps " " to 3).
std::optional<fonts::ShapedRun> two_words_shaper(const fonts::FaceTables&, std::string_view) {
    return fonts::ShapedRun{
        {{0, 600, 0, 0, 0, 69}, {0, 600, 0, 0, 0, 68}, {2, 300, 0, 0, 0, 3}, {3, 600, 0, 0, 0, 68}, {4, 600, 0, 0, 0, 69}},
        1000, {}};
}

TEST(ShapedText, ReplacementTextCoversOneWordWithoutTheSpaceAfterIt) {
    const std::vector<std::uint8_t> face = dejavu_sans();
    if (face.empty()) GTEST_SKIP() << "DejaVu Sans is not installed";
    const auto advance = hmtx_advances(face);
    const auto item = [&](std::uint16_t glyph, std::int64_t shaped) { return shown_glyph(advance, glyph, shaped); };
    const auto run = shape_text_for_pdf(registered_face(face), "ab ab", canvas::pt_from_milli(10000), two_words_shaper);
    ASSERT_TRUE(run);
    EXPECT_EQ(*run->tj, "/Span <</ActualText (ab)>> BDC\n[" + item(69, 600) + " " + item(68, 600) + "] TJ\nEMC\n[" +
                            item(3, 300) + " " + item(68, 600) + " " + item(69, 600) + "] TJ\n");
}

// The writer shows a registered face's runs through the listed form: the same operators, and
// texts that give the same ToUnicode entries once merged, as the encoder's own form.
TEST(ShapedText, TheWritersListedShowAgreesWithTheEncodedRun) {
    const std::vector<std::uint8_t> face = dejavu_sans();
    if (face.empty()) GTEST_SKIP() << "DejaVu Sans is not installed";
    const struct {
        const char* name;
        fonts::ShapeTextRunFn shaper;
        std::string_view text;
    } cases[] = {
        {"offsets and a missing glyph", fixed_shaper, "\xF3\xB0\x80\x80" "abc"},
        {"marks in clusters", cluster_shaper, "a\xCC\x81" "e\xCC\x81"},
        {"swapped cluster", swapped_cluster_shaper, "ab"},
        {"conjunct without a text", conjunct_cluster_shaper, "ab"},
        {"mark without a text", marked_cluster_shaper, "ab"},
        {"two words", two_words_shaper, "ab ab"},
        {"raised marks and a control", marked_shaper, "abc\xE2\x80\xAC"},
    };
    for (const auto& c : cases) {
        fonts::FontRegistry registry;
        registry.faces.push_back(registered_face(face));
        registry.shape_text_run = c.shaper;
        const canvas::Pt size = canvas::pt_from_milli(11000);
        const auto encoded = shape_text_for_pdf(registry.faces[0], c.text, size, c.shaper);
        const auto shown = shape_run_show(registry, registry.faces[0], c.text, size.value, nullptr);
        ASSERT_TRUE(encoded) << c.name;
        ASSERT_TRUE(shown.show && shown.glyph_texts) << c.name;
        EXPECT_EQ(*shown.show, *encoded->tj) << c.name;
        GlyphTexts merged;
        for (const auto& [glyph, text] : *shown.glyph_texts) add_glyph_text(merged, glyph, text);
        EXPECT_EQ(merged, *encoded->glyph_texts) << c.name;
    }
}

TEST(ShapedText, AnEmptyGlyphTextGivesWayToALaterOne) {
    GlyphTexts texts;
    add_glyph_text(texts, 7, "");
    add_glyph_text(texts, 8, "x");
    add_glyph_text(texts, 7, "ab");
    add_glyph_text(texts, 8, "y");
    add_glyph_text(texts, 7, "c");
    add_glyph_text(texts, 9, "");
    EXPECT_EQ(texts, (GlyphTexts{{7, "ab"}, {8, "x"}, {9, ""}}));
}

TEST(ShapedText, RaisedGlyphsTakeTheTextRiseAndControlsAreLeftOut) {
    const std::vector<std::uint8_t> face = dejavu_sans();
    if (face.empty()) GTEST_SKIP() << "DejaVu Sans is not installed";
    const auto advance = hmtx_advances(face);
    const auto run = shape_text_for_pdf(registered_face(face), "abc\xE2\x80\xAC", canvas::pt_from_milli(12000), marked_shaper);
    ASSERT_TRUE(run);
    const std::string mark = format_tj_adjustment(300, 1000);
    EXPECT_EQ(*run->tj, "[<0012> " + format_tj_adjustment(advance(0x12) - 600, 1000) + "] TJ\n3 Ts\n[" + mark +
                            " <0034> " + format_tj_adjustment(advance(0x34) - 300, 1000) + "] TJ\n-1.2 Ts\n[" + mark +
                            " <0035> " + format_tj_adjustment(advance(0x35) - 300, 1000) + "] TJ\n0 Ts\n");
    EXPECT_EQ(*run->glyph_texts, (std::map<std::uint16_t, std::string>{{0x12, "a"}, {0x34, "b"}, {0x35, "c"}}));
}

TEST(DocumentIdentifier, FallbackIdIsStableAndSensitive) {
    const std::string base = fallback_document_id(PdfProfile::PdfA2b, PdfVersion::V1_7, std::string("en"),
                                                  std::nullopt, 3, 20, 4000);
    EXPECT_EQ(base, "F502F85254B97CDB6E9EC2D9F5070100");  // computed independently
    EXPECT_EQ(base, fallback_document_id(PdfProfile::PdfA2b, PdfVersion::V1_7, std::string("en"), std::nullopt, 3, 20,
                                         4000));
    const std::string variants[] = {
        fallback_document_id(PdfProfile::PdfA2b, PdfVersion::V1_7, std::string("en"), std::string(""), 3, 20, 4000),
        fallback_document_id(PdfProfile::PdfA2b, PdfVersion::V1_7, std::string("en"), std::nullopt, 4, 20, 4000),
        fallback_document_id(PdfProfile::PdfA2b, PdfVersion::V1_7, std::string("en"), std::nullopt, 3, 20, 4001),
    };
    for (const std::string& other : variants) {
        EXPECT_NE(other.substr(0, 16), base.substr(0, 16));
        EXPECT_NE(other.substr(16), base.substr(16));
    }
    for (char c : base) EXPECT_TRUE((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'));

    std::array<std::uint8_t, 16> bytes{};
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(0xF0 + i);
    EXPECT_EQ(format_uuid_v8(bytes), "uuid:f0f1f2f3-f4f5-86f7-b8f9-fafbfcfdfeff");
}

}  // namespace
}  // namespace qm::pdf
