#include "fonts/type1_program.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "fonts/bare_cff.h"
#include "fonts/charstring.h"

namespace qm::fonts {
namespace {

using Segments = std::vector<std::pair<SegmentKind, std::vector<float>>>;

// Type 1 encryption, the inverse of the reader's decryption, after `prefix` leading bytes.
std::string encrypt(const std::string& plain, std::uint16_t key, std::size_t prefix) {
    std::string cipher;
    std::uint16_t r = key;
    for (const char c : std::string(prefix, 'x') + plain) {
        const auto e = static_cast<std::uint8_t>(static_cast<std::uint8_t>(c) ^ (r >> 8));
        cipher.push_back(static_cast<char>(e));
        r = static_cast<std::uint16_t>((e + r) * 52845u + 22719u);
    }
    return cipher;
}

// A charstring from its text: numbers and operator names.
std::string charstring(const std::string& text) {
    static const std::map<std::string, std::vector<std::uint8_t>> ops{
        {"hsbw", {13}},       {"rmoveto", {21}},    {"rlineto", {5}},     {"hlineto", {6}},  {"vlineto", {7}},
        {"rrcurveto", {8}},   {"vhcurveto", {30}},  {"closepath", {9}},   {"endchar", {14}}, {"callsubr", {10}},
        {"return", {11}},     {"seac", {12, 6}},    {"div", {12, 12}},    {"pop", {12, 17}}, {"callothersubr", {12, 16}},
        {"setcurrentpoint", {12, 33}}, {"hstem", {1}},
    };
    std::string out;
    std::istringstream in(text);
    for (std::string token; in >> token;) {
        if (const auto op = ops.find(token); op != ops.end()) {
            out.append(op->second.begin(), op->second.end());
            continue;
        }
        const int v = std::stoi(token);
        if (v >= -107 && v <= 107) {
            out.push_back(static_cast<char>(v + 139));
        } else {
            const auto u = static_cast<std::uint32_t>(v);
            out += {'\xFF', static_cast<char>(u >> 24), static_cast<char>(u >> 16), static_cast<char>(u >> 8), static_cast<char>(u)};
        }
    }
    return out;
}

struct ProgramText {
    std::string encoding = "StandardEncoding readonly def";
    std::vector<std::string> subrs;
    std::vector<std::pair<std::string, std::string>> glyphs;  // name, charstring text
    std::string font_matrix = "0.001 0 0 0.001 0 0";
    bool hex = false;
    bool plain_charstrings = false;  // lenIV -1
};

std::string program_bytes(const ProgramText& p) {
    const std::size_t len_iv = p.plain_charstrings ? 0 : 4;
    const auto stored = [&](const std::string& text) {
        const std::string bytes = charstring(text);
        return p.plain_charstrings ? bytes : encrypt(bytes, 4330, len_iv);
    };
    std::string priv = "dup /Private 8 dict dup begin /RD {string currentfile exch readstring pop} executeonly def\n";
    priv += p.plain_charstrings ? "/lenIV -1 def\n" : "/lenIV 4 def\n";
    priv += "/Subrs " + std::to_string(p.subrs.size()) + " array\n";
    for (std::size_t i = 0; i < p.subrs.size(); ++i) {
        const std::string bytes = stored(p.subrs[i]);
        priv += "dup " + std::to_string(i) + " " + std::to_string(bytes.size()) + " RD " + bytes + " noaccess put\n";
    }
    priv += "ND\n2 index /CharStrings " + std::to_string(p.glyphs.size()) + " dict dup begin\n";
    for (const auto& [name, text] : p.glyphs) {
        const std::string bytes = stored(text);
        priv += "/" + name + " " + std::to_string(bytes.size()) + " -| " + bytes + " |-\n";
    }
    priv += "end\nend\nreadonly put\nput\ndup /FontName get exch definefont pop\nmark currentfile closefile\n";
    std::string encrypted = encrypt(priv, 55665, 4);
    if (p.hex) {
        std::string hex;
        for (std::size_t i = 0; i < encrypted.size(); ++i) {
            static const char* digits = "0123456789ABCDEF";
            hex += digits[static_cast<std::uint8_t>(encrypted[i]) >> 4];
            hex += digits[static_cast<std::uint8_t>(encrypted[i]) & 15];
            if (i % 32 == 31) hex += '\n';
        }
        encrypted = hex;
    }
    return "%!PS-AdobeFont-1.0: Test 001\n/FontName /Test def\n/FontMatrix [" + p.font_matrix + "] readonly def\n"
           "/Encoding " + p.encoding + "\ncurrentfile eexec\n" + encrypted + "\n" + std::string(64, '0') + "\ncleartomark\n";
}

std::optional<Type1Program> convert(const std::string& bytes) {
    return cff_from_type1(Bytes(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

// The outline of each glyph, read back through the CFF face the program makes; closes dropped.
std::map<std::string, Segments> outlines(const Type1Program& program) {
    std::map<std::string, Segments> out;
    const auto face = opentype_from_bare_cff(program.cff);
    EXPECT_TRUE(face);
    if (!face) return out;
    const auto dir = parse_sfnt_face_tables(*face, 0);
    const auto table = read_cff_table(dir.value());
    EXPECT_TRUE(table);
    if (!table) return out;
    for (std::size_t gid = 0; gid < program.glyph_names.size(); ++gid) {
        std::vector<GlyphOutlineSegment> segments;
        (void)cff_glyph_outline(*table, static_cast<std::uint16_t>(gid), segments);
        Segments& glyph = out[program.glyph_names[gid]];
        for (const GlyphOutlineSegment& s : segments) {
            const std::size_t used = s.kind == SegmentKind::CurveTo ? 6 : s.kind == SegmentKind::Close ? 0 : 2;
            if (used != 0) glyph.emplace_back(s.kind, std::vector<float>(s.v.begin(), s.v.begin() + static_cast<std::ptrdiff_t>(used)));
        }
    }
    return out;
}

constexpr SegmentKind kMove = SegmentKind::MoveTo, kLine = SegmentKind::LineTo, kCurve = SegmentKind::CurveTo;

// The standard flex subroutines 0 to 2, then a hint-replacement one.
const std::vector<std::string> kFlexSubrs{"3 0 callothersubr pop pop setcurrentpoint return", "0 1 callothersubr return",
                                          "0 2 callothersubr return", "return", "5 10 hstem return"};

TEST(Type1Program, CharstringsBecomeTheSameOutlines) {
    ProgramText text;
    text.subrs = kFlexSubrs;
    text.glyphs = {
        {".notdef", "0 250 hsbw endchar"},
        // Drawing straight after hsbw starts at the side bearing point.
        {"square", "10 500 hsbw 100 0 rlineto 0 100 rlineto -100 0 rlineto closepath endchar"},
        {"curves", "0 500 hsbw 0 0 rmoveto 10 20 30 40 50 60 rrcurveto 10 20 30 40 vhcurveto closepath endchar"},
        // A flex: the reference point, then six points of two curves.
        {"flexed", "0 500 hsbw 0 0 rmoveto 1 callsubr 50 10 rmoveto 2 callsubr -40 -10 rmoveto 2 callsubr "
                   "10 10 rmoveto 2 callsubr 30 0 rmoveto 2 callsubr 30 0 rmoveto 2 callsubr "
                   "10 -10 rmoveto 2 callsubr 10 0 rmoveto 2 callsubr 50 100 0 0 callsubr "
                   "4 1 3 callothersubr pop callsubr 0 50 rlineto closepath endchar"},
        {"half", "0 500 hsbw 0 0 rmoveto 7 2 div 0 rlineto 0 1 rlineto closepath endchar"},
        {"A", "0 600 hsbw 0 0 rmoveto 100 0 rlineto 0 100 rlineto closepath endchar"},
        {"acute", "5 300 hsbw 0 0 rmoveto 0 50 rlineto 10 0 rlineto closepath endchar"},
        {"Aacute", "0 600 hsbw 5 300 200 65 194 seac"},
    };
    const std::map<std::string, Segments> expected{
        {".notdef", {}},
        {"square", {{kMove, {10, 0}}, {kLine, {110, 0}}, {kLine, {110, 100}}, {kLine, {10, 100}}}},
        {"curves", {{kMove, {0, 0}}, {kCurve, {10, 20, 40, 60, 90, 120}}, {kCurve, {90, 130, 110, 160, 150, 160}}}},
        {"flexed", {{kMove, {0, 0}}, {kCurve, {10, 0, 20, 10, 50, 10}}, {kCurve, {80, 10, 90, 0, 100, 0}}, {kLine, {100, 50}}}},
        {"half", {{kMove, {0, 0}}, {kLine, {3.5f, 0}}, {kLine, {3.5f, 1}}}},
        {"A", {{kMove, {0, 0}}, {kLine, {100, 0}}, {kLine, {100, 100}}}},
        {"acute", {{kMove, {5, 0}}, {kLine, {5, 50}}, {kLine, {15, 50}}}},
        // The accent's side bearing point lands at (adx, ady).
        {"Aacute", {{kMove, {0, 0}}, {kLine, {100, 0}}, {kLine, {100, 100}}, {kMove, {300, 200}}, {kLine, {300, 250}},
                    {kLine, {310, 250}}}},
    };
    for (const bool hex : {false, true}) {
        for (const bool plain : {false, true}) {
            text.hex = hex;
            text.plain_charstrings = plain;
            const auto program = convert(program_bytes(text));
            ASSERT_TRUE(program) << hex << plain;
            EXPECT_EQ(program->glyph_names.front(), ".notdef");
            EXPECT_EQ(outlines(*program), expected) << hex << plain;
        }
    }
}

TEST(Type1Program, BuiltInEncodings) {
    ProgramText text;
    text.glyphs = {{"A", "0 600 hsbw endchar"}, {"bullet", "0 600 hsbw endchar"}};
    const auto standard = convert(program_bytes(text));
    ASSERT_TRUE(standard);
    EXPECT_EQ(standard->encoding[65], "A");
    EXPECT_EQ(standard->encoding[183], "bullet");
    EXPECT_EQ(standard->encoding[128], "");
    text.encoding = "256 array\n0 1 255 {1 index exch /.notdef put} for\ndup 1 /A put\ndup 200 /bullet put\nreadonly def";
    const auto custom = convert(program_bytes(text));
    ASSERT_TRUE(custom);
    EXPECT_EQ(custom->encoding[1], "A");
    EXPECT_EQ(custom->encoding[200], "bullet");
    EXPECT_EQ(custom->encoding[65], "");
}

// Each glyph's advance in the face, by glyph name.
std::map<std::string, std::uint16_t> advances(const Type1Program& program, const std::vector<std::uint8_t>& face) {
    std::map<std::string, std::uint16_t> out;
    const auto dir = parse_sfnt_face_tables(face, 0);
    EXPECT_TRUE(dir.is_ok());
    if (!dir.is_ok()) return out;
    const HorizontalMetricsView metrics = read_horizontal_metrics(dir.value());
    for (std::size_t gid = 0; gid < program.glyph_names.size(); ++gid)
        out[program.glyph_names[gid]] = metrics.advance_width(static_cast<std::uint16_t>(gid)).value_or(0xFFFF);
    return out;
}

TEST(Type1Program, AFontMatrixBeyondItsScaleMovesTheOutlines) {
    // The outlines take the skew, flip and offset; the face keeps the scale as its em, and the
    // glyphs their advances. A scale too small for any em leaves the default matrix.
    ProgramText text;
    text.glyphs = {{"A", "0 600 hsbw 0 0 rmoveto 100 0 rlineto 0 100 rlineto closepath endchar"}};
    const Segments upright{{kMove, {0, 0}}, {kLine, {100, 0}}, {kLine, {100, 100}}};
    const struct {
        std::string matrix;
        Segments outline;
        std::uint16_t em;
    } cases[] = {
        {"0.002 0 0 0.002 0 0", upright, 500},
        {"0.001 0 0.0005 0.001 0 0", {{kMove, {0, 0}}, {kLine, {100, 0}}, {kLine, {150, 100}}}, 1000},
        {"-0.001 0 0 0.001 0 0", {{kMove, {0, 0}}, {kLine, {-100, 0}}, {kLine, {-100, 100}}}, 1000},
        {"-0.001 0 0 -0.001 0 0", {{kMove, {0, 0}}, {kLine, {-100, 0}}, {kLine, {-100, -100}}}, 1000},
        {"0.001 0 0 0.002 0.01 -0.02", {{kMove, {10, -20}}, {kLine, {110, -20}}, {kLine, {110, 180}}}, 1000},
        {"1e-300 0 0 1e-300 5 5", upright, 1000},
        {"-1e-9 0 0 0.001 0 0", upright, 1000},
    };
    for (const auto& c : cases) {
        text.font_matrix = c.matrix;
        const auto program = convert(program_bytes(text));
        ASSERT_TRUE(program) << c.matrix;
        EXPECT_EQ(outlines(*program).at("A"), c.outline) << c.matrix;
        const auto face = opentype_from_bare_cff(program->cff);
        ASSERT_TRUE(face);
        EXPECT_EQ(face_units_per_em(parse_sfnt_face_tables(*face, 0).value()), c.em) << c.matrix;
        EXPECT_EQ(advances(*program, *face).at("A"), 600) << c.matrix;
    }
}

TEST(Type1Program, TheProgramsWidthsAreTheFacesAdvances) {
    // The widths known from the Type 1 charstrings give the same face as those read back from
    // the Type 2 ones; a glyph that cannot run does not advance.
    ProgramText text;
    text.subrs = kFlexSubrs;
    text.glyphs = {{".notdef", "0 250 hsbw endchar"},
                   {"A", "0 600 hsbw 0 0 rmoveto 100 0 rlineto closepath endchar"},
                   {"hinted", "0 700 hsbw 4 callsubr 0 0 rmoveto 10 0 rlineto closepath endchar"},
                   {"broken", "0 500 hsbw 0 0 rmoveto 9 callsubr endchar"}};
    const auto program = convert(program_bytes(text));
    ASSERT_TRUE(program);
    const auto known = opentype_from_bare_cff(program->cff, program->advances);
    const auto read = opentype_from_bare_cff(program->cff);
    ASSERT_TRUE(known && read);
    const std::map<std::string, std::uint16_t> expected{{".notdef", 250}, {"A", 600}, {"hinted", 700}, {"broken", 0}};
    EXPECT_EQ(advances(*program, *known), expected);
    EXPECT_EQ(advances(*program, *read), expected);
}

TEST(Type1Program, GlyphsThatCannotRunAreEmptyAndBrokenProgramsAreNone) {
    ProgramText text;
    text.subrs = {"0 callsubr return"};
    text.glyphs = {{"loop", "0 500 hsbw 0 0 rmoveto 0 callsubr endchar"},
                   // Parts of an accented glyph may not be accented glyphs.
                   {"A", "0 500 hsbw 0 0 rmoveto 0 0 0 65 65 seac"},
                   {"ok", "0 500 hsbw 0 0 rmoveto 10 0 rlineto closepath endchar"}};
    const auto program = convert(program_bytes(text));
    ASSERT_TRUE(program);
    const auto drawn = outlines(*program);
    EXPECT_EQ(drawn.at("loop"), Segments{});
    EXPECT_EQ(drawn.at("A"), Segments{});
    EXPECT_EQ(drawn.at("ok"), (Segments{{kMove, {0, 0}}, {kLine, {10, 0}}}));

    const std::string whole = program_bytes(text);
    const std::string cases[] = {
        "",
        whole.substr(0, whole.find("eexec")),                              // no encrypted part
        whole.substr(0, whole.find("eexec") + 40),                         // cut inside it
        std::string(whole).replace(whole.find("eexec"), 5, "eexeX"),       // no eexec
    };
    for (const std::string& bytes : cases) EXPECT_FALSE(convert(bytes)) << bytes.size();
}

}  // namespace
}  // namespace qm::fonts
