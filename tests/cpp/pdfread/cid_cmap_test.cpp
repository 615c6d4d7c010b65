#include "pdfread/cid_cmap.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace qm::pdfread {
namespace {

CidCmap cmap_of(std::string_view text, CidCmap base = {}) {
    return parse_cid_cmap({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()}, std::move(base));
}

TEST(ParseCidCmap, SplitsStringsByCodespaceAndMapsCids) {
    const struct {
        std::string_view cmap;
        std::string bytes;
        std::vector<CharacterCode> codes;  // code, length, CID
    } cases[] = {
        // One-byte codes: cidchar entries, a code without one selects CID 0.
        {"1 begincodespacerange <00> <FF> endcodespacerange 2 begincidchar <41> 7 <42> 300 endcidchar",
         "ABC", {{0x41, 1, 7}, {0x42, 1, 300}, {0x43, 1, 0}}},
        // Two-byte codes through a range: its CIDs count up from its first.
        {"begincodespacerange <0000> <FFFF> endcodespacerange begincidrange <4100> <41FF> 10 endcidrange",
         std::string("\x41\x00\x41\x05\x42\x00", 6), {{0x4100, 2, 10}, {0x4105, 2, 15}, {0x4200, 2, 0}}},
        // Mixed: bytes 00-7F are one-byte codes, 81-9F lead two-byte ones.
        {"2 begincodespacerange <00> <7F> <8140> <9FFC> endcodespacerange 1 begincidrange <20> <7E> 1 endcidrange "
         "1 begincidrange <8140> <817E> 633 endcidrange",
         "A\x81\x41z", {{0x41, 1, 34}, {0x8141, 2, 634}, {0x7A, 1, 91}}},
        // Codespace bounds hold byte by byte: 81 3F is outside 8140-9FFC though between them as a number.
        // A code in no codespace takes the length of the shortest range whose first byte it matches,
        // and CID 0.
        {"2 begincodespacerange <00> <7F> <8140> <9FFC> endcodespacerange 1 begincidrange <8100> <81FF> 1 endcidrange",
         "\x81\x3F" "A", {{0x813F, 2, 0}, {0x41, 1, 0}}},
        // Bytes matching no codespace at all take the shortest codespace's length.
        {"2 begincodespacerange <0000> <7FFF> <A0A0A0> <A0FFFF> endcodespacerange", "\xF0\x01\x02",
         {{0xF001, 2, 0}, {0x02, 1, 0}}},
        // A code cut short at the end of the string selects CID 0.
        {"begincodespacerange <0000> <FFFF> endcodespacerange begincidrange <0000> <FFFF> 0 endcidrange", std::string("\x00\x41\x42", 3),
         {{0x41, 2, 0x41}, {0x42, 1, 0}}},
        // A notdef range gives codes without a CID their own notdef; the range met last decides.
        {"begincodespacerange <00> <FF> endcodespacerange beginnotdefrange <00> <1F> 5 endnotdefrange "
         "begincidrange <00> <FF> 100 endcidrange begincidrange <40> <4F> 1 endcidrange",
         std::string("\x41\x80\x10", 3), {{0x41, 1, 2}, {0x80, 1, 228}, {0x10, 1, 116}}},
        {"begincodespacerange <00> <FF> endcodespacerange beginnotdefrange <00> <1F> 5 endnotdefrange "
         "begincidchar <20> 9 endcidchar",
         std::string("\x10\x20\x30", 3), {{0x10, 1, 5}, {0x20, 1, 9}, {0x30, 1, 0}}},
        // A notdef char is the one-code form of a notdef range.
        {"begincodespacerange <00> <FF> endcodespacerange beginnotdefchar <10> 7 endnotdefchar",
         std::string("\x10\x11", 2), {{0x10, 1, 7}, {0x11, 1, 0}}},
        // CIDs past 65535 are no CIDs.
        {"begincodespacerange <0000> <FFFF> endcodespacerange begincidrange <0000> <FFFF> 65530 endcidrange",
         std::string("\x00\x05\x00\x06", 4), {{5, 2, 65535}, {6, 2, 0}}},
        // A one-byte CMap that uses Identity-H: its own entries override the identity ones.
        {"/Identity-H usecmap begincodespacerange <00> <1F> endcodespacerange begincidchar <4142> 9 endcidchar",
         "\x05\x41\x42\x41\x43", {{0x05, 1, 0}, {0x4142, 2, 9}, {0x4143, 2, 0x4143}}},
    };
    for (const auto& c : cases) EXPECT_EQ(cmap_of(c.cmap).split(c.bytes), c.codes) << c.cmap;
}

TEST(ParseCidCmap, MalformedEntriesAreSkipped) {
    const struct {
        std::string_view cmap;
        std::string bytes;
        std::vector<CharacterCode> codes;
    } cases[] = {
        // Bounds of two lengths, a range running backwards, a CID that is no number or out of range,
        // sources longer than four bytes: none adds anything; the entries after them still count.
        {"begincodespacerange <00> <FFFF> <0000000000> <FFFFFFFFFF> <00> <FF> endcodespacerange "
         "begincidrange <50> <40> 1 <41> <41> x <42> <42> 70000 <4300> <43FF> 1 <44> <44> 4 endcidrange",
         "ABCD", {{0x41, 1, 0}, {0x42, 1, 0}, {0x43, 1, 0}, {0x44, 1, 4}}},
        // An unterminated block ends the reading with what came before it.
        {"begincodespacerange <00> <FF> endcodespacerange begincidchar <41> 3 <42", "AB", {{0x41, 1, 3}, {0x42, 1, 0}}},
    };
    for (const auto& c : cases) EXPECT_EQ(cmap_of(c.cmap).split(c.bytes), c.codes) << c.cmap;
    EXPECT_FALSE(cmap_of("begincidrange <00> <FF> 0 endcidrange").has_codespaces());
    EXPECT_FALSE(cmap_of("/Other-H usecmap").has_codespaces());
}

TEST(ParseCidCmap, WritingModeAndBase) {
    EXPECT_TRUE(cmap_of("/WMode 1 def").vertical);
    EXPECT_FALSE(cmap_of("/WMode 0 def", CidCmap::identity(true)).vertical);
    EXPECT_TRUE(cmap_of("", CidCmap::identity(true)).vertical);
    // What the base defines stands unless the CMap overrides it.
    const CidCmap over_identity = cmap_of("begincidchar <0041> 7 endcidchar", CidCmap::identity(false));
    EXPECT_EQ(over_identity.split(std::string("\x00\x41\x00\x42", 4)),
              (std::vector<CharacterCode>{{0x41, 2, 7}, {0x42, 2, 0x42}}));
}

TEST(ParseCidCmap, HugeAndManyRangesStayRanges) {
    // Four-byte ranges over the whole code space, thousands of them overlapping: each lookup is a
    // search, and nothing is expanded code by code.
    std::string text = "begincodespacerange <00000000> <FFFFFFFF> endcodespacerange begincidrange ";
    for (int i = 0; i < 20000; ++i) text += "<00000000> <FFFFFFFF> " + std::to_string(i % 60000) + " ";
    text += "<10000000> <1000FFFF> 5 endcidrange";
    const CidCmap map = cmap_of(text);
    EXPECT_EQ(map.split(std::string("\x10\x00\x00\x02\x00\x00\x00\x01", 8)),
              (std::vector<CharacterCode>{{0x10000002, 4, 7}, {1, 4, 19999 % 60000 + 1}}));
    EXPECT_EQ(map.cid_of(4, 0xFFFFFFFF), 0);
}

}  // namespace
}  // namespace qm::pdfread
