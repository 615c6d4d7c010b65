#include "pdfcontent/functions.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pdf_objects_fixture.h"

namespace qm::pdfcontent {
namespace {

using test::bytes_of;
using test::document_of;
using test::stream_of;
using test::value_of;

std::vector<float> evaluate_function(const PdfFunction& f, std::vector<float> in) {
    std::vector<float> out(f.outputs);
    evaluate_pdf_function(f, in, out);
    return out;
}

PdfFunctionRef parse_function_ok(const pdfread::PdfDocument& doc, const pdfread::PdfObject& object) {
    auto f = parse_pdf_function(doc, object);
    EXPECT_TRUE(f.is_ok()) << (f.is_err() ? f.error() : "");
    return f.is_ok() ? std::move(f).value() : nullptr;
}

pdfread::PdfObject calculator_of(std::string_view domain_and_range, std::string_view program) {
    return pdfread::PdfObject(stream_of("<< /FunctionType 4 " + std::string(domain_and_range) + " >>", bytes_of(program)));
}

TEST(PdfFunctions, ExponentialInterpolatesBetweenC0AndC1) {
    const pdfread::PdfDocument doc = document_of({});
    const PdfFunctionRef square = parse_function_ok(doc, value_of("<< /FunctionType 2 /Domain [0 1] /C0 [0 1] /C1 [1 0] /N 2 >>"));
    ASSERT_TRUE(square);
    EXPECT_EQ(square->outputs, 2u);
    EXPECT_EQ(evaluate_function(*square, {0.5f}), (std::vector<float>{0.25f, 0.75f}));
    // Inputs are clipped to the domain.
    EXPECT_EQ(evaluate_function(*square, {3}), (std::vector<float>{1, 0}));
    const PdfFunctionRef ranged =
        parse_function_ok(doc, value_of("<< /FunctionType 2 /Domain [0 1] /Range [0 0.5] /C0 [0] /C1 [1] /N 1 >>"));
    ASSERT_TRUE(ranged);
    EXPECT_EQ(evaluate_function(*ranged, {0.8f}), std::vector<float>{0.5f});
}

TEST(PdfFunctions, SampledInterpolatesLinearlyBetweenSamples) {
    const pdfread::PdfDocument doc = document_of({
        {1, stream_of("<< /FunctionType 0 /Domain [0 1] /Range [0 1] /Size [2] /BitsPerSample 8 >>", {0, 255})},
        {2, stream_of("<< /FunctionType 0 /Domain [0 1 0 1] /Range [0 1] /Size [2 2] /BitsPerSample 8 >>",
                      {0, 255, 255, 0})},
        {3, stream_of("<< /FunctionType 0 /Domain [0 1] /Range [0 1] /Size [2] /BitsPerSample 16 >>",
                      {0x80, 0x00, 0xFF, 0xFF})},
        {4, stream_of("<< /FunctionType 0 /Domain [0 1] /Range [0 1 0 1] /Size [2] /BitsPerSample 12 >>",
                      {0xFF, 0xF0, 0x00, 0x00, 0x0F, 0xFF})},
        {5, stream_of("<< /FunctionType 0 /Domain [0 1] /Range [0 10] /Decode [10 0] /Size [3] /BitsPerSample 4 >>",
                      {0x0F, 0x80})},
    });
    struct Case {
        std::uint32_t object;
        std::vector<float> in, want;
    };
    const Case cases[] = {
        {1, {0.5f}, {0.5f}},
        {1, {0.25f}, {0.25f}},
        {2, {1, 0}, {1}},  // the first input varies fastest
        {2, {0, 1}, {1}},
        {2, {0.5f, 0.5f}, {0.5f}},
        {3, {0}, {32768.0f / 65535.0f}},
        {4, {0}, {1, 0}},
        {4, {1}, {0, 1}},
        {5, {0}, {10}},  // Decode maps sample 0 to 10
        {5, {0.5f}, {0}},
        {5, {1}, {10 - 8 * 10.0f / 15.0f}},
    };
    for (const Case& c : cases) {
        const PdfFunctionRef f = parse_function_ok(doc, pdfread::make_reference(c.object));
        ASSERT_TRUE(f);
        const std::vector<float> got = evaluate_function(*f, c.in);
        ASSERT_EQ(got.size(), c.want.size());
        for (std::size_t j = 0; j < got.size(); ++j) EXPECT_NEAR(got[j], c.want[j], 1e-5f) << c.object;
    }
}

TEST(PdfFunctions, SampledTablesAreCheckedBeforeReading) {
    // Size 2^31 with one byte of data: refused by the length test, nothing expanded.
    const pdfread::PdfDocument doc = document_of({
        {1, stream_of("<< /FunctionType 0 /Domain [0 1] /Range [0 1] /Size [2147483648] /BitsPerSample 1 >>", {0xAA})},
        {2, stream_of("<< /FunctionType 0 /Domain [0 1] /Range [0 1] /Size [2] /BitsPerSample 8 >>", {7})},
        {3, stream_of("<< /FunctionType 0 /Domain [0 1] /Range [0 1] /Size [2] /BitsPerSample 17 >>", {0, 0, 0, 0, 0})},
        {4, stream_of("<< /FunctionType 0 /Domain [0 1] /Size [2] /BitsPerSample 8 >>", {0, 255})},
        {5, stream_of("<< /FunctionType 0 /Domain [0 1] /Range [0 1] /Size [0] /BitsPerSample 8 >>", {0, 255})},
        {6, value_of("<< /FunctionType 0 /Domain [0 1] /Range [0 1] /Size [2] /BitsPerSample 8 >>")},
    });
    for (std::uint32_t object = 1; object <= 6; ++object)
        EXPECT_TRUE(parse_pdf_function(doc, pdfread::make_reference(object)).is_err()) << object;
}

TEST(PdfFunctions, StitchingPicksTheSubfunctionOfTheInterval) {
    const pdfread::PdfDocument doc = document_of({});
    const PdfFunctionRef f = parse_function_ok(
        doc, value_of("<< /FunctionType 3 /Domain [0 1] /Bounds [0.5] /Encode [0 1 0 1] /Functions ["
                      "<< /FunctionType 2 /Domain [0 1] /C0 [0] /C1 [1] /N 1 >>"
                      "<< /FunctionType 2 /Domain [0 1] /C0 [1] /C1 [0] /N 1 >> ] >>"));
    ASSERT_TRUE(f);
    EXPECT_EQ(evaluate_function(*f, {0.25f}), std::vector<float>{0.5f});
    EXPECT_EQ(evaluate_function(*f, {0.5f}), std::vector<float>{1});  // a bound belongs to the right
    EXPECT_EQ(evaluate_function(*f, {0.75f}), std::vector<float>{0.5f});
    const char* broken[] = {
        "<< /FunctionType 3 /Domain [0 1] /Bounds [] /Encode [0 1 0 1] /Functions ["
        "<< /FunctionType 2 /Domain [0 1] /N 1 >> << /FunctionType 2 /Domain [0 1] /N 1 >> ] >>",
        "<< /FunctionType 3 /Domain [0 1] /Bounds [0.5] /Encode [0 1] /Functions ["
        "<< /FunctionType 2 /Domain [0 1] /N 1 >> << /FunctionType 2 /Domain [0 1] /N 1 >> ] >>",
        "<< /FunctionType 3 /Domain [0 1] /Bounds [] /Encode [0 1] /Functions [] >>",
    };
    for (const char* text : broken) EXPECT_TRUE(parse_pdf_function(doc, value_of(text)).is_err()) << text;
}

TEST(PdfFunctions, StitchingThatContainsItselfEnds) {
    const pdfread::PdfDocument doc = document_of({
        {1, value_of("<< /FunctionType 3 /Domain [0 1] /Bounds [] /Encode [0 1] /Functions [1 0 R] >>")},
    });
    EXPECT_TRUE(parse_pdf_function(doc, pdfread::make_reference(1)).is_err());
}

TEST(PdfFunctions, CalculatorPrograms) {
    const pdfread::PdfDocument doc = document_of({});
    struct Case {
        const char* program;
        std::vector<float> in, want;
    };
    const Case cases[] = {
        {"{ 2 mul }", {0.25f}, {0.5f}},
        {"{ dup 0.5 gt { pop 1 } { pop 0 } ifelse }", {0.7f}, {1}},
        {"{ dup 0.5 gt { pop 1 } { pop 0 } ifelse }", {0.3f}, {0}},
        {"{ dup 0.5 lt { pop 0.125 } if }", {0.25f}, {0.125f}},
        {"{ dup 0.5 lt { pop 0.125 } if }", {0.75f}, {0.75f}},
        {"{ 360 mul sin abs }", {0.25f}, {1}},
        {"{ 10 mul cvi 3 idiv 10 div }", {0.8f}, {0.2f}},
        {"{ 10 mul cvi 3 mod 10 div }", {0.8f}, {0.2f}},
        {"{ pop 1 2 3 3 1 roll pop pop 10 div }", {0}, {0.3f}},
        {"{ pop 5 1 1 index 10 div exch pop exch pop }", {0}, {0.5f}},
        {"{ pop 1 2 2 copy add add add 10 div }", {0}, {0.6f}},
        {"{ pop 6 3 bitshift 1 -2 bitshift add 100 div }", {0}, {0.48f}},
        {"{ pop true false xor { 0.25 } { 0.5 } ifelse }", {0}, {0.25f}},
        {"{ pop 12 10 and 100 div }", {0}, {0.08f}},
        {"{ 0.1 add 2 exp }", {0.4f}, {0.25f}},
        {"{ pop 1 0 atan 360 div }", {0}, {0.25f}},
        {"{ 1 0 div }", {0.5f}, {0}},     // a failing program gives the low end of the range
        {"{ pop pop }", {0.5f}, {0}},     // stack underflow
    };
    for (const Case& c : cases) {
        const PdfFunctionRef f = parse_function_ok(doc, calculator_of("/Domain [0 1] /Range [0 1]", c.program));
        ASSERT_TRUE(f) << c.program;
        const std::vector<float> got = evaluate_function(*f, c.in);
        ASSERT_EQ(got.size(), 1u);
        EXPECT_NEAR(got[0], c.want[0], 1e-5f) << c.program;
    }
}

TEST(PdfFunctions, CalculatorProgramsThatCannotRun) {
    const pdfread::PdfDocument doc = document_of({});
    std::string deep = "{ ";
    for (int i = 0; i < 40; ++i) deep += "true { ";
    for (int i = 0; i < 40; ++i) deep += "} if ";
    deep += "}";
    const std::string broken[] = {"{ 1 add", "2 mul", "{ 1 frobnicate }", "{ { 1 } }", "{ 1 { 2 } { 3 } { 4 } ifelse }",
                                  "{ 1 } 2", deep};
    for (const std::string& program : broken)
        EXPECT_TRUE(parse_pdf_function(doc, calculator_of("/Domain [0 1] /Range [0 1]", program)).is_err()) << program;
    EXPECT_TRUE(parse_pdf_function(doc, calculator_of("/Domain [0 1]", "{ }")).is_err()) << "no Range";
    // A program that overflows the operand stack fails at run time and gives the range's low end.
    std::string overflow = "{ ";
    for (std::uint32_t i = 0; i <= kMaxCalculatorStack; ++i) overflow += "dup ";
    overflow += "}";
    const PdfFunctionRef f = parse_function_ok(doc, calculator_of("/Domain [0 1] /Range [0.25 1]", overflow));
    ASSERT_TRUE(f);
    EXPECT_EQ(evaluate_function(*f, {0.5f}), std::vector<float>{0.25f});
}

TEST(PdfFunctions, FunctionSetsConcatenateOneOutputFunctions) {
    const pdfread::PdfDocument doc = document_of({});
    auto set = parse_pdf_function_set(
        doc, value_of("[<< /FunctionType 2 /Domain [0 1] /C0 [0] /C1 [1] /N 1 >>"
                      " << /FunctionType 2 /Domain [0 1] /C0 [1] /C1 [0] /N 1 >>]"));
    ASSERT_TRUE(set.is_ok());
    EXPECT_EQ(set->outputs(), 2u);
    std::vector<float> out(2);
    evaluate_pdf_function_set(*set, std::vector<float>{0.25f}, out);
    EXPECT_EQ(out, (std::vector<float>{0.25f, 0.75f}));
    EXPECT_TRUE(parse_pdf_function_set(
                    doc, value_of("[<< /FunctionType 2 /Domain [0 1] /C0 [0 0] /C1 [1 1] /N 1 >>]"))
                    .is_err());
    EXPECT_EQ(default_unit_ranges(2), (std::vector<float>{0, 1, 0, 1}));
}

}  // namespace
}  // namespace qm::pdfcontent
