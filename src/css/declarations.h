#pragma once
// Declaration blocks, value tokens, string lists and absolute lengths: the small readers that
// property setters, the value grammar and the query features share.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "css/scanner.h"

namespace qm::css {

inline constexpr std::uint32_t kMaxRulesPerParse = 1000000;
inline constexpr std::uint32_t kMaxDeclarationsPerParse = 1000000;

// Recovered errors kept per parse; past this many they would only repeat one another.
inline constexpr std::size_t kMaxRecoveredErrorsPerParse = 100;

// What the whole parse of one text shares, nested blocks included: the rule and declaration
// counters, and the errors the parse recovered from (CSS Syntax §5: the end of the text closes
// open blocks and comments, a stray "}" is skipped).
struct CssParseLimits {
    std::uint32_t rules = 0;
    std::uint32_t declarations = 0;
    std::vector<CssSyntaxError> recovered_errors;  // in the order found, at most kMaxRecoveredErrorsPerParse
    void record_recovered(CssSyntaxError error);
};

struct Declaration {
    std::string name;   // as written (comments removed, trimmed); consumers lower-case it
    std::string value;  // cleaned, without its !important marker
    std::uint8_t important = 0;
    friend bool operator==(const Declaration&, const Declaration&) = default;
};

// Declarations packed into one string: a short block fits in the string itself, where a list
// costs an allocation and some 80 bytes per declaration. Large stylesheets keep their blocks so.
class PackedDeclarations {
public:
    PackedDeclarations() = default;
    explicit PackedDeclarations(std::span<const Declaration> declarations);

    [[nodiscard]] std::vector<Declaration> unpack() const;
    [[nodiscard]] bool empty() const { return packed_.empty(); }

private:
    std::string packed_;
};

// A standalone block (a style attribute, for example): fresh counters, base 0. A "{...}" block
// met where a declaration starts (a nested rule) is skipped whole; an unclosed comment or block
// runs to the end of the text. Only the value of a custom property may hold a "{...}" block.
CssResult<std::vector<Declaration>> parse_declaration_block(std::string_view text);
// The form used inside a stylesheet parse: the block's offset and the shared counters, which
// also collect the errors recovered from.
CssResult<std::vector<Declaration>> parse_declaration_block(std::string_view text, std::size_t base,
                                                            CssParseLimits& limits);

// A closed "{...}" block met where a declaration starts (a nested rule such as a margin box of
// an @page block): its prelude as written and its content.
struct NestedBlock {
    std::string_view prelude;
    std::string_view content;
    std::size_t prelude_base = 0;
    std::size_t content_base = 0;
};
// As above; the nested blocks, skipped as declarations, are also handed out in order.
CssResult<std::vector<Declaration>> parse_declaration_block(std::string_view text, std::size_t base,
                                                            CssParseLimits& limits, std::vector<NestedBlock>& nested);
// Reads one declaration text and appends at most one Declaration.
CssResult<Unit> parse_css_declaration(std::string_view text, std::size_t base, CssParseLimits& limits,
                                      std::vector<Declaration>& out);

// The value of the last declaration with this name (ASCII-case-insensitive), importance ignored;
// it views the declaration's value.
[[nodiscard]] std::optional<std::string_view> lookup_ascii_case_insensitive(const std::vector<Declaration>& declarations,
                                                                       std::string_view name);

struct ImportantSplit {
    std::string_view value;
    bool important = false;
};
ImportantSplit split_important(std::string_view value);

enum class ValueTokenKind : std::uint8_t { Ident = 0, String = 1, Function = 2, Number = 3, Delim = 4 };

struct ValueToken {
    ValueTokenKind kind = ValueTokenKind::Delim;
    std::string text;       // ident/string (decoded), function name, number text, delimiter
    std::string arguments;  // raw text between a function's parentheses
    friend bool operator==(const ValueToken&, const ValueToken&) = default;
};

std::optional<std::vector<ValueToken>> tokenize_css_value(std::string_view text);
std::optional<std::vector<std::string>> css_unescape_string_list(std::string_view text, bool allow_strings);
std::optional<std::string> parse_single_css_ident(std::string_view text);
// A number with px, in, cm, mm, q, pt or pc (or a bare zero), in CSS pixels.
std::optional<float> parse_css_absolute_length_px(std::string_view text);

// An optional sign and decimal digits only, within the signed 32-bit range.
std::optional<std::int32_t> parse_css_i32_decimal(std::string_view text);
// An optional "+" and decimal digits only, within the unsigned 32-bit range.
std::optional<std::uint32_t> parse_css_u32_decimal(std::string_view text);

// Decimal text read as a double (an optional leading '+' allowed); none when unreadable.
// A value too small for a double reads as zero of its sign; one too large is none.
std::optional<double> parse_css_number_text(std::string_view number_text);

}  // namespace qm::css
