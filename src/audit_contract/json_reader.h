#pragma once
// A strict JSON reader (RFC 8259) for the audit contract: objects are ordered maps by key
// bytes with the last duplicate winning, integers stay exact, and every error is a fixed
// message with a byte offset. It never writes JSON.

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "base/result.h"

namespace qm::audit_contract {

// Arrays and objects nest at most this deep; deeper input is an error, so no input can
// overflow the stack of the recursive descent.
inline constexpr std::size_t kMaxJsonDepth = 128;

class JsonNumber {
public:
    enum class Kind : std::uint8_t { Unsigned, Signed, Float };

    static JsonNumber from_unsigned(std::uint64_t value) { return JsonNumber(Payload(std::in_place_index<0>, value)); }
    static JsonNumber from_signed(std::int64_t value) { return JsonNumber(Payload(std::in_place_index<1>, value)); }
    static JsonNumber from_float(double value) { return JsonNumber(Payload(std::in_place_index<2>, value)); }

    Kind kind() const noexcept { return static_cast<Kind>(value_.index()); }
    // Each accessor requires the matching kind.
    std::uint64_t as_unsigned() const;
    std::int64_t as_signed() const;
    double as_float() const;

    friend bool operator==(const JsonNumber&, const JsonNumber&) = default;

private:
    using Payload = std::variant<std::uint64_t, std::int64_t, double>;
    explicit JsonNumber(Payload value) : value_(value) {}
    Payload value_;
};

struct JsonNull {
    friend bool operator==(JsonNull, JsonNull) = default;
};

class JsonValue;
using JsonArray = std::vector<JsonValue>;
// std::string keys order by unsigned bytes (std::char_traits<char>), a prefix first.
using JsonObject = std::map<std::string, JsonValue>;

class JsonValue {
public:
    using Variant = std::variant<JsonNull, bool, JsonNumber, std::string, JsonArray, JsonObject>;

    JsonValue() = default;
    JsonValue(JsonNull) {}
    JsonValue(bool value) : value_(value) {}
    JsonValue(JsonNumber value) : value_(value) {}
    JsonValue(std::string value) : value_(std::move(value)) {}
    JsonValue(JsonArray value) : value_(std::move(value)) {}
    JsonValue(JsonObject value) : value_(std::move(value)) {}

    const Variant& variant() const noexcept { return value_; }
    bool is_null() const noexcept { return std::holds_alternative<JsonNull>(value_); }
    const bool* as_bool() const noexcept { return std::get_if<bool>(&value_); }
    const JsonNumber* as_number() const noexcept { return std::get_if<JsonNumber>(&value_); }
    const std::string* as_string() const noexcept { return std::get_if<std::string>(&value_); }
    const JsonArray* as_array() const noexcept { return std::get_if<JsonArray>(&value_); }
    const JsonObject* as_object() const noexcept { return std::get_if<JsonObject>(&value_); }

    // The member stored under key when this is an object that has it; nothing otherwise.
    const JsonValue* get(std::string_view key) const;
    // The member under key when this is an object that has it with that type; nothing otherwise.
    const std::string* get_string(std::string_view key) const { return member_as(key, &JsonValue::as_string); }
    const JsonArray* get_array(std::string_view key) const { return member_as(key, &JsonValue::as_array); }
    const JsonObject* get_object(std::string_view key) const { return member_as(key, &JsonValue::as_object); }

    friend bool operator==(const JsonValue&, const JsonValue&) = default;

private:
    template <typename T>
    const T* member_as(std::string_view key, const T* (JsonValue::*as)() const noexcept) const {
        const JsonValue* member = get(key);
        return member ? (member->*as)() : nullptr;
    }

    Variant value_;
};

struct ParseError {
    std::size_t offset = 0;
    std::string message;

    // ParseError { offset: 7, message: "unexpected low surrogate" }
    std::string display() const;
    friend bool operator==(const ParseError&, const ParseError&) = default;
};

// The fixed error messages.
namespace json_error {
inline constexpr const char* kUnexpectedEnd = "unexpected end of input";
inline constexpr const char* kExpectedValue = "expected a JSON value";
inline constexpr const char* kInvalidLiteral = "invalid literal";
inline constexpr const char* kExpectedArraySeparator = "expected ',' or ']' in array";
inline constexpr const char* kExpectedKey = "expected a quoted object key";
inline constexpr const char* kExpectedColon = "expected ':' after object key";
inline constexpr const char* kExpectedObjectSeparator = "expected ',' or '}' in object";
inline constexpr const char* kDigitsAfterSign = "expected digits after sign";
inline constexpr const char* kLeadingZero = "leading zero in number";
inline constexpr const char* kDigitsAfterPoint = "expected digits after decimal point";
inline constexpr const char* kExponentDigits = "expected exponent digits";
inline constexpr const char* kNumberRange = "number is outside the supported range";
inline constexpr const char* kUnterminatedString = "unterminated string";
inline constexpr const char* kControlByte = "unescaped control byte in string";
inline constexpr const char* kUnterminatedEscape = "unterminated escape sequence";
inline constexpr const char* kUnknownEscape = "unknown escape sequence";
inline constexpr const char* kHexDigits = "expected four hexadecimal Unicode digits";
inline constexpr const char* kUnexpectedLowSurrogate = "unexpected low surrogate";
inline constexpr const char* kMissingLowSurrogate = "high surrogate must be followed by a low surrogate";
inline constexpr const char* kInvalidLowSurrogate = "invalid low surrogate";
inline constexpr const char* kTrailingData = "trailing data after root value";
// Arrays and objects nested deeper than kMaxJsonDepth, at the opening bracket or brace.
inline constexpr const char* kTooDeep = "nesting depth limit exceeded";
}  // namespace json_error

// Reads one text. The text is expected to be UTF-8; bytes of 0x80 and up are copied into
// strings as they stand.
class JsonParser {
public:
    explicit JsonParser(std::string_view text) : text_(text) {}

    std::size_t position() const noexcept { return pos_; }
    void skip_whitespace() noexcept;

    // One value starting exactly at the current position (no whitespace skipped before it).
    Result<JsonValue, ParseError> parse_value();
    // The position is on the opening quote; leaves it behind the closing quote.
    Result<std::string, ParseError> parse_string();
    // The four hexadecimal digits of a \u escape.
    Result<std::uint16_t, ParseError> parse_hex4();

private:
    Result<JsonValue, ParseError> parse_value_at_depth(std::size_t depth);
    Result<JsonValue, ParseError> parse_array(std::size_t depth);
    Result<JsonValue, ParseError> parse_object(std::size_t depth);
    Result<JsonValue, ParseError> parse_number();
    Result<JsonValue, ParseError> parse_literal();
    bool at_end() const noexcept { return pos_ >= text_.size(); }

    std::string_view text_;
    std::size_t pos_ = 0;
};

// The whole text as one value, with only whitespace around it.
Result<JsonValue, ParseError> parse_json_document(std::string_view text);

}  // namespace qm::audit_contract
