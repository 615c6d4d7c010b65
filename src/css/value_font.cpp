#include "css/value_font.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "base/angles.h"
#include "base/keyword_text.h"
#include "base/numeric.h"
#include "base/utf8.h"
#include "css/scanner.h"
#include "css/value_angle.h"
#include "css/value_calc.h"
#include "css/value_helpers.h"
#include "css/value_length.h"
#include "css/value_split.h"

namespace qm::css {
namespace {

constexpr I32F32 kLargerFactor{0x1'3333'3400LL};
constexpr I32F32 kSmallerFactor{0x0'CCCC'CD00LL};

bool all_finite(const LengthSum& s) {
    for (int i = 0; i < LengthSum::kCoefficients; ++i)
        if (!std::isfinite(s.at(i))) return false;
    return true;
}
bool all_non_negative(const LengthSum& s) {
    for (int i = 0; i < LengthSum::kCoefficients; ++i)
        if (s.at(i) < 0) return false;
    return true;
}
bool no_font_relative(const LengthSum& s) {
    return is_zero(s.ex) && is_zero(s.ch) && is_zero(s.cap) && is_zero(s.lh) && is_zero(s.rlh);
}
bool ends_with_em(std::string_view t) { return t.ends_with("em") && !t.ends_with("rem"); }

struct SizeKeyword {
    std::string_view text;
    float points;
};
constexpr SizeKeyword kSizeKeywords[] = {{"xx-small", 6.75f}, {"x-small", 7.5f}, {"small", 9.75f},
                                         {"medium", 12.0f},   {"large", 13.5f},  {"x-large", 18.0f},
                                         {"xx-large", 24.0f}, {"xxx-large", 30.0f}};

struct StretchKeyword {
    std::string_view text;
    std::uint16_t tenths;
};
constexpr StretchKeyword kStretchKeywords[] = {
    {"ultra-condensed", 500}, {"extra-condensed", 625}, {"condensed", 750},       {"semi-condensed", 875},
    {"normal", 1000},         {"semi-expanded", 1125},  {"expanded", 1250},       {"extra-expanded", 1500},
    {"ultra-expanded", 2000}};

FontWeightValue weight(std::uint16_t tag, std::uint16_t w = 400) { return FontWeightValue{tag, w}; }

std::string unquote(std::string_view quoted) {
    std::string out;
    for (std::size_t i = 1; i + 1 < quoted.size(); ++i) {
        if (quoted[i] == '\\' && i + 2 < quoted.size()) ++i;
        out.push_back(quoted[i]);
    }
    return out;
}

struct Token {
    std::string text;
    std::size_t end;  // byte offset in the trimmed value just past the token
};

// Cuts the value at Unicode white space outside quotes and parentheses.
std::vector<Token> tokenize(std::string_view t) {
    std::vector<Token> tokens;
    std::size_t start = 0;
    const auto push = [&](std::size_t end) {
        if (end > start) tokens.push_back({std::string(t.substr(start, end - start)), end});
    };
    ComponentScanner scanner(t, 0, kWhiteSpaceStarts, {true, false, false});
    for (TopLevelByte found = scanner.next(); found.kind == TopLevelByte::Kind::Found; found = scanner.next()) {
        const DecodedCodePoint d = decode_utf8_lossy_at(t, found.pos);
        if (!is_unicode_white_space(d.code_point)) continue;
        push(found.pos);
        start = found.pos + d.length;
    }
    push(t.size());
    return tokens;
}

constexpr std::string_view kDroppedPrefixWords[] = {"small-caps",    "ultra-condensed", "extra-condensed",
                                                    "condensed",     "semi-condensed",  "semi-expanded",
                                                    "expanded",      "extra-expanded",  "ultra-expanded"};

// min(), max() and clamp() through the length grammar every other length property uses; a
// unitless result is no length.
std::optional<CssLength> math_function_length(std::string_view text) {
    auto length = parse_css_length_strict(text);
    if (!length) return std::nullopt;
    switch (length->kind()) {
        case CssLength::Kind::Absolute:
        case CssLength::Kind::Percent:
        case CssLength::Kind::Em:
        case CssLength::Kind::Rem:
        case CssLength::Kind::Calc:
        case CssLength::Kind::Math: return length;
        default: return std::nullopt;
    }
}

}  // namespace

bool calc_sum_has_only_absolute_part(const LengthSum& s) {
    for (int i = 1; i < LengthSum::kCoefficients; ++i)
        if (!(std::fabs(s.at(i)) <= kZeroCoefficient)) return false;
    return true;
}

bool is_quoted_css_string(std::string_view text) {
    std::string_view t = trim_white_space(text);
    return t.size() >= 2 && (t.front() == '\'' || t.front() == '"') && t.back() == t.front();
}

std::uint8_t inherited_css_wide_code(std::string_view text) {
    std::string t = ascii_lowercase(trim_white_space(text));
    if (t == "unset" || t == "revert" || t == "inherit") return 2;
    if (t == "initial") return 3;
    return 255;
}

std::optional<FontSizeValue> parse_font_size(std::string_view text) {
    std::string_view trimmed = trim_white_space(text);
    if (trimmed.empty()) return std::nullopt;
    std::string t = ascii_lowercase(trimmed);
    if (t == "0" || t == "+0") return FontSizeValue{Pt{}};
    if (t == "unset" || t == "revert" || t == "inherit" || t == "revert-layer") return FontSizeValue{FontSizeValue::Inherit{}};
    if (t == "initial") return FontSizeValue{FontSizeValue::Initial{}};
    for (const auto& k : kSizeKeywords)
        if (t == k.text) return FontSizeValue{canvas::pt_from_f32(k.points)};
    if (t == "larger") return FontSizeValue{FontSizeValue::ParentScale{kLargerFactor}};
    if (t == "smaller") return FontSizeValue{FontSizeValue::ParentScale{kSmallerFactor}};
    bool function_form = t.find('(') != std::string::npos;
    auto sum = parse_calc_length_sum(t);
    if (!sum && function_form) {
        auto length = math_function_length(t);
        if (!length) return std::nullopt;
        return FontSizeValue{*std::move(length)};
    }
    if (!sum || !all_finite(*sum)) return std::nullopt;
    if (!function_form && !all_non_negative(*sum)) return std::nullopt;
    if (no_font_relative(*sum)) {
        if (!function_form) {
            if (t.ends_with("%")) return FontSizeValue{FontSizeValue::ParentScale{i32f32_from_f32(sum->percent)}};
            if (ends_with_em(t)) return FontSizeValue{FontSizeValue::ParentScale{i32f32_from_f32(sum->em)}};
            if (calc_sum_has_only_absolute_part(*sum)) return FontSizeValue{canvas::pt_from_f32(sum->abs)};
        }
        return FontSizeValue{linear_length_from_calc_sum(*sum)};
    }
    auto length = length_from_dimension(*sum);
    if (length && length->is(CssLength::Kind::FontRelative)) return FontSizeValue{length->font_relative_value()};
    return std::nullopt;
}

std::optional<FontSizeValue> parse_shorthand_font_size(std::string_view text) {
    std::string_view t = trim_white_space(text);
    if (parse_plain_f32(t)) return std::nullopt;
    return parse_font_size(ascii_lowercase(t));
}

std::optional<LineHeightValue> parse_line_height(std::string_view text) {
    using L = LineHeightValue;
    std::string_view trimmed = trim_white_space(text);
    if (trimmed.empty()) return std::nullopt;
    std::string t = ascii_lowercase(trimmed);
    if (t == "normal") return L{L::Normal{}};
    if (t == "unset" || t == "revert" || t == "inherit" || t == "revert-layer") return L{L::Inherit{}};
    if (t == "initial") return L{L::Initial{}};
    if (auto n = parse_plain_f32(t)) {
        if (!(*n >= 0)) return std::nullopt;
        return L{L::Number{*n}};
    }
    const bool function_form = t.find('(') != std::string::npos;
    auto sum = parse_calc_length_sum(t);
    if (!sum && function_form) {
        auto length = math_function_length(t);
        if (!length) return std::nullopt;
        return L{*std::move(length)};
    }
    if (!sum || !all_finite(*sum) || !no_font_relative(*sum)) return std::nullopt;
    if (function_form) return L{linear_length_from_calc_sum(*sum)};
    if (!all_non_negative(*sum)) return std::nullopt;
    if (t.ends_with("%")) return L{L::FontScale{i32f32_from_f32(sum->percent)}};
    if (ends_with_em(t)) return L{L::FontScale{i32f32_from_f32(sum->em)}};
    if (calc_sum_has_only_absolute_part(*sum)) return L{L::Length{canvas::pt_from_f32(sum->abs)}};
    return L{linear_length_from_calc_sum(*sum)};
}

std::optional<FontStyle> parse_font_style(std::string_view text) {
    std::string_view trimmed = trim_white_space(text);
    if (trimmed.empty()) return std::nullopt;
    std::string t = ascii_lowercase(trimmed);
    if (t == "normal") return FontStyle{FontStyle::Kind::Normal, 1400};
    if (t == "italic") return FontStyle{FontStyle::Kind::Italic, 1400};
    if (t == "oblique") return FontStyle{FontStyle::Kind::Oblique, 1400};
    if (t.size() > 8 && t.starts_with("oblique ")) {
        auto radians = parse_angle(std::string_view(t).substr(8));
        if (!radians) return std::nullopt;
        float degrees = std::clamp(*radians * kRadToDeg, -90.0f, 90.0f);
        double hundredths = round_half_away(static_cast<double>(degrees * 100.0f));
        auto angle = saturating_cast<std::int16_t>(hundredths);
        return FontStyle{FontStyle::Kind::Oblique, angle};
    }
    return std::nullopt;
}

std::optional<std::uint16_t> parse_font_weight(std::string_view text) {
    std::string_view trimmed = trim_white_space(text);
    if (trimmed.empty()) return std::nullopt;
    std::string t = ascii_lowercase(trimmed);
    if (t == "bold") return 700;
    if (t == "normal") return 400;
    std::string_view digits = t;
    if (!digits.empty() && digits[0] == '+') digits.remove_prefix(1);
    if (digits.empty()) return std::nullopt;
    std::uint32_t value = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + static_cast<std::uint32_t>(c - '0');
        if (value > 0xFFFF) return std::nullopt;
    }
    if (value < 1 || value > 1000) return std::nullopt;
    return static_cast<std::uint16_t>(value);
}

