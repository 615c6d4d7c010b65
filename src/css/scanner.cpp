#include "css/scanner.h"

#include <algorithm>
#include <limits>

#include "base/panic.h"

namespace qm::css {

CssSyntaxError css_error(std::string_view message, std::size_t offset) {
    const std::size_t max = std::numeric_limits<std::uint32_t>::max();
    return CssSyntaxError{std::string(message), static_cast<std::uint32_t>(std::min(offset, max))};
}

CssSyntaxError input_too_large_error() {
    return css_error("input exceeds 67108864 bytes", CSS_MAX_INPUT_BYTES);
}

bool eq_ignore_ascii_case(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (ascii_lower(a[i]) != ascii_lower(b[i])) return false;
    return true;
}

bool starts_with_ignore_ascii_case(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && eq_ignore_ascii_case(text.substr(0, prefix.size()), prefix);
}

std::size_t utf8_char_len(std::string_view text, std::size_t pos) {
    const auto lead = static_cast<unsigned char>(text[pos]);
    std::size_t len = 1;
    if (lead >= 0xF0) {
        len = 4;
    } else if (lead >= 0xE0) {
        len = 3;
    } else if (lead >= 0xC0) {
        len = 2;
    }
    // A truncated or malformed sequence is stepped over byte by byte.
    for (std::size_t i = 1; i < len; ++i) {
        if (pos + i >= text.size() || (static_cast<unsigned char>(text[pos + i]) & 0xC0) != 0x80) return i;
    }
    return len;
}

namespace {

constexpr ByteSet kCleanSpecial("/\"'");
constexpr ByteSet kStringSpecial("\\\"'");
constexpr ByteSet kNestingSpecial("\"'/\\()[]{}");

// The code point of the `len` bytes at pos (as utf8_char_len steps); a sequence that is not
// well-formed UTF-8 gives U+FFFD.
char32_t code_point_at(std::string_view text, std::size_t pos, std::size_t len) {
    const auto decoded = decode_utf8_at(text, pos);
    return decoded && decoded->length == len ? decoded->code_point : char32_t{0xFFFD};
}

// Length of the White_Space character at the end of the text (0 when none).
std::size_t trailing_unicode_space(std::string_view text) {
    if (text.empty()) return 0;
    // Step back over at most three continuation bytes to the lead byte.
    std::size_t start = text.size() - 1;
    for (int i = 0; i < 3 && start > 0 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80; ++i) --start;
    const auto decoded = decode_utf8_at(text, start);
    if (!decoded || start + decoded->length != text.size()) return 0;
    return is_unicode_white_space(decoded->code_point) ? decoded->length : 0;
}

}  // namespace

std::size_t leading_unicode_space(std::string_view text) {
    const auto decoded = decode_utf8_at(text, 0);
    return decoded && is_unicode_white_space(decoded->code_point) ? decoded->length : 0;
}

std::string_view trim_unicode_start(std::string_view text) {
    while (std::size_t n = leading_unicode_space(text)) text.remove_prefix(n);
    return text;
}

std::size_t skip_css_escape(std::string_view text, std::size_t pos) {
    const std::size_t n = text.size();
    if (pos + 1 >= n) return n;
    std::size_t i = pos + 1;
    if (is_hex_digit(static_cast<unsigned char>(text[i]))) {
        const std::size_t limit = std::min(n, i + 6);
        while (i < limit && is_hex_digit(static_cast<unsigned char>(text[i]))) ++i;
        if (i >= n) return n;
        const char c = text[i];
        if (c == '\t' || c == '\n' || c == '\f' || c == ' ') return i + 1;
        if (c == '\r') return (i + 1 < n && text[i + 1] == '\n') ? i + 2 : i + 1;
        return i;
    }
    return i + utf8_char_len(text, i);
}

DecodedEscape decode_css_escape(std::string_view text, std::size_t pos) {
    const std::size_t n = text.size();
    if (pos + 1 >= n) return {char32_t{0xFFFD}, n};
    std::size_t i = pos + 1;
    const char c = text[i];
    if (c == '\n' || c == '\f') return {std::nullopt, i + 1};
    if (c == '\r') return {std::nullopt, (i + 1 < n && text[i + 1] == '\n') ? i + 2 : i + 1};
    if (is_hex_digit(static_cast<unsigned char>(c))) {
        std::uint32_t value = 0;
        const std::size_t limit = std::min(n, i + 6);
        while (i < limit && is_hex_digit(static_cast<unsigned char>(text[i]))) {
            const char d = ascii_lower(text[i]);
            value = value * 16 + static_cast<std::uint32_t>(d <= '9' ? d - '0' : d - 'a' + 10);
            ++i;
        }
        if (i < n) {
            const char w = text[i];
            if (w == '\t' || w == '\n' || w == '\f' || w == ' ') {
                ++i;
            } else if (w == '\r') {
                i += (i + 1 < n && text[i + 1] == '\n') ? 2 : 1;
            }
        }
        if (value == 0 || (value >= 0xD800 && value <= 0xDFFF) || value > 0x10FFFF) value = 0xFFFD;
        return {char32_t{value}, i};
    }
    const std::size_t len = utf8_char_len(text, i);
    return {code_point_at(text, i, len), i + len};
}

std::optional<std::size_t> scan_css_number(std::string_view text) {
    const std::size_t n = text.size();
    std::size_t i = 0;
    if (i < n && (text[i] == '+' || text[i] == '-')) ++i;
    std::size_t digits = 0;
    while (i < n && is_ascii_digit(static_cast<unsigned char>(text[i]))) ++i, ++digits;
    if (digits > 0) {
        if (i < n && text[i] == '.') {
            ++i;
            while (i < n && is_ascii_digit(static_cast<unsigned char>(text[i]))) ++i;
        }
    } else {
        if (i + 1 < n && text[i] == '.' && is_ascii_digit(static_cast<unsigned char>(text[i + 1]))) {
            ++i;
            while (i < n && is_ascii_digit(static_cast<unsigned char>(text[i]))) ++i;
        } else {
            return std::nullopt;
        }
    }
    if (i < n && (text[i] == 'e' || text[i] == 'E')) {
        std::size_t j = i + 1;
        if (j < n && (text[j] == '+' || text[j] == '-')) ++j;
        const std::size_t exp_start = j;
        while (j < n && is_ascii_digit(static_cast<unsigned char>(text[j]))) ++j;
        if (j > exp_start) i = j;
    }
    return i;
}

bool starts_css_identifier(std::string_view text, std::size_t pos) {
    if (pos >= text.size()) return false;
    const auto c = static_cast<unsigned char>(text[pos]);
    if (c == '_' || c == '\\' || is_ascii_letter(c) || c >= 0x80) return true;
    if (c == '-') {
        if (pos + 1 >= text.size()) return true;
        const auto d = static_cast<unsigned char>(text[pos + 1]);
        return d == '-' || d == '\\' || d == '_' || is_ascii_letter(d) || d >= 0x80;
    }
    return false;
}

bool is_css_identifier(std::string_view text) {
    const std::size_t n = text.size();
    const auto valid_escape = [&](std::size_t i) {
        return text[i] == '\\' && !(i + 1 < n && is_css_newline(static_cast<unsigned char>(text[i + 1])));
    };
    std::size_t i = 0;
    if (n >= 2 && text[0] == '-' && text[1] == '-') {
        i = 2;
    } else {
        if (i < n && text[i] == '-') ++i;
        if (i >= n) return false;
        const auto c = static_cast<unsigned char>(text[i]);
        if (!is_ascii_letter(c) && c != '_' && c < 0x80 && !valid_escape(i)) return false;
    }
    while (i < n) {
        if (is_css_ident_byte(static_cast<unsigned char>(text[i]))) {
            ++i;
        } else if (valid_escape(i)) {
            i = skip_css_escape(text, i);
        } else {
            return false;
        }
    }
    return true;
}

std::size_t find_comment_close(std::string_view text, std::size_t pos) {
    if (pos + 2 > text.size()) return std::string_view::npos;
    return text.find("*/", pos + 2);
}

CssResult<std::optional<PreludeEnd>> find_css_prelude_end(std::string_view text, std::size_t from,
                                                          std::size_t base) {
    // Braces do not nest in a prelude: the first top-level one opens the block.
    const TopLevelByte end = find_top_level_byte(text, from, kSemicolonOrOpenBrace, false);
    switch (end.kind) {
    case TopLevelByte::Kind::Found: return std::optional<PreludeEnd>(PreludeEnd{end.pos, text[end.pos]});
    case TopLevelByte::Kind::End: return std::optional<PreludeEnd>{};
    case TopLevelByte::Kind::OpenComment: return make_err(css_error("unterminated comment", base + end.pos));
    case TopLevelByte::Kind::OpenString: return make_err(css_error("unterminated string", base + text.size()));
    }
    QM_PANIC("unknown top-level search outcome");
}

TopLevelByte find_block_close(std::string_view text, std::size_t open) {
    static constexpr ByteSet kClose("}");
    return ComponentScanner(text, open + 1, kClose, {false, false, true}).next();
}

std::optional<std::size_t> find_paren_close(std::string_view text, std::size_t open) {
    static constexpr ByteSet kClose(")");
    const TopLevelByte close = ComponentScanner(text, open + 1, kClose, {true, false, false}).next();
    if (close.kind != TopLevelByte::Kind::Found) return std::nullopt;
    return close.pos;
}

CssResult<BlockEnd> find_css_block_end(std::string_view text, std::size_t open, std::size_t base) {
    const TopLevelByte close = find_block_close(text, open);
    switch (close.kind) {
    case TopLevelByte::Kind::Found: return BlockEnd{text.substr(open + 1, close.pos - open - 1), open + 1, close.pos + 1};
    case TopLevelByte::Kind::OpenComment: return make_err(css_error("unterminated comment", base + close.pos));
    case TopLevelByte::Kind::End:
    case TopLevelByte::Kind::OpenString: return make_err(css_error("unterminated block", base + open));
    }
    QM_PANIC("unknown block search outcome");
}

CssResult<std::string> clean_css_text(std::string_view text, std::size_t base) {
    const std::size_t n = text.size();
    std::string out;
    out.reserve(n);
    char quote = 0;
    std::size_t i = 0;
    while (i < n) {
        // Copy a run of ordinary bytes at once.
        const ByteSet& special = quote != 0 ? kStringSpecial : kCleanSpecial;
        std::size_t run = i;
        while (run < n && !special[text[run]]) ++run;
        if (run > i) {
            out.append(text.substr(i, run - i));
            i = run;
            if (i >= n) break;
        }
        const char c = text[i];
        if (quote != 0) {
            out.push_back(c);
            if (c == '\\') {
                if (i + 1 < n) out.push_back(text[i + 1]);
                i += 2;
                continue;
            }
            if (c == quote) quote = 0;
            ++i;
            continue;
        }
        if (c == '/' && i + 1 < n && text[i + 1] == '*') {
            const std::size_t close = find_comment_close(text, i);
            if (close == std::string_view::npos) return make_err(css_error("unterminated comment", base + i));
            const std::size_t after = close + 2;
            // A comment separates what surrounds it, unless whitespace already does.
            if (!out.empty() && trailing_unicode_space(out) == 0 && after < n &&
                leading_unicode_space(text.substr(after)) == 0) {
                out.push_back(' ');
            }
            i = after;
            continue;
        }
        if (c == '"' || c == '\'') quote = c;
        out.push_back(c);
        ++i;
    }
    if (quote != 0) return make_err(css_error("unterminated string", base + n));
    const std::string_view trimmed = trim_white_space(out);
    if (trimmed.size() == out.size()) return out;
    return std::string(trimmed);
}

CssResult<std::vector<std::string>> split_css_top_level(std::string_view text, char separator) {
    if (text.size() > CSS_MAX_INPUT_BYTES) return make_err(input_too_large_error());
    std::vector<std::string> pieces;
    const ByteSet separators(std::string_view(&separator, 1));
    std::size_t start = 0;
    while (true) {
        // A top-level separator leaves no string open and no bracket unclosed, so each search
        // starts afresh after it.
        const TopLevelByte end = find_top_level_byte(text, start, separators);
        if (end.kind == TopLevelByte::Kind::OpenComment) return make_err(css_error("unterminated comment", end.pos));
        if (end.kind == TopLevelByte::Kind::OpenString) return make_err(css_error("unterminated string", text.size()));
        if (end.kind == TopLevelByte::Kind::End) break;
        pieces.push_back(TRY(clean_css_text(text.substr(start, end.pos - start), start)));
        start = end.pos + 1;
    }
    pieces.push_back(TRY(clean_css_text(text.substr(start), start)));
    return pieces;
}

ComponentScanner::ComponentScanner(std::string_view text, std::size_t from, const ByteSet& stops, Nesting nesting)
    : text_(text), pos_(from), stops_(stops), nesting_(nesting) {
    QM_ASSERT(!stops['"'] && !stops['\''] && !stops['\\']);
}

TopLevelByte ComponentScanner::next() {
    const std::string_view text = text_;
    const std::size_t n = text.size();
    std::size_t i = pos_;
    char quote = 0;
    while (i < n) {
        while (i < n && !kNestingSpecial[text[i]] && !stops_[text[i]]) ++i;
        if (i >= n) break;
        const char c = text[i];
        if (quote != 0) {
            if (c == '\\') {
                i = skip_css_escape(text, i);
                continue;
            }
            if (c == quote) quote = 0;
            ++i;
            continue;
        }
        if (c == '/' && i + 1 < n && text[i + 1] == '*') {
            const std::size_t close = find_comment_close(text, i);
            if (close == std::string_view::npos) {
                pos_ = n;
                return {TopLevelByte::Kind::OpenComment, i};
            }
            i = close + 2;
            continue;
        }
        if (c == '\\') {
            i = skip_css_escape(text, i);
            continue;
        }
        // At the top level no closing bracket has an opener to close.
        if (stops_[c] && depth_.top()) {
            pos_ = i + 1;
            track_bracket(c);
            return {TopLevelByte::Kind::Found, i};
        }
        if (c == '"' || c == '\'')
            quote = c;
        else
            track_bracket(c);
        ++i;
    }
    pos_ = n;
    return {quote != 0 ? TopLevelByte::Kind::OpenString : TopLevelByte::Kind::End, n};
}

void ComponentScanner::track_bracket(char c) {
    switch (c) {
        case '(':
            if (nesting_.parens) depth_.parens.open();
            break;
        case ')':
            if (nesting_.parens) depth_.parens.close();
            break;
        case '[':
            if (nesting_.brackets) depth_.brackets.open();
            break;
        case ']':
            if (nesting_.brackets) depth_.brackets.close();
            break;
        case '{':
            if (nesting_.braces) depth_.braces.open();
            break;
        case '}':
            if (nesting_.braces) depth_.braces.close();
            break;
        default:
            break;
    }
}

TopLevelByte find_top_level_byte(std::string_view text, std::size_t from, const ByteSet& stops,
                                 bool count_braces) {
    return ComponentScanner(text, from, stops, {true, true, count_braces}).next();
}

}  // namespace qm::css
