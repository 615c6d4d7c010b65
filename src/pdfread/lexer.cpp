#include "pdfread/lexer.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <limits>
#include <system_error>
#include <unordered_map>

#include "base/decimal_text.h"
#include "base/keyword_text.h"
#include "base/utf8.h"

namespace qm::pdfread {
namespace {

constexpr std::string_view kEndstream = "endstream";

std::string_view as_text(std::span<const std::uint8_t> bytes) {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

bool is_digit(std::uint8_t byte) { return byte >= '0' && byte <= '9'; }

bool is_line_end(std::uint8_t byte) { return byte == '\n' || byte == '\r'; }

PdfResult<Unit> count_value(PdfLexer& lexer) {
    if (lexer.scope == nullptr) return Unit{};
    return lexer.scope->add_values(1);
}

// A signed 64-bit decimal: an optional sign and one or more digits.
std::optional<std::int64_t> parse_i64(std::string_view text) {
    std::size_t start = 0;
    if (!text.empty() && text[0] == '+') start = 1;
    // from_chars takes a minus sign but not a plus sign.
    if (start == 1 && text.size() > 1 && text[1] == '-') return std::nullopt;
    const char* first = text.data() + start;
    const char* last = text.data() + text.size();
    if (first == last) return std::nullopt;
    std::int64_t value = 0;
    const auto [end, ec] = std::from_chars(first, last, value);
    if (ec != std::errc() || end != last) return std::nullopt;
    return value;
}

bool equals_ignoring_ascii_case(std::string_view text, std::string_view lower) {
    if (text.size() != lower.size()) return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (ascii_lower(text[i]) != lower[i]) return false;
    }
    return true;
}

// An optional sign, digits with an optional point (one digit at least), an optional exponent.
bool matches_real_grammar(std::string_view text) {
    std::size_t i = 0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    std::size_t digits = 0;
    while (i < text.size() && is_digit(static_cast<std::uint8_t>(text[i]))) ++i, ++digits;
    if (i < text.size() && text[i] == '.') {
        ++i;
        while (i < text.size() && is_digit(static_cast<std::uint8_t>(text[i]))) ++i, ++digits;
    }
    if (digits == 0) return false;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
        std::size_t exponent_digits = 0;
        while (i < text.size() && is_digit(static_cast<std::uint8_t>(text[i]))) ++i, ++exponent_digits;
        if (exponent_digits == 0) return false;
    }
    return i == text.size();
}

PdfResult<PdfObject> parse_real(std::string_view text) {
    std::string_view unsigned_part = text;
    if (!unsigned_part.empty() && (unsigned_part[0] == '+' || unsigned_part[0] == '-')) unsigned_part.remove_prefix(1);
    for (std::string_view word : {"inf", "infinity", "nan"}) {
        if (equals_ignoring_ascii_case(unsigned_part, word)) return make_err(PdfReadError::parse("non-finite PDF real number"));
    }
    if (!matches_real_grammar(text)) return make_err(PdfReadError::parse("invalid PDF real number"));
    // The grammar has matched, so from_chars reads the whole text (without a leading plus).
    const std::string_view digits = text[0] == '+' ? text.substr(1) : text;
    float value = 0.0f;
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value, std::chars_format::general);
    if (ec == std::errc::result_out_of_range) {
        if (!out_of_range_decimal_underflows(digits)) return make_err(PdfReadError::parse("non-finite PDF real number"));
        value = digits[0] == '-' ? -0.0f : 0.0f;
    } else if (ec != std::errc() || end != digits.data() + digits.size()) {
        return make_err(PdfReadError::parse("invalid PDF real number"));
    }
    return PdfObject(value);
}

// A number, or a reference "n g R" when one follows.
PdfResult<PdfObject> parse_number_or_reference(PdfLexer& lexer) {
    const std::string_view token = as_text(pdf_read_token(lexer));
    if (!is_valid_utf8(token)) return make_err(PdfReadError::parse("invalid PDF number"));
    if (token.find_first_of(".eE") != std::string_view::npos) return parse_real(token);
    const std::optional<std::int64_t> first = parse_i64(token);
    if (!first) return parse_real(token);
    if (*first < 0) return PdfObject(*first);

    const std::size_t after_first = lexer.pos;
    pdf_skip_whitespace(lexer);
    const std::string_view second_token = as_text(pdf_read_token(lexer));
    std::optional<std::int64_t> second;
    if (!second_token.empty() && second_token.find('.') == std::string_view::npos && is_valid_utf8(second_token)) {
        second = parse_i64(second_token);
    }
    if (second && *second >= 0) {
        pdf_skip_whitespace(lexer);
        if (pdf_match_keyword(lexer, "R") && *first <= std::numeric_limits<std::uint32_t>::max() &&
            *second <= std::numeric_limits<std::uint16_t>::max()) {
            return PdfObject(PdfObjectId{static_cast<std::uint32_t>(*first), static_cast<std::uint16_t>(*second)});
        }
    }
    lexer.pos = after_first;
    return PdfObject(*first);
}

