#include "fonts/sfnt.h"

#include <gtest/gtest.h>

#include "font_builder.h"

namespace qm::fonts {
namespace {

using namespace test;

std::optional<SfntParseError> parse_error(const ByteVec& data, std::uint32_t index = 0) {
    auto r = parse_sfnt_face_tables(data, index);
    if (r) return std::nullopt;
    return r.error();
}

ByteVec with_head(std::uint16_t upem, std::uint32_t magic = 0x5F0F3CF5) {
    ByteVec head = head_table(upem);
    set_u32(head, 12, magic);
    return minimal_face({{"head", head}});
}

TEST(SfntParse, ErrorsTable) {
    ByteVec two_cmaps = build_sfnt({{"head", head_table()}, {"hhea", hhea_table(1, -1, 0, 1)}, {"maxp", maxp_table(1)},
                                    {"cmap", ByteVec(4)}, {"cmap", ByteVec(4)}});
    ByteVec no_hhea_bad_magic = build_sfnt({{"head", ByteVec(54)}, {"maxp", maxp_table(1)}});
    ByteVec zero_glyphs = minimal_face({{"maxp", maxp_table(0)}});
    ByteVec short_head_table = head_table();
    short_head_table.resize(53);
    ByteVec short_head = minimal_face({{"head", short_head_table}});
    ByteVec no_tables = build_sfnt({});
    BE ttcf_short;
    ttcf_short.tag("ttcf").u32(0x00010000);
    BE ttc_zero;
    ttc_zero.tag("ttcf").u32(0x00010000).u32(0);
    struct Case {
        const char* name;
        ByteVec data;
        std::uint32_t index;
        std::optional<SfntParseError> expected;
    };
    const Case cases[] = {
        {"three bytes", {0, 1, 0}, 0, SfntParseError::UnknownVersion},
        {"unknown version", build_sfnt({}, 0x12345678), 0, SfntParseError::UnknownVersion},
        {"ttcf with 4 more bytes", ttcf_short.b, 0, SfntParseError::Malformed},
        {"collection of no faces", ttc_zero.b, 0, SfntParseError::FaceIndexOutOfRange},
        {"single face index 1", minimal_face(), 1, SfntParseError::FaceIndexOutOfRange},
        {"duplicate cmap", two_cmaps, 0, SfntParseError::Malformed},
        {"presence before validity", no_hhea_bad_magic, 0, SfntParseError::MissingRequiredTable},
        {"no tables", no_tables, 0, SfntParseError::MissingRequiredTable},
        {"upem 15", with_head(15), 0, SfntParseError::InvalidRequiredTable},
        {"upem 16385", with_head(16385), 0, SfntParseError::InvalidRequiredTable},
        {"bad magic", with_head(1000, 0x5F0F3CF4), 0, SfntParseError::InvalidRequiredTable},
        {"numGlyphs 0", zero_glyphs, 0, SfntParseError::InvalidRequiredTable},
        {"head 53 bytes", short_head, 0, SfntParseError::InvalidRequiredTable},
        {"upem 16", with_head(16), 0, std::nullopt},
        {"upem 16384", with_head(16384), 0, std::nullopt},
        {"OTTO version", build_sfnt({{"head", head_table()}, {"hhea", hhea_table(1, -1, 0, 1)}, {"maxp", maxp_table(1)}},
                                    0x4F54544F),
         0, std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(parse_error(c.data, c.index), c.expected) << c.name;
}

TEST(SfntParse, TableEndingAtDataEndIsAcceptedOneMoreByteIsNot) {
    ByteVec face = minimal_face({{"zzzz", ByteVec(4, 7)}});
    // The last table is 'zzzz' at the very end of the data.
    const std::size_t rec = 12 + 16 * 3;
    auto dir = parse_sfnt_face_tables(face, 0);
    ASSERT_TRUE(dir.is_ok());
    ASSERT_EQ(find_sfnt_table(*dir, make_tag("zzzz"))->size(), 4u);
    set_u32(face, rec + 12, 5);
    EXPECT_EQ(parse_error(face), SfntParseError::Malformed);
}

TEST(SfntParse, CollectionFaceOffsetsCountFromFileStart) {
    ByteVec face = minimal_face({{"zzzz", ByteVec{1, 2, 3, 4}}});
    BE ttc;
    ttc.tag("ttcf").u32(0x00010000).u32(1).u32(16);
    ByteVec data = ttc.b;
    // Shift every table offset of the face by the 16-byte collection header.
    for (std::size_t i = 0; i < 4; ++i) {
        const std::size_t rec = 12 + 16 * i;
        const std::uint32_t off = (face[rec + 8] << 24) | (face[rec + 9] << 16) | (face[rec + 10] << 8) | face[rec + 11];
        set_u32(face, rec + 8, off + 16);
    }
    data.insert(data.end(), face.begin(), face.end());
    auto dir = parse_sfnt_face_tables(data, 0);
    ASSERT_TRUE(dir.is_ok());
    ASSERT_EQ(find_sfnt_table(*dir, make_tag("zzzz"))->size(), 4u);
    EXPECT_EQ((*find_sfnt_table(*dir, make_tag("zzzz")))[3], 4);
    EXPECT_EQ(parse_error(data, 1), SfntParseError::FaceIndexOutOfRange);
}

// Table checksums sum big-endian words; a last partial word is padded with zero bytes, and
// the sum wraps, also over tables of many words with every byte at its largest.
TEST(SfntChecksum, WordsAreBigEndianAndTheLastIsZeroPadded) {
    ByteVec counting;
    for (int word = 0; word < 300; ++word) counting.insert(counting.end(), {0x01, 0x02, 0x03, 0x04});
    const struct {
        ByteVec data;
        std::uint32_t sum;
    } cases[] = {
        {ByteVec(1024, 0xFF), 0xFFFFFF00u},
        {ByteVec(2051, 0xFF), 0xFFFFFD00u},
        {ByteVec(4100, 0x80), 0x82828080u},
        {counting, 0x2E5B88B0u},
        {{}, 0},
        {{0x12}, 0x12000000u},
        {{0x12, 0x34, 0x56}, 0x12345600u},
        {{0x12, 0x34, 0x56, 0x78}, 0x12345678u},
        {{0x00, 0x00, 0x00, 0x01, 0xAB}, 0xAB000001u},
        {{0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x02, 0x03, 0x04}, 0x03040003u},
        {{0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x02}, 1},
    };
    for (const auto& c : cases) EXPECT_EQ(sfnt_checksum(c.data), c.sum) << c.data.size() << " bytes";
}

TEST(Hmtx, LastMetricRepeatsAndGlyphBoundIsMaxp) {
    ByteVec face = minimal_face({{"hhea", hhea_table(800, -200, 0, 3)}, {"hmtx", hmtx_table({500, 600, 700})}},
                                1000, 10);
    auto dir = parse_sfnt_face_tables(face, 0);
    ASSERT_TRUE(dir.is_ok());
    EXPECT_EQ(hmtx_advance_width(*dir, 1), 600);
    EXPECT_EQ(hmtx_advance_width(*dir, 7), 700);
    EXPECT_EQ(hmtx_advance_width(*dir, 10), std::nullopt);
    ByteVec no_metrics = minimal_face({{"hhea", hhea_table(800, -200, 0, 0)}, {"hmtx", hmtx_table({500})}});
    EXPECT_EQ(hmtx_advance_width(*parse_sfnt_face_tables(no_metrics, 0), 0), std::nullopt);
}

std::int16_t kern_of(const ByteVec& kern, int l, int r) {
    ByteVec face = minimal_face({{"kern", kern}});
    return kern_table_pair_value(*parse_sfnt_face_tables(face, 0), l, r);
}

TEST(Kern, OpenTypeSubtables) {
    auto sub = [](std::uint8_t cov, std::vector<std::tuple<int, int, int>> pairs) {
        return kern_ot_subtable(cov, pairs, static_cast<std::uint16_t>(14 + 6 * pairs.size()));
    };
    const ByteVec sorted = sub(0x01, {{1, 2, -50}, {1, 5, 30}, {3, 1, 7}});
    EXPECT_EQ(kern_of(kern_ot({sorted}), 1, 2), -50);
    EXPECT_EQ(kern_of(kern_ot({sorted}), 3, 1), 7);
    EXPECT_EQ(kern_of(kern_ot({sorted}), 2, 1), 0);
    // Two horizontal subtables add up, saturating at the i16 limit.
    EXPECT_EQ(kern_of(kern_ot({sub(0x01, {{1, 2, 100}}), sub(0x03, {{1, 2, 20}})}), 1, 2), 120);
    EXPECT_EQ(kern_of(kern_ot({sub(0x01, {{1, 2, 30000}}), sub(0x01, {{1, 2, 30000}})}), 1, 2), 32767);
    // Vertical (bit 0 clear) and cross-stream (bit 2) subtables contribute nothing.
    EXPECT_EQ(kern_of(kern_ot({sub(0x00, {{1, 2, 100}})}), 1, 2), 0);
    EXPECT_EQ(kern_of(kern_ot({sub(0x05, {{1, 2, 100}})}), 1, 2), 0);
    // A lone subtable whose stored length is 0 still reads to the end of the table.
    EXPECT_EQ(kern_of(kern_ot({kern_ot_subtable(0x01, {{1, 2, -9}}, 0)}), 1, 2), -9);
    // With two subtables a stored length below 6 ends the walk.
    EXPECT_EQ(kern_of(kern_ot({kern_ot_subtable(0x01, {{1, 2, -9}}, 0), sub(0x01, {{1, 2, 5}})}), 1, 2), 0);
}

TEST(Kern, ClassFormatAndAppleFormats) {
    // OpenType format 2: left class table at 14, right at 22, kerning array at 30.
    BE f2;
    f2.u16(0).u16(0).u8(2).u8(0x01);             // header, length patched below
    f2.u16(4).u16(14).u16(22).u16(30);           // rowWidth, offsets
    f2.u16(10).u16(2).u16(30).u16(34);           // left classes: glyphs 10,11 -> rows 30, 34
    f2.u16(20).u16(2).u16(0).u16(2);             // right classes: glyphs 20,21 -> 0, 2
    f2.i16(-11).i16(-12).i16(-21).i16(-22);      // array rows at 30 and 34
    set_u16(f2.b, 2, static_cast<std::uint32_t>(f2.size()));
    EXPECT_EQ(kern_of(kern_ot({f2.b}), 10, 21), -12);
    EXPECT_EQ(kern_of(kern_ot({f2.b}), 11, 20), -21);
    EXPECT_EQ(kern_of(kern_ot({f2.b}), 12, 20), 0);  // left value 0 is below the array offset

    // Apple layout: format 3 with two kerning values.
    BE f3;
    f3.u32(0).u16(0x0003).u16(0);              // length patched, coverage: horizontal, format 3
    f3.u16(3).u8(2).u8(2).u8(2).u8(0);         // glyphCount 3, value/left/right counts 2, flags
    f3.i16(0).i16(-40);                        // kernValue
    f3.u8(0).u8(1).u8(0);                      // leftClass per glyph
    f3.u8(0).u8(0).u8(1);                      // rightClass per glyph
    f3.u8(0).u8(0).u8(0).u8(1);                // kernIndex
    set_u32(f3.b, 0, static_cast<std::uint32_t>(f3.size()));
    BE apple;
    apple.u32(0x00010000).u32(1).bytes(f3.b);
    EXPECT_EQ(kern_of(apple.b, 1, 2), -40);
    EXPECT_EQ(kern_of(apple.b, 0, 2), 0);
    EXPECT_EQ(kern_of(apple.b, 1, 3), 0);  // beyond glyphCount
    // The same subtable flagged vertical (0x80) or cross-stream (0x40) is skipped.
    for (std::uint8_t flag : {0x80, 0x40}) {
        BE skipped;
        ByteVec body = f3.b;
        body[4] = flag;
        skipped.u32(0x00010000).u32(1).bytes(body);
        EXPECT_EQ(kern_of(skipped.b, 1, 2), 0) << int(flag);
    }
}

TEST(NameRecords, SkipsOtherPlatformsAndStringsPastTheEnd) {
    BE name;
    name.u16(0).u16(3).u16(6 + 36);
    name.u16(3).u16(1).u16(0x409).u16(1).u16(4).u16(0);   // "Ab" in UTF-16
    name.u16(5).u16(1).u16(0x409).u16(2).u16(2).u16(0);   // platform 5: skipped
    name.u16(1).u16(0).u16(0).u16(4).u16(8).u16(2);       // runs past the end
    name.u16(0x41).u16(0x62);
    ByteVec face = minimal_face({{"name", name.b}});
    auto records = read_name_records(*parse_sfnt_face_tables(face, 0));
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].platform_id, 3);
    EXPECT_EQ(records[0].name_id, 1);
    EXPECT_EQ(records[0].text.size(), 4u);
}

TEST(SfntRealFace, DejaVuSansTables) {
    QM_REQUIRE_FILE(kDejaVuSans);
    const ByteVec data = read_file(kDejaVuSans);
    auto dir = parse_sfnt_face_tables(data, 0);
    ASSERT_TRUE(dir.is_ok());
    EXPECT_EQ(face_units_per_em(*dir), 2048);
    // Values read with fontTools.
    EXPECT_EQ(hmtx_advance_width(*dir, 36), 1401);    // A
    EXPECT_EQ(hmtx_advance_width(*dir, 2948), 1303);  // Euro
    EXPECT_EQ(kern_table_pair_value(*dir, 36, 57), -131);  // A V
    std::uint64_t sum = 0;
    for (std::uint32_t g = 0; g < 6253; ++g) sum += hmtx_advance_width(*dir, static_cast<std::uint16_t>(g)).value_or(0);
    EXPECT_EQ(sum, 8746460u);
}

}  // namespace
}  // namespace qm::fonts
