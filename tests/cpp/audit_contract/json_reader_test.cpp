#include "audit_contract/json_reader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace qm::audit_contract {
namespace {

ParseError parse_error(std::string_view text) {
    auto result = parse_json_document(text);
    EXPECT_TRUE(result.is_err()) << text;
    if (result.is_ok()) return {};
    return result.error();
}

JsonValue parse_ok(std::string_view text) {
    auto result = parse_json_document(text);
    EXPECT_TRUE(result.is_ok()) << text << ": " << (result.is_err() ? result.error().display() : "");
    if (result.is_err()) return {};
    return std::move(result).value();
}

TEST(JsonReader, ErrorsCarryFixedMessageAndOffset) {
    struct Case {
        std::string text;
        std::size_t offset;
        const char* message;
    } cases[] = {
        {"", 0, "unexpected end of input"},
        {" \t\r\n", 4, "unexpected end of input"},
        {"[", 1, "unexpected end of input"},
        {"{\"a\":", 5, "unexpected end of input"},
        {"[1,]", 3, "expected a JSON value"},
        {"]", 0, "expected a JSON value"},
        {"+1", 0, "expected a JSON value"},
        {"'a'", 0, "expected a JSON value"},
        {"tru", 0, "invalid literal"},
        {"[nul]", 1, "invalid literal"},
        {"False", 0, "expected a JSON value"},
        {"fals", 0, "invalid literal"},
        {"[1 2]", 3, "expected ',' or ']' in array"},
        {"[1", 2, "expected ',' or ']' in array"},
        {"[1}", 2, "expected ',' or ']' in array"},
        {"{\"a\":1,}", 7, "expected a quoted object key"},
        {"{a:1}", 1, "expected a quoted object key"},
        {"{\"a\":1, ", 8, "expected a quoted object key"},
        {"{\"a\" 1}", 5, "expected ':' after object key"},
        {"{\"a\"", 4, "expected ':' after object key"},
        {"{\"a\":1 \"b\":2}", 7, "expected ',' or '}' in object"},
        {"{\"a\":1", 6, "expected ',' or '}' in object"},
        {"-", 1, "expected digits after sign"},
        {"-a", 1, "expected digits after sign"},
        {"[-]", 2, "expected digits after sign"},
        {"01", 1, "leading zero in number"},
        {"-007", 2, "leading zero in number"},
        {"1.", 2, "expected digits after decimal point"},
        {"1.e5", 2, "expected digits after decimal point"},
        {"1e+", 3, "expected exponent digits"},
        {"1E", 2, "expected exponent digits"},
        {"2e-x", 3, "expected exponent digits"},
        {"1e400", 5, "number is outside the supported range"},
        {"[-1.5e308000 ]", 12, "number is outside the supported range"},
        {"1" + std::string(400, '0'), 401, "number is outside the supported range"},
        {"\"abc", 4, "unterminated string"},
        {"\"", 1, "unterminated string"},
        {"\"a\tb\"", 2, "unescaped control byte in string"},
        {"\"\n\"", 1, "unescaped control byte in string"},
        {std::string("\"\0\"", 3), 1, "unescaped control byte in string"},
        {"\"ab\\", 4, "unterminated escape sequence"},
        {"\"\\x\"", 3, "unknown escape sequence"},
        {"\"\\U0041\"", 3, "unknown escape sequence"},
        {"\"\\u12G4\"", 5, "expected four hexadecimal Unicode digits"},
        {"\"\\u12", 5, "expected four hexadecimal Unicode digits"},
        {"\"\\ude00\"", 7, "unexpected low surrogate"},
        {"\"\\ud83dx\"", 7, "high surrogate must be followed by a low surrogate"},
        {"\"\\ud83d", 7, "high surrogate must be followed by a low surrogate"},
        {"\"\\ud83d\\n\"", 8, "high surrogate must be followed by a low surrogate"},
        {"\"\\ud83d\\", 8, "high surrogate must be followed by a low surrogate"},
        {"\"\\ud83d\\u0041\"", 13, "invalid low surrogate"},
        {"\"\\ud83d\\ud83d\"", 13, "invalid low surrogate"},
        {"\"\\ud83d\\u00\"", 11, "expected four hexadecimal Unicode digits"},
        {"true false", 5, "trailing data after root value"},
        {"nullx", 4, "trailing data after root value"},
        {"{} {}", 3, "trailing data after root value"},
        {"1 \x01", 2, "trailing data after root value"},
    };
    for (const auto& c : cases) {
        const ParseError error = parse_error(c.text);
        EXPECT_EQ(error.message, c.message) << c.text;
        EXPECT_EQ(error.offset, c.offset) << c.text;
    }
}

TEST(JsonReader, NumbersKeepIntegersExact) {
    using Kind = JsonNumber::Kind;
    struct Case {
        const char* text;
        JsonNumber expected;
    } cases[] = {
        {"0", JsonNumber::from_unsigned(0)},
        {"42", JsonNumber::from_unsigned(42)},
        {"18446744073709551615", JsonNumber::from_unsigned(18446744073709551615ull)},
        {"18446744073709551616", JsonNumber::from_float(18446744073709551616.0)},
        {"-1", JsonNumber::from_signed(-1)},
        {"-9223372036854775808", JsonNumber::from_signed(INT64_MIN)},
        {"-9223372036854775809", JsonNumber::from_float(-9223372036854775809.0)},
        {"1.0", JsonNumber::from_float(1.0)},
        {"1e2", JsonNumber::from_float(100.0)},
        {"1E+2", JsonNumber::from_float(100.0)},
        {"-2.5e-3", JsonNumber::from_float(-0.0025)},
        {"0.1", JsonNumber::from_float(0.1)},
        {"1.7976931348623157e308", JsonNumber::from_float(1.7976931348623157e308)},
        {"4.9e-324", JsonNumber::from_float(4.9e-324)},
        {"1e-400", JsonNumber::from_float(0.0)},
        {"0.00000000000000000000000000000000000000001e-300", JsonNumber::from_float(0.0)},
        {"100000000000000000000e-420", JsonNumber::from_float(0.0)},
    };
    for (const auto& c : cases) {
        const JsonValue value = parse_ok(c.text);
        ASSERT_NE(value.as_number(), nullptr) << c.text;
        EXPECT_EQ(*value.as_number(), c.expected) << c.text;
        EXPECT_EQ(value.as_number()->kind(), c.expected.kind()) << c.text;
    }
    // -0 is the signed integer 0; -0.0 and an underflowing negative keep the sign.
    EXPECT_EQ(parse_ok("-0").as_number()->kind(), Kind::Signed);
    EXPECT_EQ(parse_ok("-0").as_number()->as_signed(), 0);
    for (const char* text : {"-0.0", "-1e-400"}) {
        const JsonValue value = parse_ok(text);
        ASSERT_EQ(value.as_number()->kind(), Kind::Float) << text;
        EXPECT_EQ(value.as_number()->as_float(), 0.0) << text;
        EXPECT_TRUE(std::signbit(value.as_number()->as_float())) << text;
    }
}

TEST(JsonReader, StringsDecodeEscapesAndCopyUtf8) {
    struct Case {
        const char* text;
        std::string expected;
    } cases[] = {
        {R"("")", ""},
        {R"("plain")", "plain"},
        {R"("\"\\\/\b\f\n\r\t")", "\"\\/\b\f\n\r\t"},
        {R"("\u0041\u00e9\u20AC")", "A\xC3\xA9\xE2\x82\xAC"},
        {R"("\u0000")", std::string(1, '\0')},
        {R"("\ud83d\ude00")", "\xF0\x9F\x98\x80"},
        {R"("\uDBFF\uDFFF")", "\xF4\x8F\xBF\xBF"},
        {"\"caf\xC3\xA9 \xF0\x9F\x98\x80 \x7F\"", "caf\xC3\xA9 \xF0\x9F\x98\x80 \x7F"},
    };
    for (const auto& c : cases) {
        const JsonValue value = parse_ok(c.text);
        ASSERT_NE(value.as_string(), nullptr) << c.text;
        EXPECT_EQ(*value.as_string(), c.expected) << c.text;
    }
}

