#include "fonts/post_glyph_names.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "font_builder.h"

namespace qm::fonts {
namespace {

using namespace test;

std::vector<std::string> names_of(const ByteVec& face) {
    auto dir = parse_sfnt_face_tables(face, 0);
    EXPECT_TRUE(dir.is_ok());
    return dir.is_ok() ? post_glyph_names(dir.value()) : std::vector<std::string>{};
}

// A format 2.0 table: the given glyph name indexes, then the strings.
ByteVec post_v2(const std::vector<std::uint16_t>& indexes, const std::vector<std::string>& strings) {
    BE t;
    t.u32(0x00020000).zeros(28).u16(static_cast<std::uint32_t>(indexes.size()));
    for (const std::uint16_t index : indexes) t.u16(index);
    for (const std::string& s : strings) {
        t.u8(static_cast<std::uint32_t>(s.size()));
        for (const char c : s) t.u8(static_cast<std::uint8_t>(c));
    }
    return t.b;
}

TEST(PostGlyphNames, StandardOrderAndOwnStrings) {
    // Indexes below 258 name standard Macintosh glyphs; from 258 on, the strings in order; an
    // index past the strings, or a string cut short by the table's end, names nothing.
    ByteVec cut = post_v2({0, 3, 258, 259, 260, 36}, {"alpha", "beta"});
    cut.push_back(9);
    cut.push_back('g');
    const std::vector<std::string> names = names_of(minimal_face({{"post", cut}}));
    EXPECT_EQ(names, (std::vector<std::string>{".notdef", "space", "alpha", "beta", "", "A"}));
    EXPECT_EQ(names_of(minimal_face({{"post", BE().u32(0x00010000).zeros(28).b}})).at(257), "dcroat");
    EXPECT_TRUE(names_of(minimal_face({{"post", BE().u32(0x00030000).zeros(28).b}})).empty());
    EXPECT_TRUE(names_of(minimal_face({{"post", BE().u32(0x00020000).zeros(28).u16(4).u16(0).b}})).empty());
    EXPECT_TRUE(names_of(minimal_face()).empty());
}

TEST(PostGlyphNames, AnInstalledFaceAgreesWithItsGlyphOrder) {
    QM_REQUIRE_FILE(kDejaVuSans);
    const std::vector<std::string> names = names_of(read_file(kDejaVuSans));
    ASSERT_EQ(names.size(), 6253u);
    EXPECT_EQ(names[3], "space");
    EXPECT_EQ(names[139], "Eacute");
    EXPECT_EQ(names[300], "Umacron");
    EXPECT_EQ(names[1000], "uni0453");
}

TEST(PostGlyphNames, CharactersOfStandardNames) {
    EXPECT_EQ(mac_standard_glyph_character("Eacute"), U'\u00C9');
    EXPECT_EQ(mac_standard_glyph_character("space"), U' ');
    EXPECT_EQ(mac_standard_glyph_character("dcroat"), U'\u0111');
    EXPECT_EQ(mac_standard_glyph_character("nonmarkingreturn"), std::nullopt);
    EXPECT_EQ(mac_standard_glyph_character("alpha"), std::nullopt);
}

}  // namespace
}  // namespace qm::fonts
