#include "fonts/bare_cff.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <string_view>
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

// A DICT real from its decimal text ("-0.001", "1E99").
ByteVec cff_real(std::string_view text) {
    std::vector<std::uint8_t> nibbles;
    for (const char c : text) nibbles.push_back(c == '.' ? 0xA : c == 'E' ? 0xB : c == '-' ? 0xE : c - '0');
    nibbles.push_back(0xF);
    if (nibbles.size() % 2 != 0) nibbles.push_back(0xF);
    ByteVec out{30};
    for (std::size_t i = 0; i < nibbles.size(); i += 2) out.push_back(static_cast<std::uint8_t>(nibbles[i] << 4 | nibbles[i + 1]));
    return out;
}

ByteVec cff_int(std::int32_t v) { return BE().u8(29).u32(static_cast<std::uint32_t>(v)).b; }

// A name-keyed program under `matrix` (six reals) with a default width of 500: .notdef; a glyph
// 300 wide whose square starts at (100, 100); a glyph whose charstring calls a subroutine it
// lacks after it has begun a contour.
ByteVec program_under_matrix(const std::array<const char*, 6>& matrix) {
    const ByteVec charstrings = cff_index({
        {14},
        {28, 1, 44, 239, 239, 21, 28, 0, 200, 139, 5, 139, 28, 0, 200, 5, 14},
        {239, 239, 21, 189, 139, 5, 139, 10},
    });
    const ByteVec private_dict = BE().bytes(cff_int(500)).u8(20).b;
    const auto top_at = [&](std::size_t charstrings_at) {
        BE top;
        for (const char* v : matrix) top.bytes(cff_real(v));
        top.u8(12).u8(7);
        top.bytes(cff_int(static_cast<std::int32_t>(charstrings_at))).u8(17);
        top.bytes(cff_int(static_cast<std::int32_t>(private_dict.size())))
            .bytes(cff_int(static_cast<std::int32_t>(charstrings_at + charstrings.size())))
            .u8(18);
        return top.b;
    };
    const ByteVec head = BE().u8(1).u8(0).u8(4).u8(1).bytes(cff_index({{'T'}})).b;
    // The Top DICT's offsets are fixed-width, so its length does not depend on them.
    const std::size_t charstrings_at = head.size() + cff_index({top_at(0)}).size() + 2 + 2;
    return BE()
        .bytes(head)
        .bytes(cff_index({top_at(charstrings_at)}))
        .bytes(cff_index({}))
        .bytes(cff_index({}))
        .bytes(charstrings)
        .bytes(private_dict)
        .b;
}

TEST(BareCff, AMatrixThatSkewsIsDrawnInTheOutlines) {
    const ByteVec face = opentype_from_bare_cff(program_under_matrix({"0.001", "0", "0.0005", "0.001", "0", "0"}))
                             .value_or(ByteVec{});
    auto dir = parse_sfnt_face_tables(face, 0);
    ASSERT_TRUE(dir.is_ok());
    std::vector<GlyphOutlineSegment> square, broken;
    EXPECT_TRUE(glyph_outline_path(*dir, 1, square).present);
    ASSERT_FALSE(square.empty());
    EXPECT_EQ(square.front().kind, SegmentKind::MoveTo);
    EXPECT_NEAR(square.front().v[0], 150, 0.01);
    EXPECT_NEAR(square.front().v[1], 100, 0.01);
    // The glyph that fails is drawn empty, not as far as it ran.
    (void)glyph_outline_path(*dir, 2, broken);
    EXPECT_TRUE(broken.empty());
    EXPECT_EQ(hmtx_advance_width(*dir, 1), 300);
    EXPECT_EQ(hmtx_advance_width(*dir, 2), 500);
    const std::uint16_t known[] = {0, 250, 750};
    const ByteVec known_face =
        opentype_from_bare_cff(program_under_matrix({"0.001", "0", "0.0005", "0.001", "0", "0"}), known).value_or(ByteVec{});
    auto known_dir = parse_sfnt_face_tables(known_face, 0);
    ASSERT_TRUE(known_dir.is_ok());
    EXPECT_EQ(hmtx_advance_width(*known_dir, 1), 250);
    EXPECT_EQ(hmtx_advance_width(*known_dir, 2), 750);
}

// A matrix with an entry that is not finite, or whose scale is no em a face holds, is not
// written into the outlines: the program is drawn as its face reads it, at 1000 units per em.
TEST(BareCff, AMatrixNoFaceCanHoldIsLeftOutOfTheOutlines) {
    const std::array<const char*, 6> matrices[] = {
        {"0.001", "0", "1E99", "0.001", "0", "0"},
        {"0.001", "0", "0.0005", "0.001", "-1E99", "0"},
        {"0.00001", "0", "0.000005", "0.00001", "0", "0"},
        {"0.1", "0", "0.05", "0.1", "0", "0"},
    };
    for (const auto& matrix : matrices) {
        SCOPED_TRACE(matrix[0] + std::string(" ") + matrix[2] + " " + matrix[4]);
        const ByteVec face = opentype_from_bare_cff(program_under_matrix(matrix)).value_or(ByteVec{});
        auto dir = parse_sfnt_face_tables(face, 0);
        ASSERT_TRUE(dir.is_ok());
        EXPECT_EQ(*TableReader(*find_sfnt_table(*dir, make_tag("head"))).u16(18), 1000);
        std::vector<GlyphOutlineSegment> square;
        (void)glyph_outline_path(*dir, 1, square);
        ASSERT_FALSE(square.empty());
        EXPECT_EQ(square.front(), GlyphOutlineSegment::move_to(100, 100));
    }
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
