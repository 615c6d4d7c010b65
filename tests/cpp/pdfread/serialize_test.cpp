#include "pdfread/serialize.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "pdf_fixture.h"
#include "pdfread/lexer.h"

namespace qm::pdfread {
namespace {

std::string written(const PdfObject& object) {
    std::vector<std::uint8_t> out;
    auto result = pdf_serialize_object(out, object, 0);
    return result.is_ok() ? test::text_of(out) : "error: " + result.error().display();
}

PdfObject parsed(const std::string& text) { return test::value_of(text); }

TEST(PdfSerialize, WritesRealsWithSevenDecimalsAtMost) {
    const struct {
        float value;
        const char* text;
    } cases[] = {
        {3.0f, "3"},
        {-0.0f, "0"},
        {1.5e-8f, "0"},
        {-1.5e-8f, "0"},
        {0.1f, "0.1"},
        {1.0f / 3.0f, "0.3333333"},
        {0.00390625f, "0.0039062"},
        {-2.25f, "-2.25"},
        {123456.79f, "123456.7890625"},
        {1e20f, "100000002004087734272"},
        {16777217.0f, "16777216"},
        {std::numeric_limits<float>::infinity(), "0"},
        {-std::numeric_limits<float>::infinity(), "0"},
        {std::numeric_limits<float>::quiet_NaN(), "0"},
    };
    for (const auto& c : cases) EXPECT_EQ(written(PdfObject(c.value)), c.text) << c.value;
}

TEST(PdfSerialize, WritesStringsNamesAndContainers) {
    const struct {
        PdfObject object;
        const char* text;
    } cases[] = {
        {PdfObject(PdfString{"a(b", false}), "(a\\(b)"},
        {PdfObject(PdfString{std::string("\0\x7F\xFF\b\t\n\f\r\\", 9), false}), "(\\000\\177\\377\\b\\t\\n\\f\\r\\\\)"},
        {parsed("<0aff>"), "<0AFF>"},
        {PdfObject(PdfString{"", true}), "<>"},
        {PdfObject(PdfName{"A B#"}), "/A#20B#23"},
        {PdfObject(PdfName{"\xE9"}), "/#E9"},
        {PdfObject(PdfName{"a%()/<>[]{}\x7F\x20"}), "/a#25#28#29#2F#3C#3E#5B#5D#7B#7D#7F#20"},
        {PdfObject(PdfName{""}), "/"},
        {parsed("[1 [2] << /K /V >>]"), "[1 [2] << /K /V >>]"},
        {parsed("<< /B 1 /A 2 >>"), "<< /A 2 /B 1 >>"},
        {parsed("<< /Count 3 /Type /Page >>"), "<< /Count 3 /Type /Page >>"},
        {parsed("<<>>"), "<<>>"},
        {parsed("[]"), "[]"},
        {parsed("[true false null -5 12 0 R]"), "[true false null -5 12 0 R]"},
        {PdfObject(PdfStream{PdfDictionary{{"Length", PdfObject(std::int64_t{99})}}, test::bytes_of("12345")}),
         "<< /Length 5 >>\nstream\n12345\nendstream"},
    };
    for (const auto& c : cases) EXPECT_EQ(written(c.object), c.text);
}

TEST(PdfSerialize, NestingLimitCountsDictionariesTwice) {
    const auto arrays = [](int depth) {
        return std::string(static_cast<std::size_t>(depth), '[') + "1" + std::string(static_cast<std::size_t>(depth), ']');
    };
    const auto dictionaries = [](int depth) {
        std::string text = "1";
        for (int i = 0; i < depth; ++i) text = "<< /K " + text + " >>";
        return text;
    };
    const std::string refused = "error: PDF parse error: PDF serialization nesting limit exceeded";
    EXPECT_EQ(written(parsed(arrays(256))), arrays(256));
    EXPECT_NE(written(parsed(dictionaries(128))), refused);
    EXPECT_EQ(written(parsed(dictionaries(129))), refused);
    // The parser reads 200 nested dictionaries, which cannot be written back.
    EXPECT_EQ(written(parsed(dictionaries(200))), refused);
    PdfObject deeper(std::int64_t{1});
    for (int i = 0; i < 257; ++i) deeper = PdfObject(PdfArray{deeper});
    EXPECT_EQ(written(deeper), refused);
}

TEST(PdfSerialize, ReadsBackAsTheSameValue) {
    for (const char* text : {"<< /A [1 2.5 -3 (x\\)y) <00ff>] /B << /C null >> /#20 true >>", "(\\000\\377)",
                             "/N#23ame", "[-0.5 1000000]"}) {
        const PdfObject value = parsed(text);
        const std::string out = written(value);
        EXPECT_EQ(parsed(out), value) << text << " -> " << out;
    }
}

}  // namespace
}  // namespace qm::pdfread