TEST(JsonReader, ObjectsOrderKeysByBytesAndLastDuplicateWins) {
    const JsonValue value = parse_ok(R"({"b":1,"a":2,"b":3})");
    const JsonObject* object = value.as_object();
    ASSERT_NE(object, nullptr);
    std::vector<std::string> keys;
    for (const auto& [key, member] : *object) keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(*value.get("b")->as_number(), JsonNumber::from_unsigned(3));

    // Unsigned byte order, a prefix first: "é" (0xC3 0xA9) sorts after "z".
    const JsonValue ordered = parse_ok("{\"z\":0,\"\xC3\xA9\":0,\"ab\":0,\"a\":0,\"B\":0}");
    keys.clear();
    for (const auto& [key, member] : *ordered.as_object()) keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<std::string>{"B", "a", "ab", "z", "\xC3\xA9"}));
}

TEST(JsonReader, GetAnswersOnlyForObjectMembers) {
    const JsonValue value = parse_ok(R"( {"list":[true,false,null],"n":null} )");
    ASSERT_NE(value.get("list"), nullptr);
    const JsonArray& list = *value.get("list")->as_array();
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(*list[0].as_bool(), true);
    EXPECT_EQ(*list[1].as_bool(), false);
    EXPECT_TRUE(list[2].is_null());
    EXPECT_TRUE(value.get("n")->is_null());
    EXPECT_EQ(value.get("missing"), nullptr);
    EXPECT_EQ(value.get("lis"), nullptr);
    EXPECT_EQ(value.get("list")->get("0"), nullptr);
    EXPECT_EQ(parse_ok("\"list\"").get("list"), nullptr);
}

