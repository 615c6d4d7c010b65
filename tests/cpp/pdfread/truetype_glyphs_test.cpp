#include "pdfread/truetype_glyphs.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "../fonts/font_builder.h"

namespace qm::pdfread {
namespace {

using fonts::test::BE;
using fonts::test::ByteVec;
using fonts::test::cmap_format4;
using fonts::test::cmap_table;
using fonts::test::minimal_face;

// A subtable (platform, encoding) mapping codes to glyphs.
struct Subtable {
    std::uint16_t platform, encoding;
    std::vector<std::pair<std::uint16_t, std::uint16_t>> glyphs;
};

// A 'post' table of format 2.0 naming glyph 0 .notdef and the others with their own strings.
ByteVec post_table(const std::vector<std::string>& names) {
    BE t;
    t.u32(0x00020000).zeros(28).u16(static_cast<std::uint32_t>(names.size() + 1)).u16(0);
    for (std::size_t i = 0; i < names.size(); ++i) t.u16(static_cast<std::uint32_t>(258 + i));
    for (const std::string& name : names) {
        t.u8(static_cast<std::uint32_t>(name.size()));
        for (const char c : name) t.u8(static_cast<std::uint8_t>(c));
    }
    return t.b;
}

ByteVec face(const std::vector<Subtable>& subtables, const std::vector<std::string>& post_names = {}) {
    std::vector<std::tuple<std::uint16_t, std::uint16_t, ByteVec>> records;
    for (const Subtable& sub : subtables) {
        std::vector<fonts::test::Seg> segments;
        for (const auto& [code, glyph] : sub.glyphs) segments.push_back({code, code, glyph - code});
        records.emplace_back(sub.platform, sub.encoding, cmap_format4(segments));
    }
    std::vector<std::pair<std::string, ByteVec>> tables{{"cmap", cmap_table(records)}};
    if (!post_names.empty()) tables.emplace_back("post", post_table(post_names));
    return minimal_face(tables);
}

SimpleFontCodes codes(bool symbolic, bool nonsymbolic, std::optional<PdfBaseEncoding> base,
                      std::vector<std::pair<std::uint8_t, std::string>> differences = {}) {
    SimpleFontCodes out;
    out.symbolic = symbolic;
    out.nonsymbolic = nonsymbolic;
    out.base = base;
    out.has_encoding = base.has_value() || !differences.empty();
    for (auto& [code, name] : differences) out.differences[code] = name;
    return out;
}

TEST(TrueTypeGlyphTable, CodesFindGlyphsByTheRulesOfTheFontsKind) {
    const struct {
        const char* what;
        ByteVec program;
        SimpleFontCodes codes;
        std::uint8_t code;
        std::uint16_t glyph;
    } cases[] = {
        // Symbolic, no Encoding: the code itself in (3,0), in any of its ranges, else in (1,0).
        {"mac roman only", face({{1, 0, {{0x41, 3}}}}), codes(true, false, std::nullopt), 0x41, 3},
        {"symbol range F0", face({{3, 0, {{0xF041, 4}}}}), codes(true, false, std::nullopt), 0x41, 4},
        {"symbol range 00", face({{3, 0, {{0x0041, 5}}}}), codes(true, false, std::nullopt), 0x41, 5},
        {"symbol before mac", face({{3, 0, {{0xF041, 4}}}, {1, 0, {{0x41, 3}}}}), codes(true, false, std::nullopt), 0x41, 4},
        // A symbolic font's Encoding is ignored: the code, not é's Mac Roman code 0x8E.
        {"symbolic ignores encoding", face({{1, 0, {{0x8E, 9}, {0xE9, 2}}}}), codes(true, false, PdfBaseEncoding::WinAnsi),
         0xE9, 2},
        // Nonsymbolic: the encoding's character through (3,1), else its Mac Roman code in (1,0).
        {"unicode", face({{3, 1, {{0x00E9, 6}}}}), codes(false, true, PdfBaseEncoding::WinAnsi), 0xE9, 6},
        {"mac roman code", face({{1, 0, {{0x8E, 7}}}}), codes(false, true, PdfBaseEncoding::WinAnsi), 0xE9, 7},
        {"standard encoding without one", face({{3, 1, {{0x2019, 6}}}}), codes(false, true, std::nullopt), 0x27, 6},
        {"differences name", face({{3, 1, {{0x0042, 6}}}}), codes(false, false, std::nullopt, {{0x41, "B"}}), 0x41, 6},
        // A name the cmap cannot give is looked up in 'post'.
        {"post name", face({{3, 1, {{0x0042, 1}}}}, {"g1", "g2", "g3"}), codes(false, false, std::nullopt, {{0x41, "g3"}}),
         0x41, 3},
        // Flags and cmap that disagree still find the glyph the other way.
        {"symbolic with unicode cmap", face({{3, 1, {{0x0041, 8}}}}), codes(true, false, std::nullopt), 0x41, 8},
        {"nonsymbolic with symbol cmap", face({{3, 0, {{0xF041, 4}}}}), codes(false, true, PdfBaseEncoding::WinAnsi), 0x41, 4},
    };
    for (const auto& c : cases) {
        const auto table = truetype_glyph_table(c.program, c.codes);
        ASSERT_TRUE(table.has_value()) << c.what;
        ASSERT_EQ(table->size(), 256u);
        EXPECT_EQ((*table)[c.code], c.glyph) << c.what;
    }
}

TEST(TrueTypeGlyphTable, NothingWithoutAGlyphOrAFace) {
    EXPECT_FALSE(truetype_glyph_table(face({{3, 1, {{0x4E00, 5}}}}), codes(false, true, PdfBaseEncoding::WinAnsi)));
    const ByteVec not_a_face{'%', '!', 'P', 'S'};
    EXPECT_FALSE(truetype_glyph_table(not_a_face, codes(true, false, std::nullopt)));
}

}  // namespace
}  // namespace qm::pdfread
