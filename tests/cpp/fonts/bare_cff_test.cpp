#include "fonts/bare_cff.h"

#include <gtest/gtest.h>

#include <string>

#include "font_builder.h"
#include "fonts/outline_path.h"
#include "fonts/registry.h"

namespace qm::fonts {
namespace {

using namespace test;

// The 'CFF ' table of an OpenType face, as a PDF file would embed it bare.
ByteVec cff_table_of(const ByteVec& face) {
    auto dir = parse_sfnt_face_tables(face, 0);
    const auto table = dir.is_ok() ? find_sfnt_table(*dir, make_tag("CFF ")) : std::nullopt;
    return table ? ByteVec(table->begin(), table->end()) : ByteVec{};
}

TEST(BareCff, AFaceOfItsOwnDrawsTheSameOutlines) {
    const ByteVec original = read_file(std::string(QM_FIXTURES_DIR) + "/fonts/small_cff.otf");
    const ByteVec cff = cff_table_of(original);
    ASSERT_FALSE(cff.empty());
    auto face = opentype_from_bare_cff(cff);
    ASSERT_TRUE(face.has_value());
    auto dir = parse_sfnt_face_tables(*face, 0);
    ASSERT_TRUE(dir.is_ok());
    EXPECT_EQ(*TableReader(*find_sfnt_table(*dir, make_tag("head"))).u16(18), 1000);
    EXPECT_EQ(*TableReader(*find_sfnt_table(*dir, make_tag("maxp"))).u16(4), 2);
    auto original_dir = parse_sfnt_face_tables(original, 0);
    std::vector<GlyphOutlineSegment> expected, drawn;
    EXPECT_EQ(glyph_outline_path(*dir, 1, drawn), glyph_outline_path(*original_dir, 1, expected));
    EXPECT_EQ(drawn, expected);
    EXPECT_FALSE(drawn.empty());
    // A name-keyed program's glyph ids are its CIDs.
    EXPECT_EQ(cff_glyph_ids_by_cid(*dir), std::nullopt);
    FontRegistry registry;
    EXPECT_TRUE(register_font_data(registry, std::move(*face), "Bare", FontSourceKind::PdfEmbeddedFont).is_ok());
}

TEST(BareCff, CidKeyedProgramsFindGlyphsThroughTheirCharset) {
    const ByteVec face = opentype_from_bare_cff(cff_table_of(padded_cid_face())).value_or(ByteVec{});
    auto dir = parse_sfnt_face_tables(face, 0);
    ASSERT_TRUE(dir.is_ok());
    // The fixture's glyphs are CIDs 0 to 3 in order.
    EXPECT_EQ(cff_glyph_ids_by_cid(*dir), (std::vector<std::uint16_t>{0, 1, 2, 3}));
}

TEST(BareCff, WhatIsNoUsableProgramMakesNoFace) {
    ByteVec cff = cff_table_of(read_file(std::string(QM_FIXTURES_DIR) + "/fonts/small_cff.otf"));
    ByteVec cff2 = cff;
    cff2[0] = 2;
    const ByteVec truncated(cff.begin(), cff.begin() + static_cast<std::ptrdiff_t>(cff.size() / 2));
    const struct {
        const char* name;
        ByteVec bytes;
    } cases[] = {
        {"empty", {}},
        {"a Type 1 program", ByteVec{'%', '!', 'P', 'S', '-', 'A', 'd', 'o', 'b', 'e'}},
        {"another major version", cff2},
        {"cut short", truncated},
    };
    for (const auto& c : cases) EXPECT_EQ(opentype_from_bare_cff(c.bytes), std::nullopt) << c.name;
}

}  // namespace
}  // namespace qm::fonts
