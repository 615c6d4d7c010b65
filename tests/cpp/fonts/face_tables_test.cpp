#include "fonts/face_tables.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "font_builder.h"

namespace qm::fonts {
namespace {

using namespace test;

// A face mapping 'A' to glyph 3 through one format-4 subtable of the given encoding record.
ByteVec face_with(std::uint16_t platform, std::uint16_t encoding, std::uint16_t upem, std::uint16_t glyphs) {
    const ByteVec cmap = cmap_table({{platform, encoding, cmap_format4({{'A', 'A', 3 - 'A'}})}});
    return minimal_face({{"cmap", cmap}}, upem, glyphs);
}

TEST(FaceTables, UnchangedBytesAreParsedOnceAndCopiesApart) {
    const ByteVec face = face_with(3, 1, 1000, 10);
    const ByteVec copy = face;
    const auto first = shared_face_tables(face);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(shared_face_tables(face), first);
    const auto other = shared_face_tables(copy);
    ASSERT_NE(other, nullptr);
    EXPECT_NE(other, first);
    EXPECT_EQ(other->dir.font_data.data(), copy.data());
    EXPECT_EQ(other->glyph('A'), std::optional<std::uint16_t>(3));
}

// Bytes freed and replaced by another font of the same length at the same address must not get
// the tables of the font that was there before.
TEST(FaceTables, BytesRewrittenInPlaceAreReadAgain) {
    const ByteVec before = face_with(3, 1, 1000, 10);
    struct Case {
        const char* name;
        ByteVec after;
    };
    const Case cases[] = {
        {"cmap encoding record", face_with(3, 0, 1000, 10)},
        {"head units per em", face_with(3, 1, 2048, 10)},
        {"maxp glyph count", face_with(3, 1, 1000, 12)},
        {"not a font", ByteVec(before.size(), 0x41)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(c.after.size(), before.size());
        ByteVec buffer = before;
        ASSERT_NE(shared_face_tables(buffer), nullptr);
        std::copy(c.after.begin(), c.after.end(), buffer.begin());
        const auto reread = shared_face_tables(buffer);
        // What the rewritten bytes hold, read without the kept faces.
        const auto expected = parse_sfnt_face_tables(c.after, 0);
        ASSERT_EQ(reread != nullptr, expected.is_ok());
        if (!expected) continue;
        EXPECT_EQ(reread->cmap, read_face_cmap(*expected));
        EXPECT_EQ(reread->units_per_em, face_units_per_em(*expected));
        EXPECT_EQ(reread->metrics.num_glyphs, read_horizontal_metrics(*expected).num_glyphs);
    }
}

}  // namespace
}  // namespace qm::fonts
