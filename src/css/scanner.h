#pragma once
// Lexical conventions shared by every CSS reader: escapes, numbers, identifier starts, the
// ends of preludes and blocks, comment removal and splitting outside brackets and strings.
// The readers scan raw UTF-8 text by byte position; bytes at or above 0x80 are never syntax.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/keyword_text.h"
#include "base/result.h"
#include "base/utf8.h"

namespace qm::css {

// 64 MiB: the longest text that the entry points of the syntax layer accept.
inline constexpr std::size_t CSS_MAX_INPUT_BYTES = 67108864;

struct CssSyntaxError {
    std::string message;
    std::uint32_t offset = 0;
    friend bool operator==(const CssSyntaxError&, const CssSyntaxError&) = default;
};

template <typename T>
using CssResult = Result<T, CssSyntaxError>;

// Error with an offset that saturates at the 32-bit range.
CssSyntaxError css_error(std::string_view message, std::size_t offset);
CssSyntaxError input_too_large_error();

// --- Character classes -------------------------------------------------------------------
// CSS whitespace: tab, line feed, form feed, carriage return, space (not vertical tab).
constexpr bool is_css_whitespace(unsigned char c) {
    return c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' ';
}
constexpr bool is_css_newline(unsigned char c) { return c == '\n' || c == '\f' || c == '\r'; }
constexpr bool is_hex_digit(unsigned char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
constexpr bool is_ascii_digit(unsigned char c) { return c >= '0' && c <= '9'; }
constexpr bool is_ascii_letter(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
// Letters, digits, hyphen, underscore and every byte of a non-ASCII character.
constexpr bool is_css_ident_byte(unsigned char c) {
    return is_ascii_letter(c) || is_ascii_digit(c) || c == '-' || c == '_' || c >= 0x80;
}

bool eq_ignore_ascii_case(std::string_view a, std::string_view b);
bool starts_with_ignore_ascii_case(std::string_view text, std::string_view prefix);

// Byte length of the UTF-8 sequence that starts at pos (1 for a stray byte), clipped to the text.
std::size_t utf8_char_len(std::string_view text, std::size_t pos);

// Length of the Unicode White_Space character at the start of the text (0 when none).
std::size_t leading_unicode_space(std::string_view text);
// The text without leading White_Space; trim_white_space (base/keyword_text.h) trims both ends.
std::string_view trim_unicode_start(std::string_view text);

// --- Scanners ------------------------------------------------------------------------------
// pos holds a backslash; the position just past the escape.
std::size_t skip_css_escape(std::string_view text, std::size_t pos);

struct DecodedEscape {
    std::optional<char32_t> code_point;  // none for an escaped newline
    std::size_t next = 0;
};
// pos holds a backslash; the character it stands for and the position past it.
DecodedEscape decode_css_escape(std::string_view text, std::size_t pos);

// Byte length of the number at the start of the text (sign, digits, point, exponent).
std::optional<std::size_t> scan_css_number(std::string_view text);

bool starts_css_identifier(std::string_view text, std::size_t pos);

struct PreludeEnd {
    std::size_t pos = 0;
    char terminator = 0;  // ';' or '{'
};
// The first top-level ';' or '{' at or after `from`; none at the end of the text.
CssResult<std::optional<PreludeEnd>> find_css_prelude_end(std::string_view text, std::size_t from,
                                                          std::size_t base);

struct BlockEnd {
    std::string_view content;  // strictly between the braces
    std::size_t content_start = 0;
    std::size_t next = 0;  // just past the close brace
};
// `open` holds an open brace; its matching close brace.
CssResult<BlockEnd> find_css_block_end(std::string_view text, std::size_t open, std::size_t base);

// The text without comments, trimmed; escapes and letter case are kept.
CssResult<std::string> clean_css_text(std::string_view text, std::size_t base);

// The cleaned pieces between top-level separators; empty pieces are kept.
CssResult<std::vector<std::string>> split_css_top_level(std::string_view text, char separator);

// Saturating depth counter of the scanners: never above u32 max, never below zero.
struct DepthCounter {
    std::uint32_t value = 0;
    void open() {
        if (value != UINT32_MAX) ++value;
    }
    void close() {
        if (value != 0) --value;
    }
};

// The depths of the three bracket pairs; zero when nothing is open.
struct DepthCounterSet {
    DepthCounter parens, brackets, braces;
    bool top() const { return parens.value == 0 && brackets.value == 0 && braces.value == 0; }
};

// Where a search for a byte at the top level ended: at that byte, at the end of the text, or in
// a comment or a string left open.
struct TopLevelByte {
    enum class Kind : std::uint8_t { Found, End, OpenComment, OpenString } kind = Kind::End;
    std::size_t pos = 0;  // Found: the byte; OpenComment: the "/*"; otherwise the text size
};

// A set of bytes, for stops and for skipping runs of ordinary bytes in one step.
class ByteSet {
public:
    constexpr ByteSet() = default;
    constexpr explicit ByteSet(std::string_view bytes) {
        for (char c : bytes) member_[static_cast<unsigned char>(c)] = true;
    }
    // The set plus every byte that starts a non-ASCII UTF-8 sequence: a stop on each such
    // character, for separators outside ASCII.
    constexpr ByteSet with_non_ascii_leads() const {
        ByteSet out = *this;
        for (unsigned b = 0xC0; b < 0x100; ++b) out.member_[b] = true;
        return out;
    }
    constexpr bool operator[](char c) const { return member_[static_cast<unsigned char>(c)]; }

private:
    bool member_[256] = {};
};

// The bytes that may start a White_Space character: the ASCII ones and every non-ASCII lead
// byte (a scan stops there and the caller decodes the character).
inline constexpr ByteSet kWhiteSpaceStarts = ByteSet("\t\n\v\f\r ").with_non_ascii_leads();

// Which bracket pairs nest during a scan.
struct Nesting {
    bool parens = true;
    bool brackets = true;
    bool braces = true;
};

// The one reader of component values on raw text: it steps over quoted strings, escapes and
// comments, keeps the depth of the bracket pairs that nest, and stops at chosen bytes that
// stand at the top level. An opening bracket that is a stop is reported before it nests; a
// closing one only where nothing is open, so a scan started just inside a pair stops at the
// pair's close. Bytes at or above 0x80 are never syntax.
class ComponentScanner {
public:
    // `stops` must not hold a quote or the backslash. A "/" that opens a comment is no stop.
    ComponentScanner(std::string_view text, std::size_t from, const ByteSet& stops, Nesting nesting = {});

    // The next stop; End, OpenComment or OpenString once the text is used up.
    TopLevelByte next();
    // Whether no bracket pair is open where the scan stands.
    bool at_top() const { return depth_.top(); }

private:
    // Opens or closes the bracket pair of `c` when that pair nests.
    void track_bracket(char c);

    std::string_view text_;
    std::size_t pos_;
    ByteSet stops_;
    Nesting nesting_;
    DepthCounterSet depth_;
};

// The stops that end a prelude or a declaration.
inline constexpr ByteSet kSemicolonOrOpenBrace(";{");
// The first stop byte at or after `from` at the top level (see ComponentScanner), with {}
// nesting like () and [] when `count_braces`; a stop must not be a bracket that nests. Callers
// keep `stops` in a constant: filling the table costs more than a short search.
TopLevelByte find_top_level_byte(std::string_view text, std::size_t from, const ByteSet& stops,
                                 bool count_braces = true);
// `open` holds an open brace: Found at its matching close brace (braces nest; strings, escapes
// and comments are skipped), or where the text ended first.
TopLevelByte find_block_close(std::string_view text, std::size_t open);
// `open` holds an open parenthesis: the position of its matching close, or none when the text
// ends first.
std::optional<std::size_t> find_paren_close(std::string_view text, std::size_t open);

// Whether the whole text is one identifier (CSS Syntax §4.3.11): an identifier start, then
// identifier bytes and escapes; an escaped newline ends an identifier.
bool is_css_identifier(std::string_view text);

// Position of the "*/" that closes a comment opened at pos, or npos.
std::size_t find_comment_close(std::string_view text, std::size_t pos);

}  // namespace qm::css
