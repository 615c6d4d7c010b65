#include "text/text_statistics.h"

#include <gtest/gtest.h>

#include <string>

namespace qm::text {
namespace {

struct StatisticsCase {
    std::string text;
    TextStatistics expected;  // chars, white space, alphabetic, upper, tokens, single, single letters, longest
};

TEST(TextStatistics, CountsCharactersLettersAndTokens) {
    const StatisticsCase cases[] = {
        {"", {0, 0, 0, 0, 0, 0, 0, 0}},
        // The tab is a control character: it separates tokens but is not counted.
        {"A b\tc", {4, 1, 3, 1, 3, 3, 3, 1}},
        {"  lead  trail  ", {15, 6, 9, 0, 2, 0, 0, 5}},
        // Digits and punctuation are characters but not letters.
        {"A1-b2", {5, 0, 2, 1, 1, 0, 0, 5}},
        // A figure standing alone is a one-character token but no letter.
        {"Page 1 of 4", {11, 3, 6, 1, 4, 2, 0, 4}},
        // Roman numerals and circled capitals are alphabetic and upper case though not letters.
        {"\u216B \u24B6\u24D0", {4, 1, 3, 2, 2, 1, 1, 2}},
        // A no-break space separates tokens; U+0085 separates them without being counted.
        {"\u00C9t\u00E9\u00A0x\u0085y", {6, 1, 5, 1, 3, 2, 2, 3}},
        // Ill-formed bytes count as one replacement character each.
        {"\xff\xfe", {2, 0, 0, 0, 1, 0, 0, 2}},
    };
    for (const StatisticsCase& c : cases) {
        EXPECT_EQ(text_statistics(c.text), c.expected) << c.text;
    }
}

}  // namespace
}  // namespace qm::text
