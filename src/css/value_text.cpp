#include "css/value_text.h"

#include "base/keyword_text.h"
#include "base/utf8.h"
#include "css/declarations.h"
#include "css/value_helpers.h"
#include "css/value_keywords.h"
#include "css/value_length.h"
#include "css/value_split.h"

namespace qm::css {
namespace {

bool has_unicode_space(std::string_view t) {
    for (std::size_t pos = 0; pos < t.size();) {
        const DecodedCodePoint d = decode_utf8_lossy_at(t, pos);
        if (is_unicode_white_space(d.code_point)) return true;
        pos += d.length;
    }
    return false;
}

}  // namespace

std::optional<TextDecorationLine> parse_text_decoration_line(std::string_view text) {
    std::string t = fold(text);
    if (t.empty()) return std::nullopt;
    TextDecorationLine out;
    bool seen = false;
    for (const auto& w : split_unicode_whitespace(t)) {
        if (w == "none") return TextDecorationLine{};
        if (w == "underline") out.underline = seen = true;
        else if (w == "overline") out.overline = seen = true;
        else if (w == "line-through") out.line_through = seen = true;
    }
    if (!seen) return std::nullopt;
    return out;
}

std::optional<DecorationThickness> parse_text_decoration_thickness(std::string_view text) {
    std::string t = fold(text);
    auto pt = [](float v) { return CssLength::absolute(canvas::pt_from_f32(v)); };
    if (t == "auto") return AutoKeyword{};
    if (t == "from-font") return FromFontKeyword{};
    if (t == "hairline") return pt(0.5f);
    if (t == "thin") return pt(0.75f);
    if (t == "medium") return pt(2.25f);
    if (t == "thick") return pt(3.75f);
    auto l = parse_css_length(t);
    if (!l) return std::nullopt;
    using K = CssLength::Kind;
    switch (l->kind()) {
        case K::Absolute: if (l->absolute_value() < Pt{}) return std::nullopt; break;
        case K::Percent:
        case K::Em:
        case K::Rem: if (!(l->factor() >= 0)) return std::nullopt; break;
        case K::Calc: break;
        default: return std::nullopt;
    }
    return *l;
}

std::optional<TextUnderlinePosition> parse_text_underline_position(std::string_view text) {
    std::string t = fold(text);
    if (t == "auto") return TextUnderlinePosition{0, 2};
    auto parts = split_top_level_ascii_whitespace(t);
    if (parts.empty()) return std::nullopt;
    TextUnderlinePosition out;
    for (const auto& p : parts) {
        if ((p == "left" || p == "right") && out.side == 2) out.side = p == "left" ? 0 : 1;
        else if ((p == "under" || p == "from-font") && out.vertical == 0) out.vertical = p == "under" ? 2 : 1;
        else return std::nullopt;
    }
    return out;
}

std::optional<VerticalAlignValue> parse_vertical_align(std::string_view text) {
    using VK = VerticalAlignKeyword;
    std::string t = fold(text);
    if (t == "baseline" || t == "initial" || t == "unset" || t == "revert") return VK::Baseline;
    if (t == "sub") return VK::Sub;
    if (t == "super") return VK::Super;
    if (t == "text-top") return VK::TextTop;
    if (t == "top") return VK::Top;
    if (t == "middle") return VK::Middle;
    if (t == "text-bottom") return VK::TextBottom;
    if (t == "bottom") return VK::Bottom;
    auto l = parse_css_length_strict(t);
    if (!l) return std::nullopt;
    return *l;
}

std::pair<std::uint8_t, std::uint8_t> parse_text_wrap_shorthand(std::string_view text) {
    constexpr std::pair<std::uint8_t, std::uint8_t> kInvalid{2, 0};
    std::string t = fold(text);
    if (t.empty() || holds_var(t)) return kInvalid;
    std::optional<std::uint8_t> mode, style;
    for (const auto& w : split_unicode_whitespace(t)) {
        std::uint8_t m = parse_text_wrap_mode(w);
        if (!mode && m != 2) {
            mode = m;
            continue;
        }
        std::uint8_t s = parse_text_wrap_style(w);
        if (!style && s != kNoKeyword) {
            style = s;
            continue;
        }
        return kInvalid;
    }
    return {mode.value_or(0), style.value_or(0)};
}

std::pair<std::uint8_t, std::uint8_t> parse_white_space_value(std::string_view text) {
    constexpr std::pair<std::uint8_t, std::uint8_t> kInvalid{0, 2};
    std::string t = fold(text);
    if (t == "normal") return {0, 0};
    if (t == "pre") return {1, 1};
    if (t == "pre-wrap") return {3, 0};
    if (t == "pre-line") return {5, 0};
    if (t.empty() || holds_var(t)) return kInvalid;
    std::optional<std::uint8_t> collapse, mode;
    for (const auto& w : split_unicode_whitespace(t)) {
        std::uint8_t c = parse_white_space_collapse(w);
        if (!collapse && c != kNoKeyword) {
            collapse = c;
            continue;
        }
        std::uint8_t m = parse_text_wrap_mode(w);
        if (!mode && m != 2) {
            mode = m;
            continue;
        }
        return kInvalid;
    }
    bool nowrap = mode == std::uint8_t{1};
    std::uint8_t ws = 0;
    switch (collapse.value_or(0)) {
        case 0: ws = nowrap ? 2 : 0; break;
        case 3: ws = nowrap ? 1 : 3; break;
        default: ws = *collapse; break;
    }
    return {ws, static_cast<std::uint8_t>(nowrap ? 1 : 0)};
}

std::optional<QuotedString> parse_quoted_string_prefix(std::string_view text) {
    std::string_view t = text;
    // Leading white space only.
    std::string_view trimmed = trim_white_space(t);
    if (trimmed.empty()) return std::nullopt;
    t = t.substr(static_cast<std::size_t>(trimmed.data() - t.data()));
    char quote = t[0];
    if (quote != '"' && quote != '\'') return std::nullopt;
    QuotedString out;
    for (std::size_t i = 1; i < t.size(); ++i) {
        char c = t[i];
        if (c == '\\') {
            if (i + 1 >= t.size()) return std::nullopt;
            out.content.push_back(t[++i]);
        } else if (c == quote) {
            out.rest = t.substr(i + 1);
            return out;
        } else {
            out.content.push_back(c);
        }
    }
    return std::nullopt;
}

std::optional<HyphenateCharacter> parse_hyphenate_character(std::string_view text) {
    std::string_view t = trim_white_space(text);
    if (ascii_lowercase(t) == "auto") return AutoKeyword{};
    auto q = parse_quoted_string_prefix(t);
    if (!q || !trim_white_space(q->rest).empty()) return std::nullopt;
    return std::move(q->content);
}

std::optional<std::string> parse_url_argument(std::string_view text) {
    std::string_view t = trim_white_space(text);
    auto tokens = tokenize_css_value(t);
    if (!tokens) return std::nullopt;
    if (tokens->size() == 1 && (*tokens)[0].kind == ValueTokenKind::String) return (*tokens)[0].text;
    if (t.empty() || has_unicode_space(t)) return std::nullopt;
    return std::string(t);
}

std::optional<std::string> parse_attr_argument(std::string_view text) {
    auto tokens = tokenize_css_value(text);
    if (!tokens) return std::nullopt;
    for (const auto& tok : *tokens)
        if (tok.kind == ValueTokenKind::Ident) return ascii_lowercase(tok.text);
    return std::nullopt;
}

}  // namespace qm::css
