#include "pdfread/lexer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "pdf_fixture.h"

namespace qm::pdfread {
namespace {

using test::integer;
using test::bytes_of;

PdfResult<PdfObject> parse(const std::string& text, std::size_t* end = nullptr) {
    const auto bytes = bytes_of(text);
    PdfLexer lexer{bytes};
    auto value = pdf_parse_value(lexer, 0);
    if (end != nullptr) *end = lexer.pos;
    return value;
}

std::string error_of(const std::string& text) {
    auto value = parse(text);
    return value.is_err() ? value.error().display() : "parsed";
}

std::string nested(int depth, const std::string& inner) {
    return std::string(static_cast<std::size_t>(depth), '[') + inner + std::string(static_cast<std::size_t>(depth), ']');
}

PdfObject string(std::string bytes, bool hex = false) { return PdfObject(PdfString{std::move(bytes), hex}); }
PdfObject name(std::string bytes) { return PdfObject(PdfName{std::move(bytes)}); }

TEST(PdfValueParser, ParsesEachForm) {
    const struct {
        std::string text;
        PdfObject expected;
        std::size_t end;  // the position after the value
    } cases[] = {
        {"12 0 R", PdfObject(PdfObjectId{12, 0}), 6},
        {"12 -0 R", PdfObject(PdfObjectId{12, 0}), 7},
        {"12 % note\n0 R", PdfObject(PdfObjectId{12, 0}), 13},
        {"12 0 Rx", integer(12), 2},
        {"12 70000 R", integer(12), 2},
        {"12 0.0 R", integer(12), 2},
        {"12 0 obj", integer(12), 2},
        {"4294967296 0 R", integer(4294967296), 10},
        {"4294967295 65535 R", PdfObject(PdfObjectId{4294967295u, 65535}), 18},
        {"-98", integer(-98), 3},
        {"+17", integer(17), 3},
        {"4.", PdfObject(4.0f), 2},
        {"-.002", PdfObject(-0.002f), 5},
        {"1e3", PdfObject(1000.0f), 3},
        {"99999999999999999999", PdfObject(1e20f), 20},
        {"1e-50", PdfObject(0.0f), 5},
        {"(a(b)c)", string("a(b)c"), 7},
        {"(a\\)b)", string("a)b"), 6},
        {"(\\101\\1012)", string("AA2"), 11},
        {"(a\\\nb)", string("ab"), 6},
        {"(line\r\n)", string("line\r\n"), 8},
        {"(\\777\\400\\q)", string(std::string("\xFF\x00q", 3)), 12},
        {"<48 65 6C 6c 6F>", string("Hello", true), 16},
        {"<4>", string("\x40", true), 3},
        {"<ABC>", string("\xAB\xC0", true), 5},
        {"<>", string("", true), 2},
        {"/A#42C", name("ABC"), 6},
        {"/A#zz", name("A#zz"), 5},
        {"/A#4", name("A#4"), 4},
        {"/A#", name("A#"), 3},
        {"/", name(""), 1},
        {"/#00x", name(std::string("\0x", 2)), 5},
        {"true]", PdfObject(true), 4},
        {"false", PdfObject(false), 5},
        {"null", PdfObject(), 4},
        {"[1 /A [] (s)]", PdfObject(PdfArray{integer(1), name("A"), PdfObject(PdfArray{}), string("s")}), 13},
    };
    for (const auto& c : cases) {
        std::size_t end = 0;
        auto value = parse(c.text, &end);
        ASSERT_TRUE(value.is_ok()) << c.text << ": " << value.error().display();
        EXPECT_EQ(value.value(), c.expected) << c.text;
        EXPECT_EQ(end, c.end) << c.text;
    }
    auto negative_zero = parse("-1e-50");
    ASSERT_TRUE(negative_zero.is_ok());
    EXPECT_TRUE(std::signbit(*negative_zero.value().as_real()));
}

TEST(PdfValueParser, DictionaryKeepsTheLastOfARepeatedKey) {
    auto value = parse("<< /B 1 /A 2 /B 3 >>");
    ASSERT_TRUE(value.is_ok());
    const PdfDictionary& dict = *value.value().as_dictionary();
    ASSERT_EQ(dict.size(), 2u);
    EXPECT_EQ(dict.begin()->first, "A");
    EXPECT_EQ(dict.at("B"), integer(3));
}

TEST(PdfValueParser, RefusesMalformedInput) {
    const struct {
        std::string text;
        const char* message;
    } cases[] = {
        {nested(258, ""), "PDF parse error: PDF object nesting limit exceeded"},
        {nested(257, "1"), "PDF parse error: PDF object nesting limit exceeded"},
        {"1e39", "PDF parse error: non-finite PDF real number"},
        {"+inf", "PDF parse error: non-finite PDF real number"},
        {"-infinity", "PDF parse error: non-finite PDF real number"},
        {"-NaN", "PDF parse error: non-finite PDF real number"},
        {"1.2.3", "PDF parse error: invalid PDF real number"},
        {"--1", "PDF parse error: invalid PDF real number"},
        {"1e", "PDF parse error: invalid PDF real number"},
        {"12abc", "PDF parse error: invalid PDF real number"},
        {".", "PDF parse error: invalid PDF real number"},
        {"1\xFF", "PDF parse error: invalid PDF number"},
        {"<%>", "PDF parse error: invalid PDF hex string"},
        {"<41", "PDF parse error: unterminated PDF hex string"},
        {"(abc", "PDF parse error: unterminated PDF literal string"},
        {"(abc\\", "PDF parse error: unterminated PDF literal string"},
        {"<< /A >>", "PDF parse error: unexpected PDF object token at byte 6"},
        {"<< /A 1", "PDF parse error: expected PDF name"},
        {"<< 1 2 >>", "PDF parse error: expected PDF name"},
        {"nullx", "PDF parse error: unexpected PDF object token at byte 0"},
        {"  R", "PDF parse error: unexpected PDF object token at byte 2"},
        {"[1 2", "PDF parse error: unexpected end of PDF object"},
        {"% only a comment", "PDF parse error: unexpected end of PDF object"},
    };
    for (const auto& c : cases) EXPECT_EQ(error_of(c.text), c.message) << c.text;
    // 257 arrays deep with nothing inside still parse: the innermost parses no element.
    EXPECT_EQ(error_of(nested(257, "")), "parsed");
    EXPECT_EQ(error_of(nested(256, "1")), "parsed");
}

TEST(PdfValueParser, CountsValuesAgainstTheScope) {
    PdfReadLimits limits;
    limits.max_values = 4;
    PdfReadScope scope(limits);
    const auto four = bytes_of("[1 2 3]");
    PdfLexer lexer{four, 0, &scope};
    EXPECT_TRUE(pdf_parse_value(lexer, 0).is_ok());
    EXPECT_EQ(scope.values, 4u);
    const auto more = bytes_of("null");
    PdfLexer next{more, 0, &scope};
    auto refused = pdf_parse_value(next, 0);
    ASSERT_TRUE(refused.is_err());
    EXPECT_EQ(refused.error().display(), "PDF parse error: PDF object count exceeds safety limit");
}

TEST(PdfSyntax, KeywordsTokensAndUnsignedNumbers) {
    const auto bytes = bytes_of("obj<< endobj");
    EXPECT_TRUE(keyword_followed_by_delimiter(bytes, 0, "obj"));
    EXPECT_FALSE(keyword_followed_by_delimiter(bytes, 0, "ob"));
    EXPECT_TRUE(keyword_followed_by_delimiter(bytes, 6, "endobj"));
    EXPECT_FALSE(keyword_followed_by_delimiter(bytes, 7, "endobj"));
    EXPECT_FALSE(keyword_followed_by_delimiter(bytes, std::numeric_limits<std::size_t>::max(), "obj"));

    const struct {
        std::string text;
        std::optional<std::uint64_t> value;
    } numbers[] = {{"+42", 42},
                   {"18446744073709551615", 18446744073709551615u},
                   {"18446744073709551616", std::nullopt},
                   {"-1", std::nullopt},
                   {"+", std::nullopt},
                   {"", std::nullopt},
                   {"4a", std::nullopt}};
    for (const auto& c : numbers) {
        const auto text = bytes_of(c.text);
        PdfLexer lexer{text};
        auto value = pdf_read_unsigned(lexer);
        if (c.value) {
            ASSERT_TRUE(value.is_ok()) << c.text;
            EXPECT_EQ(value.value(), *c.value);
        } else {
            ASSERT_TRUE(value.is_err()) << c.text;
            EXPECT_EQ(value.error().display(), "PDF parse error: expected unsigned PDF integer");
        }
    }
}

TEST(PdfIndirectObject, ReadsObjectsAndStreams) {
    const struct {
        std::string text;
        std::optional<std::string> data;  // a stream's data, or none for a plain value
        const char* error;
    } cases[] = {
        {"5 0 obj << /Length 3 >> stream\nabc\nendstream endobj", "abc", nullptr},
        {"5 0 obj << /Length 4 >> stream\nabc\nendstream endobj", "abc\n", nullptr},
        {"5 0 obj << /Length 3 >> stream\r\nabc endstream endobj", "abc", nullptr},
        {"5 0 obj << /Length 2 >> stream\nabc\nendstream endobj", std::nullopt,
         "PDF parse error: stream length does not reach endstream"},
        {"5 0 obj << /Length 99 >> stream\nabc\nendstream endobj", std::nullopt, "PDF parse error: truncated PDF stream"},
        // Without a usable Length the data runs to the endstream that endobj follows.
        {"5 0 obj << >> stream\nab endstream cd\r\nendstream\r\nendobj", "ab endstream cd", nullptr},
        {"5 0 obj << /Length 1 0 R >> stream\r\nendstream endobj", "", nullptr},
        {"5 0 obj << >> stream\nabc\n", std::nullopt, "PDF parse error: unterminated PDF stream"},
        {"5 0 obj << /A 1 >> endobj", std::nullopt, nullptr},
        {"5 0 obj 1 endobj", std::nullopt, nullptr},
        {"5 0 ob", std::nullopt, "PDF parse error: expected obj at byte 0"},
        {"5 0 obj 1", std::nullopt, "PDF parse error: object 5 0 is missing endobj"},
        {"4294967296 0 obj 1 endobj", std::nullopt, "PDF parse error: object number outside range"},
        {"5 65536 obj 1 endobj", std::nullopt, "PDF parse error: object generation outside range"},
        {"x 0 obj 1 endobj", std::nullopt, "PDF parse error: expected unsigned PDF integer"},
    };
    for (const auto& c : cases) {
        const auto bytes = bytes_of(c.text);
        auto object = pdf_parse_indirect_object(bytes, 0, std::nullopt);
        if (c.error != nullptr) {
            ASSERT_TRUE(object.is_err()) << c.text;
            EXPECT_EQ(object.error().display(), c.error) << c.text;
            continue;
        }
        ASSERT_TRUE(object.is_ok()) << c.text << ": " << object.error().display();
        EXPECT_EQ(object.value().id, (PdfObjectId{5, 0}));
        EXPECT_EQ(object.value().end, c.text.size());
        const PdfStream* stream = object.value().object.as_stream();
        ASSERT_EQ(stream != nullptr, c.data.has_value()) << c.text;
        if (stream != nullptr) {
            EXPECT_EQ(test::text_of(stream->data), *c.data) << c.text;
        }
    }
    // A known length beats the dictionary's, and the offset counts from the buffer's start.
    const auto bytes = bytes_of("junk 7 1 obj << /Length 1 >> stream\nabcdef\nendstream endobj");
    auto known = pdf_parse_indirect_object(bytes, 5, 6);
    ASSERT_TRUE(known.is_ok());
    EXPECT_EQ(known.value().id, (PdfObjectId{7, 1}));
    EXPECT_EQ(test::text_of(known.value().object.as_stream()->data), "abcdef");
    EXPECT_EQ(pdf_parse_indirect_object(bytes, 4, std::nullopt).error().display(),
              "PDF parse error: stream length does not reach endstream");
}

TEST(PdfFindEndstream, TakesTheFirstKeywordThatEndobjFollows) {
    const struct {
        std::string text;
        std::size_t start;
        std::optional<std::size_t> found;
    } cases[] = {
        {"endstream endobj", 0, 0},
        {"xendstream endobj", 0, std::nullopt},
        {"xendstream endobj", 1, 1},
        {"a endstream x endstream % c\n endobj", 0, 14},
        {"a endstream endobjx", 0, std::nullopt},
        {"(endstream\nendobj", 0, 1},
        {"endstream x\n%endstream\n endobj", 0, 13},
    };
    for (const auto& c : cases) EXPECT_EQ(pdf_find_endstream(bytes_of(c.text), c.start), c.found) << c.text;
}

TEST(PdfFindEndstream, StaysLinearOnKeywordsInsideLongComments) {
    // Every keyword's comment runs to the end of one long line; answering each from scratch
    // would read the line once per keyword.
    std::string text = "%";
    for (int i = 0; i < 200000; ++i) text += "endstream %";
    text += "\nendobj";
    const EndstreamIndex index(bytes_of(text));
    EXPECT_EQ(index.find(0), std::optional<std::size_t>(1));
    EXPECT_EQ(index.find(2), std::optional<std::size_t>(12));
}

}  // namespace
}  // namespace qm::pdfread
