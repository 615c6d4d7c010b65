#include "css/declarations.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

#include "base/decimal_text.h"
#include "base/panic.h"

namespace qm::css {

namespace {

// First top-level colon (outside strings, comments and all brackets), or npos.
std::size_t find_declaration_colon(std::string_view text) {
    static constexpr ByteSet kColon(":");
    const TopLevelByte colon = find_top_level_byte(text, 0, kColon);
    return colon.kind == TopLevelByte::Kind::Found ? colon.pos : std::string_view::npos;
}

// Each declaration as its name's length, its name, its value's length, its value and its
// importance byte; lengths are base-128 with the high bit marking a byte that continues.
void append_packed_length(std::string& out, std::size_t length) {
    for (; length >= 0x80; length >>= 7) out.push_back(static_cast<char>(0x80 | (length & 0x7f)));
    out.push_back(static_cast<char>(length));
}

std::size_t read_packed_length(std::string_view packed, std::size_t& at) {
    std::size_t length = 0;
    for (unsigned shift = 0;; shift += 7) {
        QM_VERIFY(at < packed.size() && shift < 64);
        const auto byte = static_cast<unsigned char>(packed[at++]);
        length |= static_cast<std::size_t>(byte & 0x7f) << shift;
        if ((byte & 0x80) == 0) return length;
    }
}

std::string_view read_packed_text(std::string_view packed, std::size_t& at) {
    const std::size_t length = read_packed_length(packed, at);
    QM_VERIFY(length <= packed.size() - at);
    const std::string_view text = packed.substr(at, length);
    at += length;
    return text;
}

}  // namespace

PackedDeclarations::PackedDeclarations(std::span<const Declaration> declarations) {
    for (const Declaration& d : declarations) {
        append_packed_length(packed_, d.name.size());
        packed_ += d.name;
        append_packed_length(packed_, d.value.size());
        packed_ += d.value;
        packed_.push_back(static_cast<char>(d.important));
    }
    packed_.shrink_to_fit();
}

std::vector<Declaration> PackedDeclarations::unpack() const {
    std::vector<Declaration> out;
    for (std::size_t at = 0; at < packed_.size();) {
        Declaration& d = out.emplace_back();
        d.name = read_packed_text(packed_, at);
        d.value = read_packed_text(packed_, at);
        QM_VERIFY(at < packed_.size());
        d.important = static_cast<std::uint8_t>(packed_[at++]);
    }
    return out;
}

CssResult<std::vector<Declaration>> parse_declaration_block(std::string_view text) {
    if (text.size() > CSS_MAX_INPUT_BYTES) return make_err(input_too_large_error());
    CssParseLimits limits;
    return parse_declaration_block(text, 0, limits);
}

void CssParseLimits::record_recovered(CssSyntaxError error) {
    if (recovered_errors.size() < kMaxRecoveredErrorsPerParse) recovered_errors.push_back(std::move(error));
}

namespace {

// The shared reader: nested blocks go to `nested` when it is given.
CssResult<std::vector<Declaration>> read_declarations(std::string_view text, std::size_t base, CssParseLimits& limits,
                                                     std::vector<NestedBlock>* nested) {
    std::vector<Declaration> out;
    std::size_t start = 0;       // of the declaration being read
    std::size_t search = 0;      // where the search for its end goes on
    bool custom_value = false;   // the declaration is a custom property: its value may hold {...}
    bool custom_known = false;
    while (true) {
        // A top-level ";" or "{" leaves no string open and no bracket unclosed, so each search
        // starts afresh after it.
        const TopLevelByte end = find_top_level_byte(text, search, kSemicolonOrOpenBrace, false);
        if (end.kind == TopLevelByte::Kind::OpenString)
            return make_err(css_error("unterminated string", base + text.size()));
        if (end.kind == TopLevelByte::Kind::End) break;
        if (end.kind == TopLevelByte::Kind::OpenComment) {
            limits.record_recovered(css_error("unterminated comment", base + end.pos));
            TRY(parse_css_declaration(text.substr(start, end.pos - start), base + start, limits, out));
            return out;
        }
        if (text[end.pos] == ';') {
            TRY(parse_css_declaration(text.substr(start, end.pos - start), base + start, limits, out));
            start = search = end.pos + 1;
            custom_known = false;
            continue;
        }
        if (!custom_known) {
            const std::string_view head = text.substr(start, end.pos - start);
            const std::size_t colon = find_declaration_colon(head);
            custom_value = colon != std::string_view::npos &&
                           TRY(clean_css_text(head.substr(0, colon), base + start)).starts_with("--");
            custom_known = true;
        }
        const TopLevelByte close = find_block_close(text, end.pos);
        if (close.kind != TopLevelByte::Kind::Found) {
            limits.record_recovered(css_error("unterminated block", base + end.pos));
            if (close.kind == TopLevelByte::Kind::OpenComment)
                limits.record_recovered(css_error("unterminated comment", base + close.pos));
            if (close.kind == TopLevelByte::Kind::OpenString)
                return make_err(css_error("unterminated string", base + text.size()));
            // The end of the text closes the block: a custom value keeps what was read, a nested
            // rule is dropped.
            if (custom_value)
                TRY(parse_css_declaration(text.substr(start, close.pos - start), base + start, limits, out));
            return out;
        }
        // A nested rule or at-rule ends at its block; the next declaration starts after it.
        if (!custom_value && nested != nullptr)
            nested->push_back(NestedBlock{text.substr(start, end.pos - start),
                                          text.substr(end.pos + 1, close.pos - end.pos - 1), base + start,
                                          base + end.pos + 1});
        search = close.pos + 1;
        if (!custom_value) {
            start = search;
            custom_known = false;
        }
    }
    TRY(parse_css_declaration(text.substr(start), base + start, limits, out));
    return out;
}

}  // namespace

CssResult<std::vector<Declaration>> parse_declaration_block(std::string_view text, std::size_t base,
                                                            CssParseLimits& limits) {
    return read_declarations(text, base, limits, nullptr);
}

CssResult<std::vector<Declaration>> parse_declaration_block(std::string_view text, std::size_t base,
                                                            CssParseLimits& limits, std::vector<NestedBlock>& nested) {
    return read_declarations(text, base, limits, &nested);
}

CssResult<Unit> parse_css_declaration(std::string_view text, std::size_t base, CssParseLimits& limits,
                                      std::vector<Declaration>& out) {
    const std::size_t colon = find_declaration_colon(text);
    if (colon == std::string_view::npos) return Unit{};
    std::string name = TRY(clean_css_text(text.substr(0, colon), base));
    // A property name is one identifier (CSS Syntax §5.4.6); this also leaves out nested
    // at-rules whose prelude holds a colon.
    if (!is_css_identifier(name)) return Unit{};
    const std::string value = TRY(clean_css_text(text.substr(colon + 1), base + colon + 1));
    const ImportantSplit split = split_important(value);
    // Only a custom property may be empty (CSS Variables §2); no other property takes an empty value.
    if (split.value.empty() && !name.starts_with("--")) return Unit{};
    if (limits.declarations != UINT32_MAX) ++limits.declarations;
    if (limits.declarations > kMaxDeclarationsPerParse)
        return make_err(css_error("declaration limit exceeded", base));
    out.push_back(Declaration{std::move(name), std::string(split.value), split.important ? std::uint8_t{1} : std::uint8_t{0}});
    return Unit{};
}

std::optional<std::string_view> lookup_ascii_case_insensitive(const std::vector<Declaration>& declarations,
                                                         std::string_view name) {
    for (auto it = declarations.rbegin(); it != declarations.rend(); ++it)
        if (eq_ignore_ascii_case(it->name, name)) return it->value;
    return std::nullopt;
}

ImportantSplit split_important(std::string_view value) {
    static constexpr ByteSet kBang("!");
    // The last top-level "!" starts the priority.
    std::size_t bang = std::string_view::npos;
    ComponentScanner scanner(value, 0, kBang);
    for (TopLevelByte found = scanner.next(); found.kind == TopLevelByte::Kind::Found; found = scanner.next())
        bang = found.pos;
    if (bang != std::string_view::npos) {
        const std::string_view tail = trim_white_space(value.substr(bang + 1));
        if (eq_ignore_ascii_case(tail, "important")) return {trim_white_space(value.substr(0, bang)), true};
    }
    return {trim_white_space(value), false};
}

namespace {

// Reads an identifier at pos (ident bytes and escapes); stops at any other ASCII byte.
// None when it decodes to nothing.
std::optional<std::string> read_identifier(std::string_view text, std::size_t& pos) {
    std::string out;
    const std::size_t n = text.size();
    while (pos < n) {
        const auto c = static_cast<unsigned char>(text[pos]);
        if (c == '\\') {
            const DecodedEscape esc = decode_css_escape(text, pos);
            if (esc.code_point) append_utf8(out, *esc.code_point);
            pos = esc.next;
        } else if (is_css_ident_byte(c)) {
            out.push_back(static_cast<char>(c));
            ++pos;
        } else {
            break;
        }
    }
    if (out.empty()) return std::nullopt;
    return out;
}

// Reads a quoted string whose quote is at pos; none on a raw newline or a missing close quote.
std::optional<std::string> read_quoted(std::string_view text, std::size_t& pos) {
    const char quote = text[pos];
    const std::size_t n = text.size();
    std::string out;
    std::size_t i = pos + 1;
    while (i < n) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c == static_cast<unsigned char>(quote)) {
            pos = i + 1;
            return out;
        }
        if (is_css_newline(c)) return std::nullopt;
        if (c == '\\') {
            const DecodedEscape esc = decode_css_escape(text, i);
            if (esc.code_point) append_utf8(out, *esc.code_point);
            i = esc.next;
            continue;
        }
        out.push_back(static_cast<char>(c));
        ++i;
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::vector<ValueToken>> tokenize_css_value(std::string_view text) {
    std::vector<ValueToken> tokens;
    const std::size_t n = text.size();
    std::size_t i = 0;
    while (i < n) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (is_css_whitespace(c)) {
            ++i;
            continue;
        }
        if (c == '"' || c == '\'') {
            auto str = read_quoted(text, i);
            if (!str) return std::nullopt;
            tokens.push_back(ValueToken{ValueTokenKind::String, std::move(*str), {}});
            continue;
        }
        if (const auto len = scan_css_number(text.substr(i))) {
            tokens.push_back(ValueToken{ValueTokenKind::Number, std::string(text.substr(i, *len)), {}});
            i += *len;
            continue;
        }
        if (starts_css_identifier(text, i)) {
            auto ident = read_identifier(text, i);
            if (!ident) return std::nullopt;
            if (i < n && text[i] == '(') {
                const auto close = find_paren_close(text, i);
                if (!close) return std::nullopt;
                tokens.push_back(ValueToken{ValueTokenKind::Function, std::move(*ident),
                                            std::string(text.substr(i + 1, *close - i - 1))});
                i = *close + 1;
            } else {
                tokens.push_back(ValueToken{ValueTokenKind::Ident, std::move(*ident), {}});
            }
            continue;
        }
        const std::size_t len = utf8_char_len(text, i);
        tokens.push_back(ValueToken{ValueTokenKind::Delim, std::string(text.substr(i, len)), {}});
        i += len;
    }
    return tokens;
}

std::optional<std::vector<std::string>> css_unescape_string_list(std::string_view text, bool allow_strings) {
    if (text.empty()) return std::nullopt;
    std::vector<std::string> items;
    const std::size_t n = text.size();
    std::size_t i = 0;
    while (i < n) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (is_css_whitespace(c)) {
            ++i;
            continue;
        }
        if (c == '"' || c == '\'') {
            if (!allow_strings) return std::nullopt;
            auto str = read_quoted(text, i);
            if (!str) return std::nullopt;
            items.push_back(std::move(*str));
            continue;
        }
        if (is_ascii_digit(c)) return std::nullopt;
        if (c == '-' && i + 1 < n && is_ascii_digit(static_cast<unsigned char>(text[i + 1]))) return std::nullopt;
        auto ident = read_identifier(text, i);
        if (!ident) return std::nullopt;
        // The identifier must end at whitespace or at the end of the text.
        if (i < n && !is_css_whitespace(static_cast<unsigned char>(text[i]))) return std::nullopt;
        items.push_back(std::move(*ident));
    }
    if (items.empty()) return std::nullopt;
    return items;
}

