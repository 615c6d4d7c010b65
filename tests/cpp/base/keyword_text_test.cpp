#include "base/keyword_text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace qm {
namespace {

TEST(KeywordText, TrimsUnicodeWhiteSpaceOnly) {
    struct Row {
        std::string input;
        std::string expected;
    };
    const Row rows[] = {
        {"compact", "compact"},
        {"  compact \t\n", "compact"},
        {"\xC2\xA0" "compact" "\xE3\x80\x80", "compact"},           // no-break and ideographic space
        {"\xE2\x80\xA8x\xC2\x85", "x"},                             // line separator, next line
        {"\xE2\x80\x8B" "x", "\xE2\x80\x8B" "x"},                   // zero width space is not white space
        {"a b", "a b"},
        {" \t ", ""},
        {"", ""},
        {" \xFF ", "\xFF"},                                          // malformed bytes are kept
        {"x\xE3\x80", "x\xE3\x80"},                                  // truncated trailing sequence is kept
    };
    for (const auto& row : rows) {
        EXPECT_EQ(trim_white_space(row.input), row.expected) << row.input;
    }
}

TEST(KeywordText, BreakingWhiteSpaceLeavesOutTheNoBreakSpaces) {
    for (char32_t c : {U' ', U'\t', U'\n', char32_t{0x0B}, char32_t{0x0C}, U'\r', char32_t{0x85}, char32_t{0x2003},
                       char32_t{0x3000}})
        EXPECT_TRUE(is_breaking_white_space(c)) << static_cast<std::uint32_t>(c);
    for (char32_t c : {U'a', char32_t{0x08}, char32_t{0x0E}, char32_t{0x1F}, char32_t{0x7F}, char32_t{0xA0},
                       char32_t{0x2007}, char32_t{0x202F}, char32_t{0x200B}})
        EXPECT_FALSE(is_breaking_white_space(c)) << static_cast<std::uint32_t>(c);
}

TEST(KeywordText, LowersAsciiLettersOnly) {
    EXPECT_EQ(ascii_lowercase("COMPACT Throughput"), "compact throughput");
    EXPECT_EQ(ascii_lowercase("\xC3\x89T\xC3\x89"), "\xC3\x89t\xC3\x89");  // É stays upper
    EXPECT_EQ(ascii_lowercase("[@Z]"), "[@z]");
}

TEST(KeywordText, ComparesWithAsciiLettersFolded) {
    struct Row {
        const char* a;
        const char* b;
        bool equal;
    };
    const Row rows[] = {
        {"Revert-Layer", "revert-layer", true},
        {"revert-layer", "revert-layers", false},
        {"[", "{", false},                              // 0x5B and 0x7B differ by the case bit only
        {"Ã", "Ã©", false},                // É and é are not folded
        {"", "", true},
    };
    for (const auto& row : rows) EXPECT_EQ(ascii_equal_ignore_case(row.a, row.b), row.equal) << row.a;

    EXPECT_TRUE(ascii_contains_ignoring_case("calc(VAR(--x) + 1px)", "var("));
    EXPECT_TRUE(ascii_contains_ignoring_case("var(", "var("));
    EXPECT_FALSE(ascii_contains_ignoring_case("var", "var("));
    EXPECT_TRUE(ascii_contains_ignoring_case("", ""));
}

}  // namespace
}  // namespace qm
