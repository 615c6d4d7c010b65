#include "audit_contract/json_reader.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <optional>

#include "base/panic.h"

namespace qm::audit_contract {
namespace {

ParseError error_at(std::size_t offset, const char* message) { return ParseError{offset, message}; }

bool is_digit(char ch) noexcept { return ch >= '0' && ch <= '9'; }

bool is_whitespace(char ch) noexcept { return ch == '\t' || ch == '\n' || ch == '\r' || ch == ' '; }

int hex_value(char ch) noexcept {
    if (ch >= '0' && ch <= '9') return ch - '0';
    if (ch >= 'a' && ch <= 'f') return ch - 'a' + 10;
    if (ch >= 'A' && ch <= 'F') return ch - 'A' + 10;
    return -1;
}

void append_utf8(std::string& out, std::uint32_t scalar) {
    if (scalar < 0x80) {
        out.push_back(static_cast<char>(scalar));
    } else if (scalar < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (scalar >> 6)));
        out.push_back(static_cast<char>(0x80 | (scalar & 0x3F)));
    } else if (scalar < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (scalar >> 12)));
        out.push_back(static_cast<char>(0x80 | ((scalar >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (scalar & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (scalar >> 18)));
        out.push_back(static_cast<char>(0x80 | ((scalar >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((scalar >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (scalar & 0x3F)));
    }
}

// Decimal digits as an exact unsigned integer, or nothing when they exceed 64 bits.
std::optional<std::uint64_t> digits_to_u64(std::string_view digits) {
    std::uint64_t value = 0;
    for (const char ch : digits) {
        if (__builtin_mul_overflow(value, std::uint64_t{10}, &value) ||
            __builtin_add_overflow(value, static_cast<std::uint64_t>(ch - '0'), &value))
            return std::nullopt;
    }
    return value;
}

// For a number text that the double conversion reports out of range: whether its magnitude is
// large (overflow) rather than tiny (underflow). Decided by the decimal exponent of the first
// significant digit, which is non-negative for every overflow and negative for every underflow.
bool magnitude_is_large(std::string_view text) {
    std::size_t i = text.front() == '-' ? 1 : 0;
    std::int64_t leading_exponent = 0;
    bool found = false;
    std::int64_t integer_digits = 0;
    for (; i < text.size() && is_digit(text[i]); ++i) {
        if (!found && text[i] != '0') {
            found = true;
            leading_exponent = 0;
            integer_digits = 0;
        }
        if (found) ++integer_digits;
    }
    if (found) leading_exponent = integer_digits - 1;
    if (i < text.size() && text[i] == '.') {
        ++i;
        std::int64_t place = -1;
        for (; i < text.size() && is_digit(text[i]); ++i, --place) {
            if (!found && text[i] != '0') {
                found = true;
                leading_exponent = place;
            }
        }
    }
    std::int64_t exponent = 0;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        bool negative = false;
        if (text[i] == '+' || text[i] == '-') negative = text[i++] == '-';
        // Saturate: any exponent beyond this decides the direction on its own.
        constexpr std::int64_t kCap = std::int64_t{1} << 40;
        for (; i < text.size() && is_digit(text[i]); ++i) exponent = std::min(exponent * 10 + (text[i] - '0'), kCap);
        if (negative) exponent = -exponent;
    }
    return leading_exponent + exponent >= 0;
}

}  // namespace

std::uint64_t JsonNumber::as_unsigned() const {
    QM_VERIFY(kind() == Kind::Unsigned);
    return std::get<0>(value_);
}

std::int64_t JsonNumber::as_signed() const {
    QM_VERIFY(kind() == Kind::Signed);
    return std::get<1>(value_);
}

double JsonNumber::as_float() const {
    QM_VERIFY(kind() == Kind::Float);
    return std::get<2>(value_);
}

const JsonValue* JsonValue::get(std::string_view key) const {
    const auto* object = as_object();
    if (object == nullptr) return nullptr;
    const auto found = object->find(std::string(key));
    return found == object->end() ? nullptr : &found->second;
}

std::string ParseError::display() const {
    return "ParseError { offset: " + std::to_string(offset) + ", message: \"" + message + "\" }";
}

void JsonParser::skip_whitespace() noexcept {
    while (!at_end() && is_whitespace(text_[pos_])) ++pos_;
}

Result<JsonValue, ParseError> JsonParser::parse_value() { return parse_value_at_depth(0); }

Result<JsonValue, ParseError> JsonParser::parse_value_at_depth(std::size_t depth) {
    if (at_end()) return make_err(error_at(pos_, json_error::kUnexpectedEnd));
    switch (text_[pos_]) {
        case '"': {
            auto text = TRY(parse_string());
            return JsonValue(std::move(text));
        }
        case 't':
        case 'f':
        case 'n':
            return parse_literal();
        case '[':
            return parse_array(depth + 1);
        case '{':
            return parse_object(depth + 1);
        default:
            if (text_[pos_] == '-' || is_digit(text_[pos_])) return parse_number();
            return make_err(error_at(pos_, json_error::kExpectedValue));
    }
}

Result<JsonValue, ParseError> JsonParser::parse_literal() {
    struct Literal {
        std::string_view text;
        JsonValue value;
    };
    const Literal literals[] = {{"true", JsonValue(true)}, {"false", JsonValue(false)}, {"null", JsonValue()}};
    const std::string_view rest = text_.substr(pos_);
    for (const auto& literal : literals) {
        if (rest.substr(0, literal.text.size()) == literal.text) {
            pos_ += literal.text.size();
            return literal.value;
        }
    }
    return make_err(error_at(pos_, json_error::kInvalidLiteral));
}

Result<JsonValue, ParseError> JsonParser::parse_array(std::size_t depth) {
    if (depth > kMaxJsonDepth) return make_err(error_at(pos_, json_error::kTooDeep));
    ++pos_;  // '['
    JsonArray elements;
    skip_whitespace();
    if (!at_end() && text_[pos_] == ']') {
        ++pos_;
        return JsonValue(std::move(elements));
    }
    while (true) {
        skip_whitespace();
        elements.push_back(TRY(parse_value_at_depth(depth)));
        skip_whitespace();
        if (!at_end() && text_[pos_] == ',') {
            ++pos_;
            continue;
        }
        if (!at_end() && text_[pos_] == ']') {
            ++pos_;
            return JsonValue(std::move(elements));
        }
        return make_err(error_at(pos_, json_error::kExpectedArraySeparator));
    }
}

Result<JsonValue, ParseError> JsonParser::parse_object(std::size_t depth) {
    if (depth > kMaxJsonDepth) return make_err(error_at(pos_, json_error::kTooDeep));
    ++pos_;  // '{'
    JsonObject members;
    skip_whitespace();
    if (!at_end() && text_[pos_] == '}') {
        ++pos_;
        return JsonValue(std::move(members));
    }
    while (true) {
        skip_whitespace();
        if (at_end() || text_[pos_] != '"') return make_err(error_at(pos_, json_error::kExpectedKey));
        std::string key = TRY(parse_string());
        skip_whitespace();
        if (at_end() || text_[pos_] != ':') return make_err(error_at(pos_, json_error::kExpectedColon));
        ++pos_;
        skip_whitespace();
        JsonValue value = TRY(parse_value_at_depth(depth));
        // A repeated key keeps the later value.
        members.insert_or_assign(std::move(key), std::move(value));
        skip_whitespace();
        if (!at_end() && text_[pos_] == ',') {
            ++pos_;
            continue;
        }
        if (!at_end() && text_[pos_] == '}') {
            ++pos_;
            return JsonValue(std::move(members));
        }
        return make_err(error_at(pos_, json_error::kExpectedObjectSeparator));
    }
}

Result<JsonValue, ParseError> JsonParser::parse_number() {
    const std::size_t start = pos_;
    const bool negative = text_[pos_] == '-';
    if (negative) {
        ++pos_;
        if (at_end() || !is_digit(text_[pos_])) return make_err(error_at(pos_, json_error::kDigitsAfterSign));
    }
    const std::size_t integer_start = pos_;
    if (text_[pos_] == '0') {
        ++pos_;
        if (!at_end() && is_digit(text_[pos_])) return make_err(error_at(pos_, json_error::kLeadingZero));
    } else {
        while (!at_end() && is_digit(text_[pos_])) ++pos_;
    }
    const std::size_t integer_end = pos_;
    bool integral = true;
    if (!at_end() && text_[pos_] == '.') {
        integral = false;
        ++pos_;
        if (at_end() || !is_digit(text_[pos_])) return make_err(error_at(pos_, json_error::kDigitsAfterPoint));
        while (!at_end() && is_digit(text_[pos_])) ++pos_;
    }
    if (!at_end() && (text_[pos_] == 'e' || text_[pos_] == 'E')) {
        integral = false;
        ++pos_;
        if (!at_end() && (text_[pos_] == '+' || text_[pos_] == '-')) ++pos_;
        if (at_end() || !is_digit(text_[pos_])) return make_err(error_at(pos_, json_error::kExponentDigits));
        while (!at_end() && is_digit(text_[pos_])) ++pos_;
    }
    const std::string_view number = text_.substr(start, pos_ - start);

    if (integral) {
        const auto magnitude = digits_to_u64(text_.substr(integer_start, integer_end - integer_start));
        if (magnitude && !negative) return JsonValue(JsonNumber::from_unsigned(*magnitude));
        constexpr std::uint64_t kMinSignedMagnitude = std::uint64_t{1} << 63;
        if (magnitude && negative && *magnitude <= kMinSignedMagnitude)
            return JsonValue(JsonNumber::from_signed(static_cast<std::int64_t>(0 - *magnitude)));
    }

    double value = 0.0;
    const auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), value);
    QM_VERIFY(end == number.data() + number.size() || ec != std::errc());
    if (ec == std::errc::result_out_of_range) {
        if (magnitude_is_large(number)) return make_err(error_at(pos_, json_error::kNumberRange));
        value = negative ? -0.0 : 0.0;
    } else {
        QM_VERIFY(ec == std::errc());
    }
    if (!std::isfinite(value)) return make_err(error_at(pos_, json_error::kNumberRange));
    return JsonValue(JsonNumber::from_float(value));
}

Result<std::uint16_t, ParseError> JsonParser::parse_hex4() {
    std::uint16_t unit = 0;
    for (int i = 0; i < 4; ++i) {
        const int digit = at_end() ? -1 : hex_value(text_[pos_]);
        if (digit < 0) return make_err(error_at(pos_, json_error::kHexDigits));
        unit = static_cast<std::uint16_t>((unit << 4) | digit);
        ++pos_;
    }
    return unit;
}

Result<std::string, ParseError> JsonParser::parse_string() {
    ++pos_;  // opening quote
    std::string out;
    while (true) {
        // Copy a run of plain bytes at once.
        const std::size_t run_start = pos_;
        while (!at_end()) {
            const auto byte = static_cast<unsigned char>(text_[pos_]);
            if (byte == '"' || byte == '\\' || byte < 0x20) break;
            ++pos_;
        }
        out.append(text_.substr(run_start, pos_ - run_start));
        if (at_end()) return make_err(error_at(text_.size(), json_error::kUnterminatedString));
        const char ch = text_[pos_];
        if (ch == '"') {
            ++pos_;
            return out;
        }
        if (ch != '\\') return make_err(error_at(pos_, json_error::kControlByte));
        ++pos_;
        if (at_end()) return make_err(error_at(text_.size(), json_error::kUnterminatedEscape));
        const char escape = text_[pos_++];
        switch (escape) {
            case '"':
            case '\\':
            case '/':
                out.push_back(escape);
                continue;
            case 'b':
                out.push_back('\x08');
                continue;
            case 'f':
                out.push_back('\x0C');
                continue;
            case 'n':
                out.push_back('\n');
                continue;
            case 'r':
                out.push_back('\r');
                continue;
            case 't':
                out.push_back('\t');
                continue;
            case 'u':
                break;
            default:
                return make_err(error_at(pos_, json_error::kUnknownEscape));
        }
        const std::uint16_t unit = TRY(parse_hex4());
        std::uint32_t scalar = unit;
        if (unit >= 0xDC00 && unit <= 0xDFFF) return make_err(error_at(pos_, json_error::kUnexpectedLowSurrogate));
        if (unit >= 0xD800 && unit <= 0xDBFF) {
            if (at_end() || text_[pos_] != '\\') return make_err(error_at(pos_, json_error::kMissingLowSurrogate));
            ++pos_;
            if (at_end() || text_[pos_] != 'u') return make_err(error_at(pos_, json_error::kMissingLowSurrogate));
            ++pos_;
            const std::uint16_t low = TRY(parse_hex4());
            if (low < 0xDC00 || low > 0xDFFF) return make_err(error_at(pos_, json_error::kInvalidLowSurrogate));
            scalar = 0x10000 + (static_cast<std::uint32_t>(unit - 0xD800) << 10) + (low - 0xDC00u);
        }
        append_utf8(out, scalar);
    }
}

Result<JsonValue, ParseError> parse_json_document(std::string_view text) {
    JsonParser parser(text);
    parser.skip_whitespace();
    JsonValue root = TRY(parser.parse_value());
    parser.skip_whitespace();
    if (parser.position() != text.size())
        return make_err(error_at(parser.position(), json_error::kTrailingData));
    return root;
}

}  // namespace qm::audit_contract
