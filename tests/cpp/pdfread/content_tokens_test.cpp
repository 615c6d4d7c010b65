#include "pdfread/content_tokens.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <string>

#include "pdf_fixture.h"

namespace qm::pdfread {
namespace {

using test::bytes_of;

std::string summary(const std::string& content) {
    auto operations = pdf_tokenize_content(bytes_of(content));
    if (operations.is_err()) return operations.error().display();
    std::string text;
    for (const PdfContentOperation& operation : operations.value()) {
        text += operation.op + "/" + std::to_string(operation.operands.size()) + " ";
    }
    return text;
}

TEST(PdfTokenizeContent, SplitsOperandsAndOperators) {
    const struct {
        std::string content;
        std::string expected;
    } cases[] = {
        {"", ""},
        {"  % only a comment\n ", ""},
        {"q 1 0 0 1 10 20 cm Q", "q/0 cm/6 Q/0 "},
        {"BT /F1 12 Tf (Hi) Tj ET", "BT/0 Tf/2 Tj/1 ET/0 "},
        {"[(A) -120 (B)] TJ", "TJ/1 "},
        {"true false null xyz", "xyz/3 "},
        {"(a) ' 1 2 (b) \" T*", "'/1 \"/3 T*/0 "},
        {"/P << /MCID 0 >> BDC EMC", "BDC/2 EMC/0 "},
        {"1 2", "PDF parse error: trailing PDF content operands"},
        {") Tj", "PDF parse error: invalid content token at byte 0"},
        {"q }", "PDF parse error: invalid content token at byte 2"},
        {"\xFF\xFE", "PDF parse error: non-UTF8 PDF content operator"},
        {"(open Tj", "PDF parse error: unterminated PDF literal string"},
    };
    for (const auto& c : cases) EXPECT_EQ(summary(c.content), c.expected) << c.content;
}

TEST(PdfTokenizeContent, KeepsOperandValues) {
    auto operations = pdf_tokenize_content(bytes_of("/F1 12 Tf [(A) -120 (B)] TJ 1 0 R Do truex"));
    ASSERT_TRUE(operations.is_ok());
    const auto& ops = operations.value();
    ASSERT_EQ(ops.size(), 4u);
    EXPECT_EQ(ops[0].operands, (std::vector<PdfObject>{PdfObject(PdfName{"F1"}), PdfObject(std::int64_t{12})}));
    EXPECT_EQ(ops[1].operands[0], PdfObject(PdfArray{PdfObject(PdfString{"A"}), PdfObject(std::int64_t{-120}),
                                                     PdfObject(PdfString{"B"})}));
    // "1 0 R" reads as a reference, as everywhere else; "truex" is an operator, not a Boolean.
    EXPECT_EQ(ops[2].operands, (std::vector<PdfObject>{PdfObject(PdfObjectId{1, 0})}));
    EXPECT_EQ(ops[3].op, "truex");
}

TEST(PdfTokenizeContent, KeepsInlineImageDataForDrawing) {
    const struct {
        std::string content;
        std::string data;  // the String operand of ID
        std::string after;  // the operators after ID
    } cases[] = {
        {"q BI /W 2 /H 1 /CS /RGB /BPC 8 ID \xFF\x01\x02\x03\x04\xFF\nEI Q", "\xFF\x01\x02\x03\x04\xFF", "Q"},
        // "EI" inside the data ends nothing unless white space is before it and a token ends after it.
        {"BI ID xEI EIx EI\n(a) Tj", "xEI EIx", "Tj"},
        {"BI ID abc", "abc", ""},
    };
    for (const auto& c : cases) {
        auto operations = pdf_tokenize_content(bytes_of(c.content), nullptr, InlineImageData::Kept);
        ASSERT_TRUE(operations.is_ok()) << c.content;
        const auto& ops = operations.value();
        const auto id = std::find_if(ops.begin(), ops.end(), [](const auto& op) { return op.op == "ID"; });
        ASSERT_NE(id, ops.end());
        ASSERT_FALSE(id->operands.empty());
        EXPECT_EQ(id->operands.back(), PdfObject(PdfString{c.data})) << c.content;
        std::string after;
        for (auto op = std::next(id); op != ops.end(); ++op) after += op->op;
        EXPECT_EQ(after, c.after) << c.content;
    }
    // Text extraction keeps reading the data as tokens.
    EXPECT_TRUE(pdf_tokenize_content(bytes_of("BI ID ) EI")).is_err());
}

TEST(PdfTokenizeContent, CountsOperandsAgainstTheScope) {
    PdfReadLimits limits;
    limits.max_values = 3;
    PdfReadScope scope(limits);
    auto refused = pdf_tokenize_content(bytes_of("1 2 3 4 re"), &scope);
    ASSERT_TRUE(refused.is_err());
    EXPECT_EQ(refused.error().display(), "PDF parse error: PDF object count exceeds safety limit");
}

TEST(PdfOperandConversions, NumbersAndCmyk) {
    EXPECT_EQ(pdf_operand_to_f32(PdfObject(std::int64_t{16777217})), 16777216.0f);
    EXPECT_EQ(pdf_operand_to_f32(PdfObject(0.25f)), 0.25f);
    EXPECT_EQ(pdf_operand_to_f32(PdfObject(PdfName{"x"})), std::nullopt);
    const struct {
        std::array<float, 4> cmyk;
        std::array<float, 3> rgb;
    } cases[] = {
        {{0, 0, 0, 0}, {1, 1, 1}},
        {{1, 0, 0, 0}, {0, 1, 1}},
        {{0.5f, 0, 0, 0.5f}, {0.25f, 0.5f, 0.5f}},
        {{2, -1, 0, 0}, {0, 1, 1}},
    };
    for (const auto& c : cases) EXPECT_EQ(pdf_cmyk_to_rgb(c.cmyk[0], c.cmyk[1], c.cmyk[2], c.cmyk[3]), c.rgb);
}

}  // namespace
}  // namespace qm::pdfread
