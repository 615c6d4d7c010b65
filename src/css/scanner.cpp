#include "css/scanner.h"

#include <algorithm>
#include <limits>

namespace qm::css {

CssSyntaxError css_error(std::string_view message, std::size_t offset) {
    const std::size_t max = std::numeric_limits<std::uint32_t>::max();
    return CssSyntaxError{std::string(message), static_cast<std::uint32_t>(std::min(offset, max))};
}

CssSyntaxError input_too_large_error() {
    return css_error("input exceeds 67108864 bytes", CSS_MAX_INPUT_BYTES);
}

std::string ascii_lowercase(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = ascii_lower(c);
    return out;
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

void append_utf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

namespace {

// Byte classes for skipping runs of ordinary bytes in one step.
struct ByteSet {
    bool member[256] = {};
    constexpr ByteSet(std::string_view bytes) {
        for (char c : bytes) member[static_cast<unsigned char>(c)] = true;
    }
    bool operator[](char c) const { return member[static_cast<unsigned char>(c)]; }
};

constexpr ByteSet kCleanSpecial("/\"'");
constexpr ByteSet kStringSpecial("\\\"'");
constexpr ByteSet kBlockSpecial("\"'/\\{}");

// Decodes the code point of a well-formed sequence; a malformed one gives U+FFFD.
char32_t decode_utf8_at(std::string_view text, std::size_t pos, std::size_t len) {
    const auto b0 = static_cast<unsigned char>(text[pos]);
    if (len == 1) return b0 < 0x80 ? b0 : 0xFFFD;
    char32_t cp = 0;
    std::size_t expected = 1;
    if (b0 >= 0xF0) {
        cp = b0 & 0x07;
        expected = 4;
    } else if (b0 >= 0xE0) {
        cp = b0 & 0x0F;
        expected = 3;
    } else {
        cp = b0 & 0x1F;
        expected = 2;
    }
    if (expected != len) return 0xFFFD;
    for (std::size_t i = 1; i < len; ++i) cp = (cp << 6) | (static_cast<unsigned char>(text[pos + i]) & 0x3F);
    return cp;
}

bool is_unicode_white_space(char32_t cp) {
    return (cp >= 0x09 && cp <= 0x0D) || cp == 0x20 || cp == 0x85 || cp == 0xA0 || cp == 0x1680 ||
           (cp >= 0x2000 && cp <= 0x200A) || cp == 0x2028 || cp == 0x2029 || cp == 0x202F ||
           cp == 0x205F || cp == 0x3000;
}

}  // namespace

std::size_t leading_unicode_space(std::string_view text) {
    if (text.empty()) return 0;
    const std::size_t len = utf8_char_len(text, 0);
    return is_unicode_white_space(decode_utf8_at(text, 0, len)) ? len : 0;
}

std::size_t trailing_unicode_space(std::string_view text) {
    if (text.empty()) return 0;
    // Step back over at most three continuation bytes to the lead byte.
    std::size_t start = text.size() - 1;
    for (int i = 0; i < 3 && start > 0 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80; ++i) --start;
    const std::size_t len = utf8_char_len(text, start);
    if (start + len != text.size()) return 0;
    return is_unicode_white_space(decode_utf8_at(text, start, len)) ? len : 0;
}

std::string_view trim_unicode_start(std::string_view text) {
    while (std::size_t n = leading_unicode_space(text)) text.remove_prefix(n);
    return text;
}

std::string_view trim_unicode_end(std::string_view text) {
    while (std::size_t n = trailing_unicode_space(text)) text.remove_suffix(n);
    return text;
}

std::string_view trim_unicode(std::string_view text) { return trim_unicode_end(trim_unicode_start(text)); }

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
    return {decode_utf8_at(text, i, len), i + len};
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

std::size_t find_comment_close(std::string_view text, std::size_t pos) {
    if (pos + 2 > text.size()) return std::string_view::npos;
    return text.find("*/", pos + 2);
}

CssResult<std::optional<PreludeEnd>> find_css_prelude_end(std::string_view text, std::size_t from,
                                                          std::size_t base) {
    const std::size_t n = text.size();
    char quote = 0;
    DepthCounter parens, brackets;
    std::size_t i = from;
    while (i < n) {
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
        switch (c) {
        case '"':
        case '\'':
            quote = c;
            break;
        case '(':
            parens.open();
            break;
        case ')':
            parens.close();
            break;
        case '[':
            brackets.open();
            break;
        case ']':
            brackets.close();
            break;
        case '/':
            if (i + 1 < n && text[i + 1] == '*') {
                const std::size_t close = find_comment_close(text, i);
                if (close == std::string_view::npos) return make_err(css_error("unterminated comment", base + i));
                i = close + 2;
                continue;
            }
            break;
        case '\\':
            i = skip_css_escape(text, i);
            continue;
        case ';':
        case '{':
            if (parens.value == 0 && brackets.value == 0) return std::optional<PreludeEnd>(PreludeEnd{i, c});
            break;
        default:
            break;
        }
        ++i;
    }
    if (quote != 0) return make_err(css_error("unterminated string", base + n));
    return std::optional<PreludeEnd>{};
}

CssResult<BlockEnd> find_css_block_end(std::string_view text, std::size_t open, std::size_t base) {
    const std::size_t n = text.size();
    char quote = 0;
    std::uint32_t depth = 1;
    std::size_t i = open + 1;
    while (i < n) {
        while (i < n && !kBlockSpecial[text[i]]) ++i;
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
        if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == '/' && i + 1 < n && text[i + 1] == '*') {
            const std::size_t close = find_comment_close(text, i);
            if (close == std::string_view::npos) return make_err(css_error("unterminated comment", base + i));
            i = close + 2;
            continue;
        } else if (c == '\\') {
            i = skip_css_escape(text, i);
            continue;
        } else if (c == '{') {
            if (depth != UINT32_MAX) ++depth;
        } else if (c == '}') {
            if (depth == 1) return BlockEnd{text.substr(open + 1, i - open - 1), open + 1, i + 1};
            --depth;
        }
        ++i;
    }
    return make_err(css_error("unterminated block", base + open));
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
    const std::string_view trimmed = trim_unicode(out);
    if (trimmed.size() == out.size()) return out;
    return std::string(trimmed);
}

CssResult<std::vector<std::string>> split_css_top_level(std::string_view text, char separator) {
    if (text.size() > CSS_MAX_INPUT_BYTES) return make_err(input_too_large_error());
    const std::size_t n = text.size();
    std::vector<std::string> pieces;
    char quote = 0;
    DepthCounter parens, brackets, braces;
    std::size_t start = 0;
    std::size_t i = 0;
    while (i < n) {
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
            if (close == std::string_view::npos) return make_err(css_error("unterminated comment", i));
            i = close + 2;
            continue;
        }
        if (c == '\\') {
            i = skip_css_escape(text, i);
            continue;
        }
        if (c == separator && parens.value == 0 && brackets.value == 0 && braces.value == 0) {
            pieces.push_back(TRY(clean_css_text(text.substr(start, i - start), start)));
            start = i + 1;
            ++i;
            continue;
        }
        switch (c) {
        case '"':
        case '\'':
            quote = c;
            break;
        case '(':
            parens.open();
            break;
        case ')':
            parens.close();
            break;
        case '[':
            brackets.open();
            break;
        case ']':
            brackets.close();
            break;
        case '{':
            braces.open();
            break;
        case '}':
            braces.close();
            break;
        default:
            break;
        }
        ++i;
    }
    if (quote != 0) return make_err(css_error("unterminated string", n));
    pieces.push_back(TRY(clean_css_text(text.substr(start), start)));
    return pieces;
}

}  // namespace qm::css