std::optional<FontWeightValue> parse_font_weight_value(std::string_view text) {
    std::string_view trimmed = trim_white_space(text);
    if (trimmed.empty()) return std::nullopt;
    std::string t = ascii_lowercase(trimmed);
    if (t == "unset" || t == "revert" || t == "inherit" || t == "revert-layer") return weight(kWeightInherit);
    if (t == "initial") return weight(kWeightInitial);
    if (t == "bolder") return weight(kWeightBolder);
    if (t == "lighter") return weight(kWeightLighter);
    auto w = parse_font_weight(t);
    if (!w) return std::nullopt;
    return weight(kWeightAbsolute, *w);
}

std::optional<std::uint16_t> parse_font_stretch(std::string_view text) {
    std::string_view trimmed = trim_white_space(text);
    if (trimmed.empty()) return std::nullopt;
    std::string t = ascii_lowercase(trimmed);
    for (const auto& k : kStretchKeywords)
        if (t == k.text) return k.tenths;
    if (!t.ends_with("%")) return std::nullopt;
    auto n = parse_plain_f32(trim_white_space(std::string_view(t).substr(0, t.size() - 1)));
    if (!n || !std::isfinite(*n) || !(*n > 0)) return std::nullopt;
    double tenths = round_half_away(static_cast<double>(*n * 10.0f));
    return saturating_cast<std::uint16_t>(std::clamp(tenths, 1.0, 10000.0));
}

