#include "css/value_split.h"

#include "base/keyword_text.h"
#include "base/utf8.h"

namespace qm::css {
namespace {

struct Char {
    char32_t cp;
    std::size_t len;
};

// The character at `pos`; a byte that starts no well-formed sequence stands for U+FFFD.
Char char_at(std::string_view text, std::size_t pos) {
    const DecodedCodePoint d = decode_utf8_lossy_at(text, pos);
    return {d.code_point, d.length};
}

bool is_ascii_ws(char32_t c) { return c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' '; }

enum class Sep { Comma, UnicodeSpace, AsciiSpace, Char };

struct SplitRules {
    Sep sep;
    char32_t separator_char = 0;
    bool square_brackets = false;
    bool quotes = false;
    bool keep_empty = false;
};

bool is_separator(const SplitRules& r, char32_t c) {
    switch (r.sep) {
        case Sep::Comma: return c == ',';
        case Sep::UnicodeSpace: return is_unicode_white_space(c);
        case Sep::AsciiSpace: return is_ascii_ws(c);
        case Sep::Char: return c == r.separator_char;
    }
    return false;
}

std::vector<std::string> split_list(std::string_view text, const SplitRules& rules) {
    std::vector<std::string> out;
    std::size_t start = 0;  // start of the current component
    std::size_t paren = 0, square = 0;
    char32_t quote = 0;
    bool escaped = false;
    auto push = [&](std::size_t end, bool final_piece) {
        std::string_view piece = trim_white_space(text.substr(start, end - start));
        if (!piece.empty() || (rules.keep_empty && !final_piece)) out.emplace_back(piece);
    };
    std::size_t pos = 0;
    while (pos < text.size()) {
        Char ch = char_at(text, pos);
        std::size_t next = pos + ch.len;
        if (quote != 0) {
            if (escaped) {
                escaped = false;
            } else if (ch.cp == '\\') {
                escaped = true;
            } else if (ch.cp == quote) {
                quote = 0;
            }
        } else if (rules.quotes && (ch.cp == '"' || ch.cp == '\'')) {
            quote = ch.cp;
        } else if (ch.cp == '(') {
            ++paren;
        } else if (ch.cp == ')') {
            if (paren > 0) --paren;
        } else if (rules.square_brackets && ch.cp == '[') {
            ++square;
        } else if (rules.square_brackets && ch.cp == ']') {
            if (square > 0) --square;
        } else if (paren == 0 && square == 0 && is_separator(rules, ch.cp)) {
            push(pos, false);
            start = next;
        }
        pos = next;
    }
    push(text.size(), true);
    return out;
}

std::optional<StringPair> split_pair(std::string_view text, char32_t separator) {
    std::size_t paren = 0, square = 0;
    std::size_t pos = 0;
    while (pos < text.size()) {
        Char ch = char_at(text, pos);
        if (ch.cp == '(') {
            ++paren;
        } else if (ch.cp == ')') {
            if (paren > 0) --paren;
        } else if (ch.cp == '[') {
            ++square;
        } else if (ch.cp == ']') {
            if (square > 0) --square;
        } else if (ch.cp == separator && paren == 0 && square == 0) {
            std::string_view a = trim_white_space(text.substr(0, pos));
            std::string_view b = trim_white_space(text.substr(pos + ch.len));
            if (a.empty() || b.empty()) return std::nullopt;
            return StringPair{a, b};
        }
        pos += ch.len;
    }
    return std::nullopt;
}

}  // namespace

std::vector<std::string> split_top_level_commas(std::string_view text) {
    return split_list(text, SplitRules{Sep::Comma, 0, false, true, false});
}

std::vector<std::string> split_top_level_whitespace(std::string_view text) {
    return split_list(text, SplitRules{Sep::UnicodeSpace});
}

std::vector<std::string> split_top_level_ascii_whitespace(std::string_view text) {
    return split_list(text, SplitRules{Sep::AsciiSpace});
}

std::vector<std::string> split_top_level_on(std::string_view text, char32_t separator) {
    return split_list(text, SplitRules{Sep::Char, separator, false, false, true});
}

std::vector<std::string> split_top_level_spaces(std::string_view text) {
    return split_list(text, SplitRules{Sep::UnicodeSpace, 0, true});
}

std::optional<StringPair> split_top_level_comma_pair(std::string_view text) { return split_pair(text, ','); }

std::optional<StringPair> split_top_level_slash_pair(std::string_view text) { return split_pair(text, '/'); }

std::vector<std::string> split_unicode_whitespace(std::string_view text) {
    std::vector<std::string> out;
    std::size_t pos = 0, start = 0;
    while (pos < text.size()) {
        Char ch = char_at(text, pos);
        if (is_unicode_white_space(ch.cp)) {
            if (pos > start) out.emplace_back(text.substr(start, pos - start));
            start = pos + ch.len;
        }
        pos += ch.len;
    }
    if (pos > start) out.emplace_back(text.substr(start, pos - start));
    return out;
}

}  // namespace qm::css
