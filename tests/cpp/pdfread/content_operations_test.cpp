#include "pdfread/content_operations.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "pdf_fixture.h"

namespace qm::pdfread {
namespace {

// The operators of the content, or the error's display text.
std::string operators_of(std::string_view content) {
    const auto bytes = test::bytes_of(content);
    auto operations = parse_content_operations(bytes);
    if (operations.is_err()) return operations.error().display();
    std::string out;
    for (const auto& operation : operations.value()) out += (out.empty() ? "" : " ") + operation.op;
    return out;
}

TEST(ParseContentOperations, InlineImagesAreCutOutOnlyAfterAFailure) {
    const struct {
        std::string content;
        std::string result;
    } cases[] = {
        // Content that tokenizes is kept whole, inline image included.
        {"q BI /W 1 ID x EI Q", "q BI ID x EI Q"},
        // Image data that trips the tokenizer is cut out on the retry.
        {"q BI /W 1 /H 1 ID \x01) EI Q", "q Q"},
        {"BI /W 1 ID ) EI\nBI ID ( EI", ""},
        // "EI" inside the data without white space before it does not end the image.
        {"q BI ID a)EI b) EI Q", "q Q"},
        // No EI: the first error stands.
        {"q BI ID ) Q", "PDF parse error: invalid content token at byte 8"},
        // "BI" inside a word starts nothing.
        {"q OBIT ) Q", "PDF parse error: invalid content token at byte 7"},
        {"(unterminated", "PDF parse error: unterminated PDF literal string"},
    };
    for (const auto& c : cases) EXPECT_EQ(operators_of(c.content), c.result) << c.content;
}

TEST(KeywordAt, NeedsSeparatorsOnBothSides) {
    const auto bytes = test::bytes_of("BI xBI BIx [BI]");
    EXPECT_TRUE(keyword_at(bytes, 0, "BI"));
    EXPECT_FALSE(keyword_at(bytes, 4, "BI"));
    EXPECT_FALSE(keyword_at(bytes, 7, "BI"));
    EXPECT_TRUE(keyword_at(bytes, 12, "BI"));
    EXPECT_FALSE(keyword_at(bytes, 14, "BI"));
}

}  // namespace
}  // namespace qm::pdfread