// Generic families stand for concrete families in this order, each row ending in a base-14
// face so that resolution always has a last resort.
struct GenericFamily {
    std::string_view keywords[3];
    std::string_view names[4];
};
constexpr GenericFamily kGenericFamilies[] = {
    {{"serif", "ui-serif", ""}, {"Liberation Serif", "Times New Roman", "DejaVu Serif", "Times-Roman"}},
    {{"sans-serif", "system-ui", "ui-sans-serif"}, {"Liberation Sans", "Arial", "DejaVu Sans", "Helvetica"}},
    {{"monospace", "ui-monospace", ""}, {"DejaVu Sans Mono", "Liberation Mono", "Courier New", "Courier"}},
};
constexpr std::string_view kLastResortFamilies[] = {"courier", "helvetica", "times-roman"};

const GenericFamily* generic_family(std::string_view name) {
    for (const GenericFamily& generic : kGenericFamilies)
        for (std::string_view keyword : generic.keywords)
            if (!keyword.empty() && eq_ignore_ascii_case(name, keyword)) return &generic;
    return nullptr;
}

bool is_generic_font_family(std::string_view name) { return generic_family(name) != nullptr; }

namespace {

// The family name one entry of a list names: a quoted name unquoted, an unquoted name its words
// joined by single spaces.
std::string family_entry_name(std::string_view entry, bool quoted) {
    if (quoted) return unquote(trim_white_space(entry));
    std::string name;
    for (const auto& word : split_unicode_whitespace(entry)) {
        if (!name.empty()) name.push_back(' ');
        name += word;
    }
    return name;
}

}  // namespace

