#include "fonts/face_tables.h"

#include <gtest/gtest.h>

#include <string>

#include "font_builder.h"
#include "fonts/face_data.h"
#include "fonts/font_text.h"
#include "fonts/glyph_source_texts.h"

namespace qm::fonts {
namespace {

using namespace test;

// A face mapping 'A' to glyph 3 through one format-4 subtable of the given encoding record.
ByteVec face_with(std::uint16_t platform, std::uint16_t encoding, std::uint16_t upem, std::uint16_t glyphs) {
    const ByteVec cmap = cmap_table({{platform, encoding, cmap_format4({{'A', 'A', 3 - 'A'}})}});
    return minimal_face({{"cmap", cmap}}, upem, glyphs);
}

TEST(FaceTables, FaceDataParsesItsTablesOnceIntoItsOwnBytes) {
    const FaceData data(face_with(3, 1, 2048, 10));
    const FaceTables* tables = data.tables();
    ASSERT_NE(tables, nullptr);
    EXPECT_EQ(data.tables(), tables);
    EXPECT_EQ(tables->dir.font_data.data(), data.bytes().data());
    EXPECT_EQ(&data.cmap(), &tables->cmap);
    EXPECT_EQ(tables->glyph('A'), std::optional<std::uint16_t>(3));
    EXPECT_EQ(tables->units_per_em, 2048);
    EXPECT_EQ(tables->metrics.num_glyphs, 10);
}

// ASCII glyphs are read once with the cmap: they must answer as the subtable does, for mapped
// and unmapped characters and for a range that crosses out of ASCII.
TEST(FaceTables, AsciiGlyphsAnswerAsTheCmapDoes) {
    const ByteVec cmap = cmap_table(
        {{3, 1, cmap_format4({{' ', ' ', 1 - ' '}, {'0', '9', 2 - '0'}, {'a', 'z', 12 - 'a'}, {0x7E, 0x85, 40 - 0x7E}})}});
    const FaceData data(minimal_face({{"cmap", cmap}}, 1000, 60));
    const FaceTables* tables = data.tables();
    ASSERT_NE(tables, nullptr);
    for (std::uint32_t c = 0; c < 0x90; ++c)
        EXPECT_EQ(tables->glyph(c), face_cmap_unicode_glyph(tables->cmap, tables->dir.font_data, c)) << c;
    EXPECT_EQ(tables->glyph('b'), std::optional<std::uint16_t>(13));
    EXPECT_EQ(tables->glyph(0x7F), std::optional<std::uint16_t>(41));
    EXPECT_EQ(tables->glyph('A'), std::nullopt);
}

TEST(FaceTables, TextCoverageIsEveryCharactersCoverage) {
    // Below and above the characters whose answers are kept as bits.
    const ByteVec cmap = cmap_table({{3, 1, cmap_format4({{' ', ' ', 1 - ' '}, {'0', '9', 2 - '0'}, {'a', 'z', 12 - 'a'},
                                                          {0x7E, 0x85, 40 - 0x7E}, {0x2014, 0x2014, 50 - 0x2014}})}});
    const FaceData data(minimal_face({{"cmap", cmap}}, 1000, 60));
    struct Case {
        std::string text;
        bool covered;
    };
    const Case cases[] = {
        {"abc 123", true},     {"", false},           {"abC", false},       {"a\xE2\x80\x94" "b", true},
        {"a\xE2\x80\x95", false}, {"\xC2\x80z", true}, {"a\xFF", false}, {"Ab", false},
    };
    for (const Case& c : cases) {
        bool each = !c.text.empty();
        fonts::for_each_char(c.text, [&](char32_t ch, std::size_t, std::size_t) { each = each && data.covers(ch); });
        EXPECT_EQ(data.covers_text(c.text), c.covered) << c.text;
        EXPECT_EQ(each, c.covered) << c.text;
    }
}

TEST(FaceTables, BytesWithoutAFaceGiveNone) {
    const ByteVec face = face_with(3, 1, 1000, 10);
    const FaceData junk(ByteVec(face.size(), 0x41));
    EXPECT_EQ(junk.tables(), nullptr);
    EXPECT_EQ(junk.cmap(), FaceCmap{});
    EXPECT_FALSE(read_face_tables(ByteVec(face.size(), 0x41)).has_value());
}

// tests/fixtures/fonts/shaping/shaping_test.ttf, glyph ids in the order of its generator.
constexpr std::uint16_t kNotdef = 0, kA = 2, kF = 4, kFI = 6, kLowerA = 7, kD = 10, kAacute = 13,
                        kParenRight = 15, kOneNumr = 19, kTwoDnom = 20, kFractionAlt = 21, kBehInit = 25,
                        kTehFina = 35, kX = 38;

std::u32string text_of(const GlyphSourceTexts& texts, std::uint16_t glyph) {
    const auto code_points = texts.of(glyph);
    return std::u32string(code_points.begin(), code_points.end());
}

TEST(FaceTables, SourceTextsCmapThenTheSubstitutionsThatMakeEachGlyph) {
    const test::ByteVec font = test::read_file(std::string(QM_FIXTURES_DIR) + "/fonts/shaping/shaping_test.ttf");
    const auto face = read_face_tables(font);
    ASSERT_TRUE(face);
    const GlyphSourceTexts& texts = face->source_texts();
    EXPECT_EQ(&texts, &face->source_texts());  // made once
    const struct {
        std::uint16_t glyph;
        std::u32string text;
    } cases[] = {
        {kA, U"A"},
        {kAacute, U"\u00C1"},
        // A ligature stands for its components, single substitutions for what they replace.
        {kFI, U"fi"},
        {kOneNumr, U"1"},
        {kTwoDnom, U"2"},
        {kFractionAlt, U"\u2044"},
        {kBehInit, U"\u0628"},
        {kTehFina, U"\u062A"},
        // A glyph the cmap maps keeps its character, whatever substitution also makes it.
        {kD, U"d"},
        {kParenRight, U")"},
        {kX, U"x"},
        {kLowerA, U"a"},
        {kF, U"f"},
        {kNotdef, U""},
    };
    for (const auto& c : cases) EXPECT_EQ(text_of(texts, c.glyph), c.text) << c.glyph;
    EXPECT_TRUE(texts.of(60000).empty());
}

TEST(FaceTables, SourceTextsAFaceWithoutSubstitutionsHasItsCmap) {
    const test::ByteVec cmap = test::cmap_table({{3, 1, test::cmap_format4({{'A', 'C', 3 - 'A'}})}});
    const test::ByteVec font = test::minimal_face({{"cmap", cmap}}, 1000, 8);
    const auto face = read_face_tables(font);
    ASSERT_TRUE(face);
    EXPECT_EQ(text_of(face->source_texts(), 4), U"B");
    EXPECT_TRUE(face->source_texts().of(6).empty());
}

}  // namespace
}  // namespace qm::fonts