PdfResult<PdfObject> parse_literal_string(PdfLexer& lexer) {
    const auto input = lexer.input;
    std::string bytes;
    ++lexer.pos;  // "("
    int nesting = 1;
    while (lexer.pos < input.size()) {
        const std::uint8_t byte = input[lexer.pos++];
        if (byte == '(') {
            ++nesting;
            bytes.push_back('(');
        } else if (byte == ')') {
            if (--nesting == 0) return PdfObject(PdfString{std::move(bytes), false});
            bytes.push_back(')');
        } else if (byte == '\\') {
            if (lexer.pos >= input.size()) break;
            const std::uint8_t escaped = input[lexer.pos++];
            switch (escaped) {
                case 'n': bytes.push_back('\n'); break;
                case 'r': bytes.push_back('\r'); break;
                case 't': bytes.push_back('\t'); break;
                case 'b': bytes.push_back('\b'); break;
                case 'f': bytes.push_back('\f'); break;
                case '\n': break;  // a line continuation
                case '\r':
                    if (lexer.pos < input.size() && input[lexer.pos] == '\n') ++lexer.pos;
                    break;
                default:
                    if (escaped >= '0' && escaped <= '7') {
                        unsigned value = escaped - '0';
                        for (int more = 0; more < 2 && lexer.pos < input.size(); ++more) {
                            const std::uint8_t digit = input[lexer.pos];
                            if (digit < '0' || digit > '7') break;
                            value = value * 8 + (digit - '0');
                            ++lexer.pos;
                        }
                        bytes.push_back(static_cast<char>(value & 0xFF));
                    } else {
                        bytes.push_back(static_cast<char>(escaped));
                    }
            }
        } else {
            bytes.push_back(static_cast<char>(byte));
        }
    }
    return make_err(PdfReadError::parse("unterminated PDF literal string"));
}

PdfResult<PdfObject> parse_array(PdfLexer& lexer, std::uint32_t depth) {
    ++lexer.pos;  // "["
    PdfArray array;
    for (;;) {
        pdf_skip_whitespace(lexer);
        if (lexer.pos < lexer.input.size() && lexer.input[lexer.pos] == ']') {
            ++lexer.pos;
            return PdfObject(std::move(array));
        }
        array.push_back(TRY(pdf_parse_value(lexer, depth + 1)));
    }
}

PdfReadError unexpected_token(std::size_t position) {
    return PdfReadError::parse("unexpected PDF object token at byte " + std::to_string(position));
}

// Skips white space and comments from a position outside any comment, remembering where the
// skips that passed a line end stopped: skips that meet on one line end in the same place, so
// each line is walked a bounded number of times however many keywords sit in its comments.
class MemoSkipper {
public:
    explicit MemoSkipper(std::span<const std::uint8_t> data) : data_(data) {}

    std::size_t skip(std::size_t pos) {
        std::vector<std::size_t> line_ends_passed;
        while (pos < data_.size()) {
            const std::uint8_t byte = data_[pos];
            if (byte == '%') {
                pos = line_end(pos);
            } else if (pdf_is_whitespace(byte)) {
                if (is_line_end(byte)) {
                    if (const auto known = stops_.find(pos); known != stops_.end()) {
                        pos = known->second;
                        break;
                    }
                    line_ends_passed.push_back(pos);
                }
                ++pos;
            } else {
                break;
            }
        }
        for (const std::size_t line_end_pos : line_ends_passed) stops_.emplace(line_end_pos, pos);
        return pos;
    }

private:
    // The next CR or LF at or after pos, or the end; the last answer covers every position of its
    // line before it.
    std::size_t line_end(std::size_t pos) {
        if (pos >= cached_from_ && pos <= cached_end_) return cached_end_;
        std::size_t end = pos;
        while (end < data_.size() && !is_line_end(data_[end])) ++end;
        cached_from_ = pos;
        cached_end_ = end;
        return end;
    }

