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

// Reading stops at the first error with the operations before it given; operands are counted
// once against the budget, also where an inline image made the reader tokenize in advance.
TEST(PdfContentReader, GivesTheOperationsBeforeTheFirstErrorAndCountsOperandsOnce) {
    const struct {
        std::string content;
        std::string read;
        std::string error;
    } cases[] = {
        {"q 1 0 0 1 5 5 cm 0 0 9 9 re (open", "q cm re", "PDF parse error: unterminated PDF literal string"},
        {"q BI /W 1 ID x EI 1 2 3 4 re Q", "q BI ID x EI re Q", ""},
        {"q BI /W 1 ID ) Q", "q BI ID", "PDF parse error: invalid content token at byte 13"},
        {"0 0 m 1 1 l S 7", "m l S", "PDF parse error: trailing PDF content operands"},
    };
    for (const auto& c : cases) {
        const auto bytes = test::bytes_of(c.content);
        const PdfReadLimits limits;
        PdfReadScope scope(limits), alone(limits);
        PdfContentReader reader(bytes, &scope);
        std::string read;
        while (const PdfContentOperation* operation = reader.next()) read += (read.empty() ? "" : " ") + operation->op;
        EXPECT_EQ(read, c.read) << c.content;
        EXPECT_EQ(reader.error() ? reader.error()->display() : "", c.error) << c.content;
        EXPECT_EQ(reader.next(), nullptr);
        (void)pdf_tokenize_content(bytes, &alone);
        EXPECT_EQ(scope.values, alone.values) << c.content;
    }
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