TEST(JsonReader, WhitespaceAroundTokens) {
    const JsonValue value = parse_ok(" \t\n\r[ 1 , { \"k\" :\t\"v\" } , [ ] , { } ]\r\n ");
    const JsonArray& items = *value.as_array();
    ASSERT_EQ(items.size(), 4u);
    EXPECT_EQ(*items[1].get("k")->as_string(), "v");
    EXPECT_TRUE(items[2].as_array()->empty());
    EXPECT_TRUE(items[3].as_object()->empty());
    // Form feed and vertical tab are not JSON whitespace.
    EXPECT_EQ(parse_error("\f1").message, "expected a JSON value");
}

TEST(JsonReader, NestingIsBoundedWithoutOverflowingTheStack) {
    const auto nested = [](std::size_t depth, char open, char close) {
        std::string text;
        for (std::size_t i = 0; i < depth; ++i) text += open == '{' ? std::string("{\"k\":") : std::string(1, open);
        text += "0";
        text += std::string(depth, close);
        return text;
    };
    EXPECT_TRUE(parse_json_document(nested(kMaxJsonDepth, '[', ']')).is_ok());
    EXPECT_TRUE(parse_json_document(nested(kMaxJsonDepth, '{', '}')).is_ok());

    const ParseError arrays = parse_error(nested(kMaxJsonDepth + 1, '[', ']'));
    EXPECT_EQ(arrays.message, "nesting depth limit exceeded");
    EXPECT_EQ(arrays.offset, kMaxJsonDepth);
    const ParseError objects = parse_error(nested(kMaxJsonDepth + 1, '{', '}'));
    EXPECT_EQ(objects.message, "nesting depth limit exceeded");
    EXPECT_EQ(objects.offset, kMaxJsonDepth * 5);
    EXPECT_EQ(parse_error(std::string(1000000, '[')).message, "nesting depth limit exceeded");
}

TEST(JsonReader, ParserReadsOneValueWithoutSkippingLeadingWhitespace) {
    JsonParser leading(" 1");
    EXPECT_EQ(leading.parse_value().error(), (ParseError{0, "expected a JSON value"}));

    JsonParser literal("nullx");
    ASSERT_TRUE(literal.parse_value().value().is_null());
    EXPECT_EQ(literal.position(), 4u);

    JsonParser hex("00e9Z");
    EXPECT_EQ(hex.parse_hex4().value(), 0x00e9);
    EXPECT_EQ(hex.position(), 4u);
}

TEST(JsonReader, ErrorDisplayForm) {
    EXPECT_EQ(parse_error("\"\\ude00\"").display(), "ParseError { offset: 7, message: \"unexpected low surrogate\" }");
}

}  // namespace
}  // namespace qm::audit_contract
