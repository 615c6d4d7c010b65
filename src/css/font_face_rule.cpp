#include "css/font_face_rule.h"

#include <algorithm>
#include <cmath>

#include "base/keyword_text.h"
#include "css/declarations.h"
#include "css/scanner.h"
#include "css/value_calc.h"
#include "css/value_font.h"
#include "css/value_length.h"
#include "css/value_split.h"

namespace qm::css {

namespace {

inline constexpr std::uint32_t kLastCodePoint = 0x10FFFF;

// The value of the last declaration with this name (ASCII-case-insensitive), trimmed.
std::optional<std::string_view> descriptor(const std::vector<Declaration>& declarations, std::string_view name) {
    const auto value = lookup_ascii_case_insensitive(declarations, name);
    if (!value) return std::nullopt;
    return trim_white_space(*value);
}

// One string, or identifiers joined by single spaces.
std::optional<std::string> parse_family(std::string_view value) {
    const auto tokens = tokenize_css_value(value);
    if (!tokens || tokens->empty()) return std::nullopt;
    std::string family;
    if (tokens->size() == 1 && tokens->front().kind == ValueTokenKind::String) {
        family = tokens->front().text;
    } else {
        for (const ValueToken& token : *tokens) {
            if (token.kind != ValueTokenKind::Ident) return std::nullopt;
            if (!family.empty()) family.push_back(' ');
            family += token.text;
        }
    }
    family = std::string(trim_white_space(family));
    if (family.empty()) return std::nullopt;
    return family;
}

// The file name of a url() without its last extension; data URIs give none.
std::optional<std::string> url_face_name(std::string_view url) {
    if (ascii_lowercase(trim_unicode_start(url)).starts_with("data:")) return std::nullopt;
    std::string path(url.substr(0, url.find_first_of("?#")));
    std::replace(path.begin(), path.end(), '\\', '/');
    std::string_view segment = trim_white_space(std::string_view(path).substr(path.rfind('/') + 1));
    if (const std::size_t dot = segment.rfind('.'); dot != std::string_view::npos) segment = segment.substr(0, dot);
    segment = trim_white_space(segment);
    if (segment.empty()) return std::nullopt;
    return std::string(segment);
}

struct SourceList {
    std::vector<SharedString> names;
    std::vector<std::string> urls;
};

// Each entry of src contributes the first name one of its functions gives; every url() is
// also kept for loading.
SourceList parse_sources(std::string_view value) {
    auto split = split_css_top_level(value, ',');
    std::vector<std::string> entries =
        split.is_ok() ? std::move(split).value() : std::vector<std::string>{std::string(value)};
    SourceList out;
    for (const std::string& entry : entries) {
        const auto tokens = tokenize_css_value(entry);
        if (!tokens) continue;
        for (const ValueToken& token : *tokens) {
            if (token.kind != ValueTokenKind::Function) continue;
            std::optional<std::string> name;
            if (eq_ignore_ascii_case(token.text, "local")) {
                name = parse_font_name_argument(token.arguments);
            } else if (eq_ignore_ascii_case(token.text, "url")) {
                const auto url = parse_font_name_argument(token.arguments);
                if (!url || trim_white_space(*url).empty()) continue;
                out.urls.push_back(*url);
                name = url_face_name(*url);
            }
            if (!name) continue;
            const std::string_view trimmed = trim_white_space(*name);
            const bool seen = std::any_of(out.names.begin(), out.names.end(), [&](const SharedString& known) {
                return eq_ignore_ascii_case(*known, trimmed);
            });
            if (!trimmed.empty() && !seen) out.names.emplace_back(std::string(trimmed));
            break;
        }
    }
    return out;
}

// "normal" 400, "bold" 700, or whole decimal digits (an optional "+") that fit in 16 bits,
// clamped to 1..1000. Fractions, signs and other words are skipped.
std::optional<std::uint16_t> font_weight_token(std::string_view token) {
    const std::string lowered = ascii_lowercase(token);
    if (lowered == "normal") return 400;
    if (lowered == "bold") return 700;
    const std::optional<std::uint32_t> number = parse_css_u32_decimal(token);
    if (!number || *number > 0xFFFF) return std::nullopt;
    return static_cast<std::uint16_t>(std::clamp<std::uint32_t>(*number, 1, 1000));
}

// The range of the first two readable tokens; (fallback, fallback) when none reads.
template <typename Read>
std::pair<std::uint16_t, std::uint16_t> parse_range(std::optional<std::string_view> value, std::uint16_t fallback,
                                                    Read read) {
    std::vector<std::uint16_t> values;
    if (value)
        for (const std::string& token : split_unicode_whitespace(*value))
            if (const auto v = read(token)) values.push_back(*v);
    if (values.empty()) return {fallback, fallback};
    if (values.size() == 1) return {values[0], values[0]};
    return {std::min(values[0], values[1]), std::max(values[0], values[1])};
}

FontFaceStyle parse_face_style(std::optional<std::string_view> value) {
    if (!value) return FontFaceStyle::Normal;
    const auto words = split_unicode_whitespace(*value);
    if (words.empty()) return FontFaceStyle::Normal;
    const std::string first = ascii_lowercase(words.front());
    if (first == "italic") return FontFaceStyle::Italic;
    if (first == "oblique") return FontFaceStyle::Oblique;
    return FontFaceStyle::Normal;
}

canvas::I32F32 parse_size_adjust(std::optional<std::string_view> value) {
    const canvas::I32F32 unit{std::int64_t{1} << 32};
    if (!value || !value->ends_with('%')) return unit;
    const auto number = parse_plain_f32(trim_white_space(value->substr(0, value->size() - 1)));
    if (!number) return unit;
    const float ratio = *number / 100.0f;
    if (!std::isfinite(ratio) || ratio < 0.0f) return unit;
    return i32f32_from_f32(ratio);
}

// One to six hexadecimal digits.
std::optional<std::uint32_t> parse_code_point(std::string_view hex) {
    if (hex.empty() || hex.size() > 6) return std::nullopt;
    std::uint32_t value = 0;
    for (char c : hex) {
        if (!is_hex_digit(static_cast<unsigned char>(c))) return std::nullopt;
        value = value * 16 + static_cast<std::uint32_t>(c <= '9' ? c - '0' : (ascii_lower(c) - 'a' + 10));
    }
    return value;
}

std::optional<UnicodeRange> parse_unicode_range(std::string_view piece) {
    if (piece.size() < 2 || (piece[0] != 'u' && piece[0] != 'U') || piece[1] != '+') return std::nullopt;
    const std::string_view range = trim_white_space(piece.substr(2));
    std::optional<std::uint32_t> first, last;
    if (range.find('?') != std::string_view::npos) {
        std::string low(range), high(range);
        std::replace(low.begin(), low.end(), '?', '0');
        std::replace(high.begin(), high.end(), '?', 'F');
        first = parse_code_point(low);
        last = parse_code_point(high);
    } else if (const std::size_t dash = range.find('-'); dash != std::string_view::npos) {
        first = parse_code_point(range.substr(0, dash));
        last = parse_code_point(range.substr(dash + 1));
    } else {
        first = last = parse_code_point(range);
    }
    if (!first || !last || *first > kLastCodePoint || *first > *last) return std::nullopt;
    return UnicodeRange{*first, std::min(*last, kLastCodePoint)};
}

}  // namespace

std::optional<std::string> parse_font_name_argument(std::string_view text) {
    if (const auto tokens = tokenize_css_value(text); tokens && !tokens->empty()) {
        const ValueToken& only = tokens->front();
        if (tokens->size() == 1 && (only.kind == ValueTokenKind::Ident || only.kind == ValueTokenKind::String))
            return only.text;
        const bool all_idents = std::all_of(tokens->begin(), tokens->end(),
                                            [](const ValueToken& t) { return t.kind == ValueTokenKind::Ident; });
        if (all_idents) {
            std::string joined;
            for (const ValueToken& token : *tokens) {
                if (!joined.empty()) joined.push_back(' ');
                joined += token.text;
            }
            if (!joined.empty()) return joined;
        }
    }
    std::string_view trimmed = trim_white_space(text);
    for (char quote : {'"', '\''}) {
        while (!trimmed.empty() && trimmed.front() == quote) trimmed.remove_prefix(1);
        while (!trimmed.empty() && trimmed.back() == quote) trimmed.remove_suffix(1);
    }
    trimmed = trim_white_space(trimmed);
    if (trimmed.empty()) return std::nullopt;
    return std::string(trimmed);
}

std::vector<UnicodeRange> parse_unicode_ranges(std::string_view value) {
    std::vector<UnicodeRange> ranges;
    std::size_t start = 0;
    while (start <= value.size()) {
        const std::size_t comma = std::min(value.find(',', start), value.size());
        if (const auto range = parse_unicode_range(trim_white_space(value.substr(start, comma - start))))
            ranges.push_back(*range);
        start = comma + 1;
    }
    return ranges;
}

std::optional<CompiledFontFace> compile_font_face(const std::vector<Declaration>& declarations,
                                                  const FontFaceSourceLoader* loader) {
    const auto family_value = descriptor(declarations, "font-family");
    const auto src = descriptor(declarations, "src");
    if (!family_value || !src) return std::nullopt;
    auto family = parse_family(*family_value);
    if (!family) return std::nullopt;
    SourceList sources = parse_sources(*src);
    CompiledFontFace out{std::move(*family), FontFaceRule{}};
    FontFaceRule& rule = out.rule;
    rule.sources = std::move(sources.names);
    if (loader != nullptr) {
        for (const std::string& url : sources.urls) {
            rule.source = loader->load_font_face(url);
            if (rule.source) break;
        }
    }
    if (rule.sources.empty() && !rule.source) return std::nullopt;
    std::tie(rule.weight_min, rule.weight_max) =
        parse_range(descriptor(declarations, "font-weight"), 400, font_weight_token);
    std::tie(rule.stretch_min, rule.stretch_max) =
        parse_range(descriptor(declarations, "font-stretch"), 1000, [](std::string_view t) { return parse_font_stretch(t); });
    rule.style = parse_face_style(descriptor(declarations, "font-style"));
    rule.size_adjust = parse_size_adjust(descriptor(declarations, "size-adjust"));
    if (const auto ranges = descriptor(declarations, "unicode-range")) {
        auto kept = parse_unicode_ranges(*ranges);
        if (!kept.empty()) rule.unicode_ranges = std::make_shared<const std::vector<UnicodeRange>>(std::move(kept));
    }
    return out;
}

}  // namespace qm::css
