#include "css/value_length.h"

#include <algorithm>
#include <cmath>

#include "base/keyword_text.h"
#include "base/numeric.h"
#include "css/value_calc.h"
#include "css/value_helpers.h"
#include "css/value_split.h"

namespace qm::css {
namespace {

bool has_font_relative(const LengthSum& s) {
    return !is_zero(s.ex) || !is_zero(s.ch) || !is_zero(s.cap) || !is_zero(s.lh) || !is_zero(s.rlh);
}

constexpr bool is_ascii_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
constexpr bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }

bool eq_ascii_ci(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = char(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = char(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

std::optional<CssLength> length_from_calc_value(const CalcValue& v, bool strict) {
    if (const auto* n = std::get_if<CalcNumber>(&v)) {
        if (strict) {
            if (!(std::fabs(n->value) <= kZeroDivisor)) return std::nullopt;
            return CssLength::absolute(Pt{});
        }
        return CssLength::absolute(canvas::pt_from_f32(n->value * 0.75f));
    }
    if (const auto* s = std::get_if<LengthSum>(&v)) return length_from_dimension(*s);
    if (const auto* c = std::get_if<CalcClamped>(&v)) return length_from_clamped_calc(*c);
    if (const auto* m = std::get_if<MathLength>(&v)) return CssLength::math(*m);
    return std::nullopt;
}

std::optional<CssLength> parse_length_impl(std::string_view text, bool strict) {
    std::string_view t = trim_white_space(text);
    if (t.empty()) return std::nullopt;
    auto v = parse_whole_calc_value(t, true);
    if (!v) return std::nullopt;
    return length_from_calc_value(*v, strict);
}

}  // namespace

std::optional<CssLength> length_from_dimension(const LengthSum& s) {
    if (has_viewport(s)) return std::nullopt;
    if (has_font_relative(s)) return CssLength::font_relative(font_relative_sum(s));
    Pt a = canvas::pt_from_f32(s.abs);
    bool abs_nonzero = a.raw() != 0 && !is_zero(canvas::pt_to_f32(a));
    int count = int(abs_nonzero) + int(!is_zero(s.percent)) + int(!is_zero(s.em)) + int(!is_zero(s.rem));
    if (count == 0) {
        if (s.kind == LengthKind::Percent) return CssLength::percent(0);
        if (s.kind == LengthKind::Em) return CssLength::em(0);
        if (s.kind == LengthKind::Rem) return CssLength::rem(0);
        return CssLength::absolute(Pt{});
    }
    if (count == 1) {
        if (abs_nonzero) return CssLength::absolute(a);
        if (!is_zero(s.percent)) return CssLength::percent(s.percent);
        if (!is_zero(s.em)) return CssLength::em(s.em);
        return CssLength::rem(s.rem);
    }
    return CssLength::calc(CalcLength{a, s.percent, s.em, s.rem});
}

bool has_viewport(const LengthSum& s) { return !is_zero(s.vw) || !is_zero(s.vh) || !is_zero(s.vmin) || !is_zero(s.vmax); }

FontRelativeLength font_relative_sum(const LengthSum& s) {
    return FontRelativeLength{CalcLength{canvas::pt_from_f32(s.abs), s.percent, s.em, s.rem}, s.ex, s.ch, s.cap, s.lh,
                              s.rlh};
}

std::optional<CssLength> length_from_clamped_calc(const CalcClamped& c) {
    const LengthSum& s = c.value;
    if (has_viewport(s)) return std::nullopt;
    std::optional<Pt> lo, hi;
    if (c.min) lo = canvas::pt_from_f32(*c.min);
    if (c.max) hi = canvas::pt_from_f32(*c.max);
    if (is_zero(s.percent) && is_zero(s.em) && is_zero(s.rem) && !has_font_relative(s)) {
        Pt x = canvas::pt_from_f32(s.abs);
        if (hi) x = canvas::pt_min(x, *hi);
        if (lo) x = canvas::pt_max(x, *lo);
        return CssLength::absolute(x);
    }
    return CssLength::math(math_of_clamped(lo, hi, MathLength{font_relative_sum(s), {}}));
}

MathLength math_comparison(bool largest, std::vector<MathLength> arguments) {
    MathLength out;
    out.comparisons.push_back(LengthComparison{largest, 1.0f, std::move(arguments)});
    return out;
}

MathLength math_of_clamped(std::optional<Pt> min, std::optional<Pt> max, MathLength value) {
    const auto absolute = [](Pt points) { return MathLength{FontRelativeLength{CalcLength{points, 0, 0, 0}}, {}}; };
    if (max) value = math_comparison(false, {std::move(value), absolute(*max)});
    if (min) value = math_comparison(true, {absolute(*min), std::move(value)});
    return value;
}

I32F32 i32f32_from_f32(float factor) {
    if (!std::isfinite(factor)) return I32F32{};
    double scaled = static_cast<double>(factor) * 4294967296.0;
    return I32F32{saturating_cast<std::int64_t>(std::nearbyint(scaled))};
}

LinearLength linear_length_from_calc_sum(const LengthSum& s) {
    LinearLength out;
    out.abs = canvas::pt_from_f32(s.abs);
    out.em = i32f32_from_f32(s.em + s.percent);
    out.rem = i32f32_from_f32(s.rem);
    out.vw = i32f32_from_f32(s.vw);
    out.vh = i32f32_from_f32(s.vh);
    out.vmin = i32f32_from_f32(s.vmin);
    out.vmax = i32f32_from_f32(s.vmax);
    return out;
}

std::optional<CssLength> parse_css_length(std::string_view text) { return parse_length_impl(text, false); }

std::optional<Pt> parse_absolute_css_length(std::string_view text) {
    const auto length = parse_css_length(text);
    if (!length || !length->is(CssLength::Kind::Absolute)) return std::nullopt;
    return length->absolute_value();
}

std::optional<Pt> parse_px_length(std::string_view text) {
    std::string_view number = trim_white_space(text);
    while (number.ends_with("px")) number.remove_suffix(2);
    const auto value = parse_plain_f32(trim_white_space(number));
    if (!value || !std::isfinite(*value) || !(*value > 0.0f)) return std::nullopt;
    return canvas::pt_from_f32(*value * 0.75f);
}

std::optional<CssLength> length_pair_second(const OptionalLengthPair& pair) { return pair.second; }

std::optional<CssLength> parse_css_length_strict(std::string_view text) { return parse_length_impl(text, true); }

std::optional<LengthSum> parse_calc_length_sum(std::string_view text) {
    auto v = parse_whole_calc_value(trim_white_space(text), false);
    if (!v) return std::nullopt;
    if (const auto* s = std::get_if<LengthSum>(&*v)) return *s;
    if (const auto* n = std::get_if<CalcNumber>(&*v); n && is_zero(n->value)) return LengthSum{};
    return std::nullopt;
}

std::optional<float> eval_color_channel_expression(
    std::string_view expression, const std::array<std::pair<std::string_view, float>, 4>& channels) {
    std::string out;
    out.reserve(expression.size() + 16);
    std::size_t i = 0;
    while (i < expression.size()) {
        if (!is_ascii_letter(expression[i])) {
            out.push_back(expression[i++]);
            continue;
        }
        std::size_t j = i;
        while (j < expression.size() &&
               (is_ascii_letter(expression[j]) || is_ascii_digit(expression[j]) || expression[j] == '-'))
            ++j;
        std::string_view run = expression.substr(i, j - i);
        bool replaced = false;
        for (const auto& [name, value] : channels) {
            if (eq_ascii_ci(run, name)) {
                out += format_f32_plain(value);
                replaced = true;
                break;
            }
        }
        if (!replaced) out.append(run);
        i = j;
    }
    auto v = parse_whole_calc_value(trim_white_space(out), true);
    if (!v) return std::nullopt;
    if (const auto* n = std::get_if<CalcNumber>(&*v); n && std::isfinite(n->value)) return n->value;
    return std::nullopt;
}

std::vector<CssLength> parse_length_pair(std::string_view text) {
    std::vector<CssLength> out;
    for (const auto& word : split_top_level_whitespace(text)) {
        if (auto l = parse_css_length(word)) out.push_back(*l);
    }
    return out;
}

bool math_has_percentage(const MathLength& math) {
    if (std::fabs(math.linear.base.percent) > kZeroDivisor) return true;
    return std::any_of(math.comparisons.begin(), math.comparisons.end(), [](const LengthComparison& comparison) {
        return std::any_of(comparison.arguments.begin(), comparison.arguments.end(), math_has_percentage);
    });
}

bool length_has_percentage(const CssLength& length) {
    using K = CssLength::Kind;
    switch (length.kind()) {
        case K::Percent: return true;
        case K::Calc: return std::fabs(length.calc_value().percent) > kZeroDivisor;
        case K::FontRelative: return std::fabs(length.font_relative_value().base.percent) > kZeroDivisor;
        case K::Math: return math_has_percentage(length.math_value());
        default: return false;
    }
}

std::optional<std::variant<AutoKeyword, CssLength>> parse_auto_or_length(std::string_view text) {
    std::string t = ascii_lowercase(trim_white_space(text));
    if (t == "auto") return AutoKeyword{};
    auto l = parse_css_length(t);
    if (!l) return std::nullopt;
    switch (l->kind()) {
        case CssLength::Kind::Absolute:
        case CssLength::Kind::Percent:
        case CssLength::Kind::Em:
        case CssLength::Kind::Rem:
        case CssLength::Kind::Calc:
            return *l;
        default:
            return std::nullopt;
    }
}

std::optional<CssLength> parse_normal_or_length(std::string_view text) {
    std::string_view trimmed = trim_white_space(text);
    if (trimmed.empty()) return std::nullopt;
    std::string t = ascii_lowercase(trimmed);
    if (t == "normal") return CssLength::absolute(Pt{});
    return parse_css_length(t);
}

std::optional<std::variant<CssLength, std::string>> parse_spacing_length(std::string_view text) {
    std::string t = ascii_lowercase(trim_white_space(text));
    if (t == "initial" || t == "normal" || t == "revert" || t == "unset") return CssLength::absolute(Pt{});
    if (t == "inherit") return CssLength::keyword(CssLength::Kind::Inherit);
    if (t.find("var(") != std::string::npos) return t;
    auto l = parse_css_length(t);
    if (!l) return std::nullopt;
    return *l;
}

}  // namespace qm::css