std::optional<std::vector<SharedString>> parse_css_font_family(std::string_view text) {
    std::vector<SharedString> names;
    for (const auto& entry : split_top_level_commas(text)) {
        const bool quoted = is_quoted_css_string(entry);
        std::string name = family_entry_name(entry, quoted);
        if (name.empty()) continue;
        if (const GenericFamily* generic = quoted ? nullptr : generic_family(name)) {
            for (std::string_view concrete : generic->names) names.emplace_back(std::string(concrete));
            continue;
        }
        names.emplace_back(std::move(name));
    }
    if (names.empty()) return std::nullopt;
    const bool has_last_resort = std::any_of(names.begin(), names.end(), [](const SharedString& name) {
        return std::any_of(std::begin(kLastResortFamilies), std::end(kLastResortFamilies),
                           [&](std::string_view face) { return eq_ignore_ascii_case(*name, face); });
    });
    if (!has_last_resort) names.emplace_back(std::string("Helvetica"));
    return names;
}

std::optional<std::string> parse_first_listed_font_family(std::string_view text) {
    for (const auto& entry : split_top_level_commas(text)) {
        std::string name = family_entry_name(entry, is_quoted_css_string(entry));
        if (!name.empty()) return name;
    }
    return std::nullopt;
}

std::optional<FontFamilyValue> parse_font_family_value(std::string_view text) {
    std::string_view t = trim_white_space(text);
    if (t.empty()) return std::nullopt;
    if (!is_quoted_css_string(t)) {
        std::string lower = ascii_lowercase(t);
        if (lower == "unset" || lower == "revert" || lower == "inherit" || lower == "revert-layer")
            return FontFamilyValue{FontFamilyValue::Inherit{}};
        if (lower == "initial") return FontFamilyValue{FontFamilyValue::Initial{}};
    }
    auto names = parse_css_font_family(t);
    if (!names) return std::nullopt;
    return FontFamilyValue{std::move(*names)};
}

