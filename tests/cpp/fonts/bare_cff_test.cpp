#include "fonts/bare_cff.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <utility>
#include <vector>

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

TEST(BareCff, AdvancesComeFromTheCharstrings) {
    // The fixture's glyphs: .notdef at defaultWidthX, and one whose charstring gives its width.
    const ByteVec original = read_file(std::string(QM_FIXTURES_DIR) + "/fonts/small_cff.otf");
    const ByteVec face = opentype_from_bare_cff(cff_table_of(original)).value_or(ByteVec{});
    auto dir = parse_sfnt_face_tables(face, 0);
    auto original_dir = parse_sfnt_face_tables(original, 0);
    ASSERT_TRUE(dir.is_ok() && original_dir.is_ok());
    for (std::uint16_t glyph = 0; glyph < 2; ++glyph) {
        EXPECT_EQ(hmtx_advance_width(*dir, glyph), hmtx_advance_width(*original_dir, glyph)) << glyph;
    }
    // A CID-keyed program's widths come from its PDF font: every glyph stays one em wide.
    const ByteVec cid_face = opentype_from_bare_cff(cff_table_of(padded_cid_face())).value_or(ByteVec{});
    auto cid_dir = parse_sfnt_face_tables(cid_face, 0);
    ASSERT_TRUE(cid_dir.is_ok());
    EXPECT_EQ(hmtx_advance_width(*cid_dir, 3), 1000);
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

// A name-keyed program of `glyphs` empty glyphs: its charset and encoding are the predefined
// ones of these offsets, or, when `charset` or `encoding` bytes are given, those bytes.
struct NamedCff {
    std::size_t glyphs = 4;
    std::uint32_t charset_offset = 0;
    ByteVec charset;
    std::uint32_t encoding_offset = 0;
    ByteVec encoding;
    std::vector<ByteVec> strings;
    ByteVec extra_top;
};

ByteVec build_named_cff(const NamedCff& c) {
    const auto five_byte = [](BE& dict, std::size_t v, std::uint8_t op) {
        dict.u8(29).u32(static_cast<std::uint32_t>(v)).u8(op);
    };
    const ByteVec header = {1, 0, 4, 1};
    const ByteVec names = cff_index({{'F'}});
    const ByteVec strings = cff_index(c.strings);
    const ByteVec charstrings = cff_index(std::vector<ByteVec>(c.glyphs, ByteVec{14}));
    const std::size_t top_size = 3 * 6 + c.extra_top.size();
    const std::size_t body = header.size() + names.size() + cff_index({ByteVec(top_size)}).size() + strings.size() + 2;
    const std::size_t charset_at = body, encoding_at = charset_at + c.charset.size();
    const std::size_t charstrings_at = encoding_at + c.encoding.size();
    BE top;
    five_byte(top, charstrings_at, 17);
    five_byte(top, c.charset.empty() ? c.charset_offset : charset_at, 15);
    five_byte(top, c.encoding.empty() ? c.encoding_offset : encoding_at, 16);
    top.bytes(c.extra_top);
    BE out;
    out.bytes(header).bytes(names).bytes(cff_index({top.b})).bytes(strings).u16(0);
    out.bytes(c.charset).bytes(c.encoding).bytes(charstrings);
    return out.b;
}

std::array<std::string, 256> names_at(std::initializer_list<std::pair<std::size_t, std::string>> entries) {
    std::array<std::string, 256> out;
    for (const auto& [code, name] : entries) out[code] = name;
    return out;
}

TEST(BareCff, GlyphNamesComeFromTheCharsetAndTheEncodingFromTheProgram) {
    NamedCff iso_adobe;
    iso_adobe.glyphs = 5;
    NamedCff expert;
    expert.charset_offset = 1;
    expert.encoding_offset = 1;
    // Format 0 charset: SID 34 ("A"), the first custom string, and a SID past the strings.
    NamedCff custom;
    custom.charset = {0, 0, 34, 1, 135, 1, 244};
    custom.strings = {{'A', 'l', 'p', 'h', 'a'}};
    // Format 0 encoding with a supplement: codes 66, 65, 67 for glyphs 1 to 3; 200 for SID 34.
    custom.encoding = {0x80, 3, 66, 65, 67, 1, 200, 0, 34};
    NamedCff ranges = custom;
    // Format 1: codes 97 and 98, then 250 and on, for consecutive glyphs; the range past 255 ends there.
    ranges.encoding = {1, 2, 97, 1, 255, 4};
    const struct {
        const char* name;
        NamedCff program;
        std::vector<std::string> glyph_names;
        std::array<std::string, 256> encoding;
    } cases[] = {
        {"ISOAdobe charset, StandardEncoding", iso_adobe, {".notdef", "space", "exclam", "quotedbl", "numbersign"},
         names_at({{32, "space"}, {65, "A"}, {97, "a"}, {161, "exclamdown"}, {251, "germandbls"}})},
        {"Expert charset, ExpertEncoding", expert, {".notdef", "space", "exclamsmall", "Hungarumlautsmall"},
         names_at({{32, "space"}, {33, "exclamsmall"}, {34, "Hungarumlautsmall"}, {65, "asuperior"},
                   {87, "fi"}, {189, "onehalf"}, {201, "onesuperior"}, {255, "Ydieresissmall"}})},
        {"custom charset and encoding", custom, {".notdef", "A", "Alpha", ""},
         names_at({{66, "A"}, {65, "Alpha"}, {200, "A"}})},
        {"encoding ranges", ranges, {".notdef", "A", "Alpha", ""}, names_at({{97, "A"}, {98, "Alpha"}, {255, ""}})},
    };
    for (const auto& c : cases) {
        const auto read = cff_glyph_names(build_named_cff(c.program));
        ASSERT_TRUE(read.has_value()) << c.name;
        EXPECT_EQ(read->glyph_names, c.glyph_names) << c.name;
        std::array<std::string, 256> expected = c.encoding;
        if (c.program.encoding_offset <= 1 && c.program.encoding.empty()) {
            // The predefined encodings name every code they define; only the cases' codes are checked.
            for (std::size_t code = 0; code < 256; ++code)
                if (expected[code].empty()) expected[code] = read->encoding[code];
            EXPECT_EQ(read->encoding[128], "") << c.name;
            EXPECT_EQ(read->encoding[35].empty(), c.program.encoding_offset == 1) << c.name;
        }
        EXPECT_EQ(read->encoding, expected) << c.name;
    }
}

TEST(BareCff, CidKeyedAndUnreadableProgramsGiveNoGlyphNames) {
    NamedCff cid;
    cid.extra_top = {139, 139, 139, 12, 30};  // ROS
    NamedCff charset_format_3;
    charset_format_3.charset = {3, 0, 0, 0, 0, 0, 0};
    NamedCff encoding_format_2;
    encoding_format_2.encoding = {2, 0};
    NamedCff encoding_past_the_end;
    encoding_past_the_end.encoding_offset = 100000;
    NamedCff too_many_glyphs;
    too_many_glyphs.glyphs = 230;  // past the ISOAdobe charset
    const struct {
        const char* name;
        NamedCff program;
    } cases[] = {
        {"CID-keyed", cid},
        {"charset format 3", charset_format_3},
        {"encoding format 2", encoding_format_2},
        {"encoding past the end", encoding_past_the_end},
        {"ISOAdobe charset too small", too_many_glyphs},
    };
    for (const auto& c : cases) EXPECT_EQ(cff_glyph_names(build_named_cff(c.program)), std::nullopt) << c.name;
    const ByteVec whole = build_named_cff(NamedCff{});
    ASSERT_TRUE(cff_glyph_names(whole).has_value());
    for (std::size_t size = 0; size < whole.size(); ++size)
        EXPECT_EQ(cff_glyph_names(Bytes(whole.data(), size)), std::nullopt) << size;
}

}  // namespace
}  // namespace qm::fonts