    std::span<const std::uint8_t> data_;
    std::unordered_map<std::size_t, std::size_t> stops_;
    std::size_t cached_from_ = std::numeric_limits<std::size_t>::max();
    std::size_t cached_end_ = 0;
};

}  // namespace

int pdf_hex_digit_value(std::uint8_t byte) {
    if (byte >= '0' && byte <= '9') return byte - '0';
    if (byte >= 'a' && byte <= 'f') return byte - 'a' + 10;
    if (byte >= 'A' && byte <= 'F') return byte - 'A' + 10;
    return -1;
}

bool pdf_is_whitespace(std::uint8_t byte) {
    return byte == 0x00 || byte == 0x09 || byte == 0x0A || byte == 0x0C || byte == 0x0D || byte == 0x20;
}

bool pdf_is_delimiter(std::uint8_t byte) {
    switch (byte) {
        case '(': case ')': case '<': case '>': case '[': case ']': case '{': case '}': case '/': case '%':
            return true;
        default:
            return false;
    }
}

void pdf_skip_whitespace(PdfLexer& lexer) {
    const auto input = lexer.input;
    while (lexer.pos < input.size()) {
        const std::uint8_t byte = input[lexer.pos];
        if (pdf_is_whitespace(byte)) {
            ++lexer.pos;
        } else if (byte == '%') {
            while (lexer.pos < input.size() && !is_line_end(input[lexer.pos])) ++lexer.pos;
        } else {
            return;
        }
    }
}

bool keyword_followed_by_delimiter(std::span<const std::uint8_t> bytes, std::size_t pos, std::string_view keyword) {
    std::size_t end = 0;
    if (__builtin_add_overflow(pos, keyword.size(), &end) || end > bytes.size()) return false;
    if (std::memcmp(bytes.data() + pos, keyword.data(), keyword.size()) != 0) return false;
    return end == bytes.size() || !pdf_is_regular(bytes[end]);
}

bool pdf_match_keyword(PdfLexer& lexer, std::string_view keyword) {
    if (!keyword_followed_by_delimiter(lexer.input, lexer.pos, keyword)) return false;
    lexer.pos += keyword.size();
    return true;
}

std::span<const std::uint8_t> pdf_read_token(PdfLexer& lexer) {
    const std::size_t start = lexer.pos;
    while (lexer.pos < lexer.input.size() && pdf_is_regular(lexer.input[lexer.pos])) ++lexer.pos;
    return lexer.input.subspan(start, lexer.pos - start);
}

PdfResult<PdfObject> pdf_parse_value(PdfLexer& lexer, std::uint32_t depth) {
    if (depth > kMaxParseDepth) return make_err(PdfReadError::parse("PDF object nesting limit exceeded"));
    pdf_skip_whitespace(lexer);
    const auto input = lexer.input;
    if (lexer.pos >= input.size()) return make_err(PdfReadError::parse("unexpected end of PDF object"));
    const std::uint8_t byte = input[lexer.pos];
    const bool starts_value = byte == '(' || byte == '+' || byte == '-' || byte == '.' || is_digit(byte) ||
                              byte == '/' || byte == '<' || byte == '[';
    if (starts_value) TRY(count_value(lexer));
    if (byte == '(') return parse_literal_string(lexer);
    if (byte == '+' || byte == '-' || byte == '.' || is_digit(byte)) return parse_number_or_reference(lexer);
    if (byte == '/') return PdfObject(PdfName{TRY(pdf_parse_name(lexer))});
    if (byte == '<') {
        if (lexer.pos + 1 < input.size() && input[lexer.pos + 1] == '<') {
            return PdfObject(TRY(pdf_parse_dictionary(lexer, depth + 1)));
        }
        return PdfObject(PdfString{TRY(pdf_parse_hex_string(lexer)), true});
    }
    if (byte == '[') return parse_array(lexer, depth);
    const std::size_t start = lexer.pos;
    std::optional<PdfObject> keyword_value;
    if (pdf_match_keyword(lexer, "true")) {
        keyword_value = PdfObject(true);
    } else if (pdf_match_keyword(lexer, "false")) {
        keyword_value = PdfObject(false);
    } else if (pdf_match_keyword(lexer, "null")) {
        keyword_value = PdfObject();
    }
    if (keyword_value) {
        TRY(count_value(lexer));
        return std::move(*keyword_value);
    }
    return make_err(unexpected_token(start));
}