std::optional<FontShorthand> parse_font_shorthand(std::string_view text) {
    std::string_view t = trim_white_space(text);
    if (t.empty()) return std::nullopt;
    std::string lower = ascii_lowercase(t);
    FontShorthand out;
    out.line_height = LineHeightValue{LineHeightValue::Normal{}};
    out.style = FontStyle{FontStyle::Kind::Normal, 1400};
    out.weight = weight(kWeightInitial);
    for (std::string_view k : {"caption", "icon", "menu", "message-box", "small-caption", "status-bar", "initial"}) {
        if (lower == k) {
            out.size = FontSizeValue{FontSizeValue::Initial{}};
            out.line_height = LineHeightValue{LineHeightValue::Initial{}};
            out.family = FontFamilyValue{FontFamilyValue::Initial{}};
            return out;
        }
    }
    for (std::string_view k : {"unset", "revert", "inherit", "revert-layer"}) {
        if (lower == k) {
            out.size = FontSizeValue{FontSizeValue::Inherit{}};
            out.line_height = LineHeightValue{LineHeightValue::Inherit{}};
            out.weight = weight(kWeightInherit);
            out.family = FontFamilyValue{FontFamilyValue::Inherit{}};
            return out;
        }
    }
    std::vector<Token> tokens = tokenize(t);
    if (tokens.empty()) return std::nullopt;

    std::optional<std::size_t> size_index, last_used;
    std::optional<LineHeightValue> line_height;
    auto lh = [](std::string_view s) { return parse_line_height(ascii_lowercase(trim_white_space(s))); };
    for (std::size_t i = 0; i < tokens.size() && !size_index; ++i) {
        const std::string& tok = tokens[i].text;
        if (auto pair = split_top_level_slash_pair(tok)) {
            auto size = parse_shorthand_font_size(pair->first);
            auto height = lh(pair->second);
            if (size && height) {
                out.size = *size;
                line_height = height;
                size_index = last_used = i;
            }
            continue;
        }
        if (tok.ends_with("/")) {
            auto size = parse_shorthand_font_size(std::string_view(tok).substr(0, tok.size() - 1));
            if (size && i + 1 < tokens.size()) {
                if (auto height = lh(tokens[i + 1].text)) {
                    out.size = *size;
                    line_height = height;
                    size_index = i;
                    last_used = i + 1;
                }
            }
            continue;
        }
        auto size = parse_shorthand_font_size(tok);
        if (!size) continue;
        out.size = *size;
        size_index = last_used = i;
        if (i + 1 < tokens.size()) {
            const std::string& next = tokens[i + 1].text;
            std::optional<std::string_view> height_text;
            if (next == "/") {
                if (i + 2 >= tokens.size()) return std::nullopt;
                height_text = tokens[i + 2].text;
                last_used = i + 2;
            } else if (next.starts_with("/")) {
                height_text = std::string_view(next).substr(1);
                last_used = i + 1;
            }
            if (height_text) {
                line_height = lh(*height_text);
                if (!line_height) return std::nullopt;
            }
        }
    }
    if (!size_index) return std::nullopt;
    if (line_height) out.line_height = *line_height;

    for (std::size_t i = 0; i < *size_index; ++i) {
        std::string word = ascii_lowercase(trim_white_space(tokens[i].text));
        if (word == "normal") continue;
        if (word == "oblique" && i + 1 < *size_index) {
            if (auto s = parse_font_style("oblique " + std::string(trim_white_space(tokens[i + 1].text)))) {
                out.style = *s;
                ++i;
                continue;
            }
        }
        if (std::find(std::begin(kDroppedPrefixWords), std::end(kDroppedPrefixWords), word) !=
            std::end(kDroppedPrefixWords))
            continue;
        if (auto s = parse_font_style(word)) {
            out.style = *s;
        } else if (auto w = parse_font_weight_value(word)) {
            out.weight = *w;
        } else {
            return std::nullopt;
        }
    }
    auto family = parse_font_family_value(trim_white_space(t.substr(tokens[*last_used].end)));
    if (!family) return std::nullopt;
    out.family = std::move(*family);
    return out;
}

std::optional<Pt> resolve_style_length(const FontSizeValue& value, Pt parent, Pt root, Pt viewport_width,
                                       Pt viewport_height, const FontRelativeRefs& refs) {
    Pt result{};
    if (const auto* p = std::get_if<Pt>(&value.value)) {
        result = *p;
    } else if (const auto* s = std::get_if<FontSizeValue::ParentScale>(&value.value)) {
        result = Pt{canvas::i32f32_mul_floor(s->factor, parent.value)};
    } else if (const auto* l = std::get_if<LinearLength>(&value.value)) {
        result = canvas::resolve_calc_length(*l, parent, root, viewport_width, viewport_height);
    } else if (const auto* f = std::get_if<FontRelativeLength>(&value.value)) {
        result = eval_calc_length(f->base, parent, parent, root);
        result = canvas::pt_add(result, canvas::pt_mul_f32(refs.ex, f->ex));
        result = canvas::pt_add(result, canvas::pt_mul_f32(refs.ch, f->ch));
        result = canvas::pt_add(result, canvas::pt_mul_f32(refs.cap, f->cap));
        result = canvas::pt_add(result, canvas::pt_mul_f32(refs.lh, f->lh));
        result = canvas::pt_add(result, canvas::pt_mul_f32(refs.rlh, f->rlh));
    } else if (const auto* length = std::get_if<CssLength>(&value.value)) {
        result = resolve_length_to_pt(*length, parent, parent, root);
    } else if (std::holds_alternative<FontSizeValue::Inherit>(value.value)) {
        result = parent;
    } else {
        result = root;
    }
    if (result.raw() < 0) return std::nullopt;
    return result;
}

}  // namespace qm::css