std::optional<std::string> parse_single_css_ident(std::string_view text) {
    auto items = css_unescape_string_list(text, false);
    if (!items || items->size() != 1) return std::nullopt;
    return std::move(items->front());
}

std::optional<std::int32_t> parse_css_i32_decimal(std::string_view text) {
    const std::optional<std::int64_t> number = parse_decimal_integer(text, INT32_MIN, INT32_MAX);
    if (!number) return std::nullopt;
    return static_cast<std::int32_t>(*number);
}

std::optional<std::uint32_t> parse_css_u32_decimal(std::string_view text) {
    const std::optional<std::int64_t> number = parse_decimal_integer(text, 0, UINT32_MAX);
    if (!number) return std::nullopt;
    return static_cast<std::uint32_t>(*number);
}

std::optional<double> parse_css_number_text(std::string_view number_text) {
    if (!number_text.empty() && number_text.front() == '+') number_text.remove_prefix(1);
    if (number_text.empty() || number_text.front() == '+') return std::nullopt;
    double value = 0;
    const auto [ptr, ec] = std::from_chars(number_text.data(), number_text.data() + number_text.size(), value);
    if (ptr != number_text.data() + number_text.size()) return std::nullopt;
    if (ec == std::errc::result_out_of_range && out_of_range_decimal_underflows(number_text))
        return number_text.front() == '-' ? -0.0 : 0.0;
    if (ec != std::errc()) return std::nullopt;
    return value;
}

std::optional<float> parse_css_absolute_length_px(std::string_view text) {
    text = trim_white_space(text);
    const auto len = scan_css_number(text);
    if (!len) return std::nullopt;
    const auto number = parse_css_number_text(text.substr(0, *len));
    if (!number || !std::isfinite(*number)) return std::nullopt;
    const std::string unit = ascii_lowercase(trim_white_space(text.substr(*len)));
    if (unit.empty()) {
        if (*number == 0.0) return 0.0f;
        return std::nullopt;
    }
    struct UnitFactor {
        std::string_view unit;
        double factor;
    };
    static constexpr UnitFactor kFactors[] = {
        {"px", 1.0},
        {"in", 96.0},
        {"cm", 37.79527559055118},
        {"mm", 3.7795275590551185},
        {"q", 0.9448818897637796},
        {"pt", 1.3333333333333333},
        {"pc", 16.0},
    };
    for (const auto& f : kFactors) {
        if (unit == f.unit) {
            const double px = *number * f.factor;
            if (!std::isfinite(px) || std::fabs(px) > 3.4028234663852886e38) return std::nullopt;
            return static_cast<float>(px);
        }
    }
    return std::nullopt;
}

}  // namespace qm::css
