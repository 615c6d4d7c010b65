#include "fonts/face_tables.h"

#include <gtest/gtest.h>

#include "font_builder.h"
#include "fonts/face_data.h"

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

TEST(FaceTables, BytesWithoutAFaceGiveNone) {
    const ByteVec face = face_with(3, 1, 1000, 10);
    const FaceData junk(ByteVec(face.size(), 0x41));
    EXPECT_EQ(junk.tables(), nullptr);
    EXPECT_EQ(junk.cmap(), FaceCmap{});
    EXPECT_FALSE(read_face_tables(ByteVec(face.size(), 0x41)).has_value());
}

}  // namespace
}  // namespace qm::fonts