PdfResult<PdfDictionary> pdf_parse_dictionary(PdfLexer& lexer, std::uint32_t depth) {
    const auto input = lexer.input;
    if (lexer.pos + 1 >= input.size() || input[lexer.pos] != '<' || input[lexer.pos + 1] != '<') {
        return make_err(PdfReadError::parse("expected PDF dictionary"));
    }
    lexer.pos += 2;
    PdfDictionary dict;
    for (;;) {
        pdf_skip_whitespace(lexer);
        if (lexer.pos + 1 < input.size() && input[lexer.pos] == '>' && input[lexer.pos + 1] == '>') {
            lexer.pos += 2;
            return dict;
        }
        std::string key = TRY(pdf_parse_name(lexer));
        PdfObject value = TRY(pdf_parse_value(lexer, depth));
        dict.insert_or_assign(std::move(key), std::move(value));
    }
}

PdfResult<std::string> pdf_parse_name(PdfLexer& lexer) {
    const auto input = lexer.input;
    if (lexer.pos >= input.size() || input[lexer.pos] != '/') return make_err(PdfReadError::parse("expected PDF name"));
    ++lexer.pos;
    std::string name;
    while (lexer.pos < input.size() && pdf_is_regular(input[lexer.pos])) {
        const std::uint8_t byte = input[lexer.pos];
        if (byte == '#' && lexer.pos + 2 < input.size()) {
            const int high = pdf_hex_digit_value(input[lexer.pos + 1]);
            const int low = pdf_hex_digit_value(input[lexer.pos + 2]);
            if (high >= 0 && low >= 0) {
                name.push_back(static_cast<char>(high * 16 + low));
                lexer.pos += 3;
                continue;
            }
        }
        name.push_back(static_cast<char>(byte));
        ++lexer.pos;
    }
    return name;
}

PdfResult<std::string> pdf_parse_hex_string(PdfLexer& lexer) {
    const auto input = lexer.input;
    ++lexer.pos;  // "<"
    std::string bytes;
    int pending = -1;
    while (lexer.pos < input.size()) {
        const std::uint8_t byte = input[lexer.pos++];
        if (byte == '>') {
            if (pending >= 0) bytes.push_back(static_cast<char>(pending << 4));
            return bytes;
        }
        if (pdf_is_whitespace(byte)) continue;
        const int nibble = pdf_hex_digit_value(byte);
        if (nibble < 0) return make_err(PdfReadError::parse("invalid PDF hex string"));
        if (pending < 0) {
            pending = nibble;
        } else {
            bytes.push_back(static_cast<char>(pending << 4 | nibble));
            pending = -1;
        }
    }
    return make_err(PdfReadError::parse("unterminated PDF hex string"));
}

PdfResult<std::uint64_t> pdf_read_unsigned(PdfLexer& lexer) {
    std::string_view token = as_text(pdf_read_token(lexer));
    if (!token.empty() && token[0] == '+') token.remove_prefix(1);
    std::uint64_t value = 0;
    if (token.empty() || !is_digit(static_cast<std::uint8_t>(token[0]))) {
        return make_err(PdfReadError::parse("expected unsigned PDF integer"));
    }
    const auto [end, ec] = std::from_chars(token.data(), token.data() + token.size(), value);
    if (ec != std::errc() || end != token.data() + token.size()) {
        return make_err(PdfReadError::parse("expected unsigned PDF integer"));
    }
    return value;
}

std::optional<std::uint32_t> pdf_stream_length(const PdfDictionary& dict, std::optional<std::uint32_t> known_length) {
    if (known_length) return known_length;
    return dictionary_u32(dict, "Length");
}

EndstreamIndex::EndstreamIndex(std::span<const std::uint8_t> data) {
    MemoSkipper skipper(data);
    const auto* begin = data.data();
    std::size_t from = 0;
    while (from + kEndstream.size() <= data.size()) {
        const void* hit = std::memchr(begin + from, 'e', data.size() - kEndstream.size() + 1 - from);
        if (hit == nullptr) break;
        const std::size_t at = static_cast<std::size_t>(static_cast<const std::uint8_t*>(hit) - begin);
        from = at + 1;
        if (std::memcmp(begin + at, kEndstream.data(), kEndstream.size()) != 0) continue;
        if (!keyword_followed_by_delimiter(data, skipper.skip(at + kEndstream.size()), "endobj")) continue;
        followed_.push_back(at);
        if (at > 0 && !pdf_is_regular(data[at - 1])) followed_and_after_.push_back(at);
    }
}

std::optional<std::size_t> EndstreamIndex::find(std::size_t start) const {
    const auto exact = std::lower_bound(followed_.begin(), followed_.end(), start);
    if (exact != followed_.end() && *exact == start) return start;
    const auto after = std::lower_bound(followed_and_after_.begin(), followed_and_after_.end(), start);
    if (after == followed_and_after_.end()) return std::nullopt;
    return *after;
}

