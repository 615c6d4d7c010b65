#include "css/value_split.h"

#include "base/keyword_text.h"
#include "base/utf8.h"
#include "css/scanner.h"

namespace qm::css {
namespace {

bool is_ascii_ws(char32_t c) { return c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' '; }

enum class Sep { Comma, UnicodeSpace, AsciiSpace, Char };

struct SplitRules {
    Sep sep;
    char32_t separator_char = 0;
    bool square_brackets = false;
    bool keep_empty = false;
};

constexpr ByteSet kAsciiSpace("\t\n\f\r ");
constexpr ByteSet kComma(",");

// The bytes that may start a separator; a Char separator outside ASCII stops at every
// non-ASCII character.
ByteSet separator_starts(const SplitRules& r) {
    switch (r.sep) {
        case Sep::Comma: return kComma;
        case Sep::UnicodeSpace: return kWhiteSpaceStarts;
        case Sep::AsciiSpace: return kAsciiSpace;
        case Sep::Char: {
            if (r.separator_char >= 0x80) return ByteSet().with_non_ascii_leads();
            const char c = static_cast<char>(r.separator_char);
            return ByteSet(std::string_view(&c, 1));
        }
    }
    return ByteSet();
}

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
    auto push = [&](std::size_t end, bool final_piece) {
        std::string_view piece = trim_white_space(text.substr(start, end - start));
        if (!piece.empty() || (rules.keep_empty && !final_piece)) out.emplace_back(piece);
    };
    ComponentScanner scanner(text, 0, separator_starts(rules), {true, rules.square_brackets, false});
    for (TopLevelByte found = scanner.next(); found.kind == TopLevelByte::Kind::Found; found = scanner.next()) {
        const DecodedCodePoint ch = decode_utf8_lossy_at(text, found.pos);
        if (!is_separator(rules, ch.code_point)) continue;
        push(found.pos, false);
        start = found.pos + ch.length;
    }
    push(text.size(), true);
    return out;
}

std::optional<StringPair> split_pair(std::string_view text, char separator) {
    const char stop[1] = {separator};
    const TopLevelByte found =
        ComponentScanner(text, 0, ByteSet(std::string_view(stop, 1)), {true, true, false}).next();
    if (found.kind != TopLevelByte::Kind::Found) return std::nullopt;
    std::string_view a = trim_white_space(text.substr(0, found.pos));
    std::string_view b = trim_white_space(text.substr(found.pos + 1));
    if (a.empty() || b.empty()) return std::nullopt;
    return StringPair{a, b};
}

}  // namespace

std::vector<std::string> split_top_level_commas(std::string_view text) {
    return split_list(text, SplitRules{Sep::Comma});
}

std::vector<std::string> split_top_level_whitespace(std::string_view text) {
    return split_list(text, SplitRules{Sep::UnicodeSpace});
}

std::vector<std::string> split_top_level_ascii_whitespace(std::string_view text) {
    return split_list(text, SplitRules{Sep::AsciiSpace});
}

std::vector<std::string> split_top_level_on(std::string_view text, char32_t separator) {
    return split_list(text, SplitRules{Sep::Char, separator, false, true});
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
        const DecodedCodePoint ch = decode_utf8_lossy_at(text, pos);
        if (is_unicode_white_space(ch.code_point)) {
            if (pos > start) out.emplace_back(text.substr(start, pos - start));
            start = pos + ch.length;
        }
        pos += ch.length;
    }
    if (pos > start) out.emplace_back(text.substr(start, pos - start));
    return out;
}

namespace {

bool is_name_byte(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
           static_cast<unsigned char>(c) >= 0x80;
}

// One past the end of the run that opens at `at` with `close`, a backslash escaping the byte
// after it; the text's end when it is left open.
std::size_t end_of_run(std::string_view text, std::size_t at, char close) {
    for (std::size_t i = at; i < text.size(); ++i) {
        if (text[i] == '\\') ++i;
        else if (text[i] == close) return i + 1;
    }
    return text.size();
}

bool opens_url(std::string_view text, std::size_t at) {
    if (at > 0 && is_name_byte(text[at - 1])) return false;
    return text.size() - at >= 4 && ascii_lowercase(text.substr(at, 4)) == "url(";
}

}  // namespace

std::vector<std::pair<std::size_t, std::size_t>> held_text_ranges(std::string_view text) {
    std::vector<std::pair<std::size_t, std::size_t>> ranges;
    std::size_t i = 0;
    while (i < text.size()) {
        if (text[i] == '"' || text[i] == '\'') {
            const std::size_t end = end_of_run(text, i + 1, text[i]);
            ranges.emplace_back(i, end);
            i = end;
        } else if (opens_url(text, i)) {
            std::size_t address = i + 4;
            while (address < text.size() && is_ascii_ws(static_cast<char32_t>(static_cast<unsigned char>(text[address])))) ++address;
            // A quoted address is a string, found as one.
            if (address < text.size() && (text[address] == '"' || text[address] == '\'')) {
                i = address;
                continue;
            }
            const std::size_t end = end_of_run(text, address, ')');
            const std::size_t address_end = end > address && text[end - 1] == ')' ? end - 1 : end;
            ranges.emplace_back(address, address_end);
            i = end;
        } else {
            ++i;
        }
    }
    return ranges;
}

std::string lowered_outside_held_text(std::string_view text) {
    std::string out = ascii_lowercase(text);
    for (const auto& [first, second] : held_text_ranges(text))
        out.replace(first, second - first, text.substr(first, second - first));
    return out;
}

std::vector<std::size_t> keyword_offsets(std::string_view text, std::string_view keyword) {
    const std::string lowered = ascii_lowercase(text);
    const std::vector<std::pair<std::size_t, std::size_t>> held = held_text_ranges(text);
    std::vector<std::size_t> found;
    auto range = held.begin();
    for (std::size_t at = lowered.find(keyword); at != std::string::npos; at = lowered.find(keyword, at + 1)) {
        while (range != held.end() && range->second <= at) ++range;
        if (range != held.end() && range->first <= at) continue;
        const std::size_t end = at + keyword.size();
        if ((at > 0 && is_name_byte(lowered[at - 1])) || (end < lowered.size() && is_name_byte(lowered[end]))) continue;
        found.push_back(at);
    }
    return found;
}

}  // namespace qm::css
