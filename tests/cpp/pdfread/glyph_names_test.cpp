#include "pdfread/glyph_names.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace qm::pdfread {
namespace {

TEST(GlyphNameToText, Forms) {
    const struct {
        std::string name;
        std::optional<std::string> text;
    } cases[] = {
        {"a", "a"}, {"A", "A"}, {".", "."},
        // Suffixes: the part before the first period; ".sc" raises ASCII letters only.
        {"a.sc", "A"}, {"ffi.sc", "FFI"}, {"one.sc", "1"}, {"a.alt", "a"}, {"quoteright.sc", "\u2019"},
        {"one.oldstyle.sc", "1"}, {".notdef", std::nullopt},
        // uni groups of four, u with four to six digits; no-break space is a space.
        {"uni0041", "A"}, {"uni00410042", "AB"}, {"uni0066006C", "fl"}, {"uni00a0", " "}, {"uniD800", std::nullopt},
        {"uni004", std::nullopt}, {"uni0041x", std::nullopt}, {"u1F600", "\U0001F600"}, {"u0041", "A"},
        {"u110000", std::nullopt}, {"uD800", std::nullopt},
        // The fixed table, with its differences from the Adobe Glyph List.
        {"  space  ", " "}, {"", std::nullopt}, {"   ", std::nullopt}, {"quotedbl", "\u201D"},
        {"quotesingle", "\u2019"}, {"fi", "fi"}, {"dotlessi", "i"}, {"nbspace", " "}, {"tab", "\t"},
        {"bullet", "\u2022"}, {"g123", std::nullopt}, {"cid12", std::nullopt},
        // Past the fixed table, the glyph list: accented letters, currency, Greek.
        {"Aacute", "\u00C1"}, {"eacute", "\u00E9"}, {"Euro", "\u20AC"}, {"alpha", "\u03B1"},
        {"Zcaron", "\u017D"}, {"eacute.sc", "\u00E9"}, {"Eacute.alt", "\u00C9"}, {"eacutex", std::nullopt},
        // Ligatures named by their letters joined with underscores; a lone underscore is itself.
        {"f_f_i", "ffi"}, {"T_h", "Th"}, {"f_f_i.liga", "ffi"}, {"f_i.sc", "FI"}, {"uni0041_uni0042", "AB"},
        {"c_t", "ct"}, {"_", "_"}, {"f__i", std::nullopt}, {"f_", std::nullopt}, {"f_foo", std::nullopt},
        {std::string("\xFF\xFE"), std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(glyph_name_to_text(c.name), c.text) << c.name;
}

TEST(GlyphListNames, NamesAndCharactersFindEachOtherExactly) {
    // Where the text table reads a name loosely, the list keeps the name's own character.
    const struct {
        std::string name;
        std::optional<char32_t> character;
    } cases[] = {
        {"dotlessi", U'\u0131'}, {"i", U'i'}, {"quotesingle", U'\''}, {"quotedbl", U'"'}, {"quoteright", U'\u2019'},
        {"Euro", U'\u20AC'}, {"i.sc", std::nullopt}, {"uni0069", std::nullopt}, {"fi", std::nullopt}, {"", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(glyph_list_character(c.name), c.character) << c.name;
        if (c.character) EXPECT_EQ(glyph_list_name(*c.character), c.name) << c.name;
    }
    EXPECT_EQ(glyph_list_name(U'\u00A0'), std::nullopt);
    EXPECT_EQ(glyph_list_name(0), std::nullopt);
}

TEST(GlyphNameToText, DingbatNamesOnlyThroughTheirList) {
    const struct {
        std::string name;
        std::optional<std::string> dingbat, standard;
    } cases[] = {
        // The run of the Dingbats block, and characters Unicode had encoded before it.
        {"a1", "\u2701", std::nullopt}, {"a20", "\u2714", std::nullopt}, {"a191", "\u27BE", std::nullopt},
        {"a4", "\u260E", std::nullopt}, {"a35", "\u2605", std::nullopt}, {"a120", "\u2460", std::nullopt},
        {"a89", "\u2768", std::nullopt}, {"a20.alt", "\u2714", std::nullopt}, {"a0", std::nullopt, std::nullopt},
        // Names of the other lists still read in a dingbat font.
        {"space", " ", " "}, {"uni2713", "\u2713", "\u2713"}, {"a", "a", "a"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(glyph_name_to_text(c.name, GlyphNameList::Dingbats), c.dingbat) << c.name;
        EXPECT_EQ(glyph_name_to_text(c.name), c.standard) << c.name;
    }
}

}  // namespace
}  // namespace qm::pdfread
