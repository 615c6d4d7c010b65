#include "pdfread/to_unicode.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qm::pdfread {
namespace {

ToUnicodeMap cmap(std::string_view text) {
    return parse_to_unicode_cmap({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
}

struct Lookup {
    std::uint8_t length;
    std::uint32_t code;
    std::optional<std::string> text;
};

TEST(ParseToUnicodeCmap, EntriesAndRanges) {
    const struct {
        std::string_view cmap;
        std::vector<Lookup> lookups;
    } cases[] = {
        // The source's byte count is part of the key.
        {"1 beginbfchar <0041> <0042> endbfchar", {{2, 0x41, "B"}, {1, 0x41, std::nullopt}}},
        {"beginbfchar <41> <0042> endbfchar", {{1, 0x41, "B"}, {2, 0x41, std::nullopt}}},
        // Destinations: odd length as UTF-8, white space inside hex, empty text; a one-digit source.
        {"beginbfchar <01> <41> <02> <00 41> <0> <> endbfchar", {{1, 1, "A"}, {1, 2, "A"}, {1, 0, ""}}},
        // A surrogate pair destination, and an unpaired one.
        {"beginbfchar <01> <D83DDE00> <02> <D800> endbfchar", {{1, 1, "\U0001F600"}, {1, 2, "\uFFFD"}}},
        {"beginbfrange <0000> <00FF> <0041> endbfrange", {{2, 5, "F"}, {2, 0x100, std::nullopt}}},
        // An array range gives nothing past its texts, and no earlier range is tried.
        {"beginbfrange <01> <05> <0061> endbfrange beginbfrange <01> <03> [<0041> <0042>] endbfrange",
         {{1, 1, "A"}, {1, 2, "B"}, {1, 3, std::nullopt}, {1, 4, "d"}}},
        // The range met last decides; a bfchar entry wins over any range.
        {"beginbfchar <02> <005A> endbfchar beginbfrange <00> <0F> <0030> endbfrange beginbfrange <01> <03> <0061> "
         "endbfrange",
         {{1, 1, "a"}, {1, 0, "0"}, {1, 2, "Z"}}},
        // Sources of different lengths, or running backwards, add nothing.
        {"beginbfrange <00> <00FF> <0041> <10> <05> <0041> endbfrange", {{1, 0, std::nullopt}, {1, 7, std::nullopt}}},
        // A hex string with a bad digit is no token, so the pairs after it shift by one.
        {"beginbfchar <0g> <0041> <02> <0042> endbfchar", {{1, 2, std::nullopt}, {2, 0x41, "\x02"}}},
        // Comments, strings, dictionaries and counts are passed over.
        {"%beginbfchar\n/CIDInit /ProcSet findresource begin 12 dict begin << /R (x) >> 2 beginbfchar (<01> <02>) "
         "<03> <0043> endbfchar",
         {{1, 3, "C"}, {1, 1, std::nullopt}}},
        // An unterminated hex string ends the reading; what came before stands.
        {"beginbfchar <05> <0045> <06> <0046", {{1, 5, "E"}, {1, 6, std::nullopt}}},
        // A wide range: the last unit counts up with 16-bit wrap-around.
        {"beginbfrange <0000> <0002> <FFFF> endbfrange", {{2, 1, std::string("\0", 1)}}},
    };
    for (const auto& c : cases) {
        const ToUnicodeMap map = cmap(c.cmap);
        for (const Lookup& lookup : c.lookups) {
            EXPECT_EQ(map.lookup(lookup.length, lookup.code), lookup.text) << c.cmap << " code " << lookup.code;
        }
    }
}

TEST(Utf16beOrUtf8Text, EvenIsUtf16OddIsUtf8) {
    const std::vector<std::uint8_t> utf16{0x00, 0x41};
    const std::vector<std::uint8_t> utf8{0x41};
    const std::vector<std::uint8_t> broken{0xC3};
    EXPECT_EQ(utf16be_or_utf8_text(utf16), "A");
    EXPECT_EQ(utf16be_or_utf8_text(utf8), "A");
    EXPECT_EQ(utf16be_or_utf8_text(broken), "\uFFFD");
    EXPECT_EQ(utf16be_or_utf8_text({}), "");
}

}  // namespace
}  // namespace qm::pdfread