std::optional<std::size_t> pdf_find_endstream(std::span<const std::uint8_t> bytes, std::size_t start) {
    return EndstreamIndex(bytes).find(start);
}

PdfResult<PdfIndirectObject> pdf_parse_indirect_object(std::span<const std::uint8_t> bytes, std::size_t offset,
                                                       std::optional<std::uint32_t> known_length,
                                                       const PdfParseContext& context) {
    PdfLexer lexer{bytes, std::min(offset, bytes.size()), context.scope};
    if (context.endstreams != nullptr) {
        return pdf_parse_indirect_object_with(lexer, known_length, context.endstreams, context.stream_data_in_place);
    }
    const EndstreamIndex endstreams(bytes);
    return pdf_parse_indirect_object_with(lexer, known_length, &endstreams, context.stream_data_in_place);
}

PdfResult<PdfIndirectObject> pdf_parse_indirect_object_with(PdfLexer& lexer, std::optional<std::uint32_t> known_length,
                                                            const EndstreamIndex* endstreams, bool stream_data_in_place) {
    const std::size_t offset = lexer.pos;
    const auto input = lexer.input;
    pdf_skip_whitespace(lexer);
    const std::uint64_t number = TRY(pdf_read_unsigned(lexer));
    pdf_skip_whitespace(lexer);
    const std::uint64_t generation = TRY(pdf_read_unsigned(lexer));
    pdf_skip_whitespace(lexer);
    if (!pdf_match_keyword(lexer, "obj")) return make_err(PdfReadError::parse("expected obj at byte " + std::to_string(offset)));
    if (number > std::numeric_limits<std::uint32_t>::max()) return make_err(PdfReadError::parse("object number outside range"));
    if (generation > std::numeric_limits<std::uint16_t>::max()) {
        return make_err(PdfReadError::parse("object generation outside range"));
    }
    const PdfObjectId id{static_cast<std::uint32_t>(number), static_cast<std::uint16_t>(generation)};
    PdfObject value = TRY(pdf_parse_value(lexer, 0));

    if (PdfDictionary* dict = value.as_dictionary()) {
        const std::size_t after_dictionary = lexer.pos;
        pdf_skip_whitespace(lexer);
        if (!pdf_match_keyword(lexer, "stream")) {
            lexer.pos = after_dictionary;
        } else {
            std::size_t start = lexer.pos;
            // One end-of-line marker: LF, CR or CR LF.
            if (start < input.size() && input[start] == '\r') ++start;
            if (start < input.size() && input[start] == '\n') ++start;
            std::size_t data_end = 0;
            if (const auto length = pdf_stream_length(*dict, known_length)) {
                const std::uint64_t end = static_cast<std::uint64_t>(start) + *length;
                if (end > std::numeric_limits<std::uint32_t>::max()) return make_err(PdfReadError::parse("stream length overflow"));
                if (end > input.size()) return make_err(PdfReadError::parse("truncated PDF stream"));
                data_end = static_cast<std::size_t>(end);
                lexer.pos = data_end;
                pdf_skip_whitespace(lexer);
                if (!pdf_match_keyword(lexer, "endstream")) {
                    return make_err(PdfReadError::parse("stream length does not reach endstream"));
                }
            } else {
                const std::optional<std::size_t> found = endstreams->find(start);
                if (!found) return make_err(PdfReadError::parse("unterminated PDF stream"));
                data_end = *found;
                if (data_end >= start + 2 && input[data_end - 2] == '\r' && input[data_end - 1] == '\n') {
                    data_end -= 2;
                } else if (data_end >= start + 1 && is_line_end(input[data_end - 1])) {
                    data_end -= 1;
                }
                lexer.pos = *found + kEndstream.size();
            }
            const auto data = input.subspan(start, data_end - start);
            PdfStream stream{std::move(*dict), {}};
            if (stream_data_in_place) {
                stream.data_in_file = data;
            } else {
                stream.data.assign(data.begin(), data.end());
            }
            value = PdfObject(std::move(stream));
        }
    }
    pdf_skip_whitespace(lexer);
    if (!pdf_match_keyword(lexer, "endobj")) {
        return make_err(PdfReadError::parse("object " + std::to_string(number) + " " + std::to_string(generation) +
                                    " is missing endobj"));
    }
    return PdfIndirectObject{std::move(value), id, lexer.pos};
}

}  // namespace qm::pdfread
