#include "css/value_var.h"

#include <algorithm>
#include <cmath>

#include "base/keyword_text.h"
#include "base/numeric.h"
#include "css/scanner.h"
#include "css/value_calc.h"
#include "css/value_helpers.h"
#include "css/value_keywords.h"
#include "css/value_length.h"
#include "css/value_split.h"

namespace qm::css {
namespace {

// Depth limits of the number and text resolvers, and of the length resolver.
constexpr unsigned kVarDepthLimit = 12;
constexpr unsigned kLengthVarDepthLimit = 16;
// Bare names followed through raw texts when looking up a colour.
constexpr int kColorAliasLookups = 9;

template <typename V>
const V* find_in(const CustomPropertyMap<V>* map, std::string_view key) {
    if (map == nullptr) return nullptr;
    auto it = map->find(std::string(key));
    return it == map->end() ? nullptr : &it->second;
}

bool is_bare_name(std::string_view t) { return t.size() > 1 && t.starts_with("--"); }

// A number of CSS pixels, a fraction or a factor from a stored length of one unit.
std::optional<float> number_of_length(const CssLength& l) {
    switch (l.kind()) {
        case CssLength::Kind::Absolute: return canvas::pt_to_f32(l.absolute_value()) / 0.75f;
        case CssLength::Kind::Percent:
        case CssLength::Kind::Em:
        case CssLength::Kind::Rem: return l.factor();
        default: return std::nullopt;
    }
}

std::string format_channel(float c) {
    c = std::max(c, 0.0f);
    float v = c > 1.0f ? 255.0f : static_cast<float>(round_half_away(static_cast<double>(c * 255.0f)));
    return format_f32_plain(v);
}

// Whether no character stands between `from` and `to`.
bool is_sum_kind(const CssLength& l) {
    using K = CssLength::Kind;
    return l.is(K::Absolute) || l.is(K::Percent) || l.is(K::Em) || l.is(K::Rem) || l.is(K::Calc);
}

CalcLength as_calc(const CssLength& l) {
    using K = CssLength::Kind;
    switch (l.kind()) {
        case K::Absolute: return CalcLength{l.absolute_value(), 0, 0, 0};
        case K::Percent: return CalcLength{Pt{}, l.factor(), 0, 0};
        case K::Em: return CalcLength{Pt{}, 0, l.factor(), 0};
        case K::Rem: return CalcLength{Pt{}, 0, 0, l.factor()};
        default: return l.calc_value();
    }
}

struct SignedTerm {
    float sign;
    std::string text;
};

// Terms of a top-level sum; nothing when the text is no sum of at least two terms.
std::optional<std::vector<SignedTerm>> split_sum(std::string_view inner) {
    std::vector<SignedTerm> terms;
    float sign = 1.0f;
    std::size_t start = 0;
    static constexpr ByteSet kSigns("+-");
    ComponentScanner scanner(inner, 0, kSigns, {true, false, false});
    for (TopLevelByte found = scanner.next(); found.kind == TopLevelByte::Kind::Found; found = scanner.next()) {
        const std::size_t i = found.pos;
        if (i != start) {
            std::string_view term = trim_white_space(inner.substr(start, i - start));
            if (term.empty()) return std::nullopt;
            terms.push_back({sign, std::string(term)});
        }
        sign = inner[i] == '-' ? -1.0f : 1.0f;
        start = i + 1;
    }
    if (start < inner.size()) {
        std::string_view rest = trim_white_space(inner.substr(start));
        if (rest.empty()) return std::nullopt;
        terms.push_back({sign, std::string(rest)});
    }
    if (terms.size() < 2) return std::nullopt;
    return terms;
}

std::optional<float> parse_percentage_fraction(std::string_view text) {
    std::string_view t = trim_white_space(text);
    if (t.empty() || t.back() != '%') return std::nullopt;
    auto n = parse_plain_f32(trim_white_space(t.substr(0, t.size() - 1)));
    if (!n) return std::nullopt;
    return *n / 100.0f;
}

std::optional<float> parse_plain_number(std::string_view text) { return parse_plain_f32(trim_white_space(text)); }

// Pushes a name for the lifetime of one bare-name lookup.
struct InProgress {
    std::vector<std::string>& names;
    explicit InProgress(std::vector<std::string>& n, std::string key) : names(n) { names.push_back(std::move(key)); }
    ~InProgress() { names.pop_back(); }
};

// False for a name already being resolved or when the lookup budget is spent.
bool may_look_up(VarResolution& state, const std::string& key) {
    if (std::find(state.in_progress.begin(), state.in_progress.end(), key) != state.in_progress.end()) return false;
    return ++state.lookups <= kMaxVarLookups;
}

std::optional<CssLength> resolve_length_product(const CustomPropertyView& style, std::string_view inner,
                                                unsigned depth, VarResolution& names) {
    std::size_t paren = 0, op = std::string_view::npos;
    for (std::size_t i = 0; i < inner.size(); ++i) {
        char c = inner[i];
        if (c == '(') ++paren;
        else if (c == ')') paren = paren > 0 ? paren - 1 : 0;
        else if ((c == '*' || c == '/') && paren == 0) {
            op = i;
            break;
        }
    }
    if (op == std::string_view::npos) return std::nullopt;
    std::string_view left = trim_white_space(inner.substr(0, op));
    std::string_view right = trim_white_space(inner.substr(op + 1));
    if (left.empty() || right.empty()) return std::nullopt;
    if (inner[op] == '*') {
        if (auto p = parse_percentage_fraction(right)) {
            if (auto n = resolve_length_number_var(style, left, depth + 2, names)) return CssLength::percent(*p * *n);
        }
        if (auto p = parse_percentage_fraction(left)) {
            if (auto n = resolve_length_number_var(style, right, depth + 2, names)) return CssLength::percent(*p * *n);
        }
        if (auto n = parse_plain_number(right)) {
            if (auto l = resolve_length_var(style, left, depth + 2, names)) return scale_length(*l, *n);
        }
        if (auto n = parse_plain_number(left)) {
            if (auto l = resolve_length_var(style, right, depth + 2, names)) return scale_length(*l, *n);
        }
        return std::nullopt;
    }
    auto divisor = parse_plain_number(right);
    if (!divisor || !(std::fabs(*divisor) > kZeroCoefficient)) return std::nullopt;
    auto l = resolve_length_var(style, left, depth + 2, names);
    if (!l) return std::nullopt;
    return scale_length(*l, 1.0f / *divisor);
}

}  // namespace

const CssLength* CustomPropertyView::length(std::string_view key) const { return find_in(lengths, key); }
const canvas::Color* CustomPropertyView::color(std::string_view key) const { return find_in(colors, key); }
const float* CustomPropertyView::alpha(std::string_view key) const { return find_in(alphas, key); }
const std::string* CustomPropertyView::unparsed_text(std::string_view key) const { return find_in(unparsed, key); }
const std::string* CustomPropertyView::declared_text(std::string_view key) const { return find_in(declared, key); }

std::optional<VarReference> parse_var_reference(std::string_view text) {
    std::string_view t = trim_white_space(text);
    if (t.size() < 4 || ascii_lowercase(t.substr(0, 4)) != "var(" || t.back() != ')') return std::nullopt;
    auto parts = split_top_level_commas(t.substr(4, t.size() - 5));
    if (parts.empty()) return std::nullopt;
    VarReference ref;
    ref.name = ascii_lowercase(parts[0]);
    if (!is_bare_name(ref.name)) return std::nullopt;
    if (parts.size() > 1) {
        std::string joined;
        for (std::size_t i = 1; i < parts.size(); ++i) {
            if (i > 1) joined.push_back(',');
            joined += parts[i];
        }
        std::string_view trimmed = trim_white_space(joined);
        if (!trimmed.empty()) ref.fallback = std::string(trimmed);
    }
    return ref;
}

std::optional<std::string> var_reference_name(std::string_view text) {
    if (text.empty()) return std::nullopt;
    std::string lower = ascii_lowercase(text);
    std::size_t at = lower.find("var(");
    if (at == std::string::npos) return std::nullopt;
    std::string_view after = std::string_view(lower).substr(at + 4);
    std::size_t close = after.find(')');
    if (close == std::string_view::npos) return std::nullopt;
    std::string_view inside = after.substr(0, close);
    std::size_t start = 0;
    while (start <= inside.size()) {
        std::size_t comma = inside.find(',', start);
        std::string_view piece = trim_white_space(inside.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start));
        if (is_bare_name(piece)) return std::string(piece);
        if (comma == std::string_view::npos) break;
        start = comma + 1;
    }
    return std::nullopt;
}

namespace {

// `budget` counts the references still allowed in one top-level substitution: values that each
// hold several references to the next level would otherwise multiply the work at every level.
std::optional<std::string> substitute_var_text_bounded(const CustomPropertyView& style, std::string_view text,
                                                       unsigned depth, std::size_t& budget) {
    if (depth > kVarDepthLimit) return std::nullopt;
    std::string lower = ascii_lowercase(text);
    std::string out;
    std::size_t pos = 0;
    bool substituted = false;
    for (;;) {
        std::size_t at = lower.find("var(", pos);
        if (at == std::string::npos) {
            if (!substituted) return std::nullopt;
            out.append(text.substr(pos));
            if (out.size() > kMaxSubstitutedBytes) return std::nullopt;
            return out;
        }
        std::size_t open = at + 3, close = std::string::npos, paren = 0;
        for (std::size_t i = open; i < text.size(); ++i) {
            if (text[i] == '(') {
                ++paren;
            } else if (text[i] == ')' && --paren == 0) {
                close = i;
                break;
            }
        }
        if (close == std::string::npos) return std::nullopt;
        if (budget == 0) return std::nullopt;
        --budget;
        out.append(text.substr(pos, at - pos));
        auto ref = parse_var_reference(text.substr(at, close - at + 1));
        if (!ref) return std::nullopt;
        std::string value;
        if (const std::string* d = style.declared_text(ref->name)) {
            value = *d;
        } else if (const std::string* u = style.unparsed_text(ref->name)) {
            value = *u;
        } else if (auto c = lookup_custom_color(style, ref->name)) {
            value = "rgb(" + format_channel(c->r) + " " + format_channel(c->g) + " " + format_channel(c->b) + " / " +
                    format_f32_plain(clamp_unit(c->a)) + ")";
        } else if (ref->fallback) {
            value = *ref->fallback;
        } else {
            return std::nullopt;
        }
        if (ascii_lowercase(value).find("var(") != std::string::npos) {
            auto inner = substitute_var_text_bounded(style, value, depth + 1, budget);
            if (!inner) return std::nullopt;
            value = std::move(*inner);
        }
        out.append(trim_white_space(value));
        if (out.size() > kMaxSubstitutedBytes) return std::nullopt;
        substituted = true;
        pos = close + 1;
    }
}

}  // namespace

std::optional<std::string> substitute_var_text(const CustomPropertyView& style, std::string_view text, unsigned depth) {
    std::size_t budget = kMaxVarSubstitutions;
    return substitute_var_text_bounded(style, text, depth, budget);
}

std::optional<float> resolve_number_var(const CustomPropertyView& style, std::string_view text, unsigned depth) {
    if (depth > kVarDepthLimit) return std::nullopt;
    std::string_view t = trim_white_space(text);
    if (t.empty()) return std::nullopt;
    if (auto ref = parse_var_reference(t)) {
        auto v = resolve_number_var(style, ref->name, depth + 1);
        if (!v && ref->fallback) return resolve_number_var(style, *ref->fallback, depth + 1);
        return v;
    }
    if (is_bare_name(t)) {
        std::string key = ascii_lowercase(t);
        if (const CssLength* l = style.length(key)) {
            if (auto n = number_of_length(*l)) return n;
        }
        if (const std::string* raw = style.unparsed_text(key)) return resolve_number_var(style, *raw, depth + 1);
        return std::nullopt;
    }
    if (t.back() == '%') {
        while (!t.empty() && t.back() == '%') t.remove_suffix(1);
        auto n = parse_plain_f32(trim_white_space(t));
        if (!n) return std::nullopt;
        return clamp_unit(*n / 100.0f);
    }
    return parse_plain_f32(t);
}

std::uint8_t resolve_text_justify_var(const CustomPropertyView& style, std::string_view text, unsigned depth) {
    if (depth > kVarDepthLimit) return kNoKeyword;
    std::string_view t = trim_white_space(text);
    if (t.empty()) return kNoKeyword;
    if (std::uint8_t code = parse_text_justify(t); code != kNoKeyword) return code;
    if (auto ref = parse_var_reference(t)) {
        std::uint8_t code = resolve_text_justify_var(style, ref->name, depth + 1);
        if (code == kNoKeyword && ref->fallback) return resolve_text_justify_var(style, *ref->fallback, depth + 1);
        return code;
    }
    if (is_bare_name(t)) {
        std::string key = ascii_lowercase(t);
        if (const std::string* d = style.declared_text(key)) return resolve_text_justify_var(style, *d, depth + 1);
        if (const std::string* u = style.unparsed_text(key)) return resolve_text_justify_var(style, *u, depth + 1);
    }
    return kNoKeyword;
}

std::string_view strip_calc_wrapper(std::string_view text) {
    std::string_view t = trim_white_space(text);
    if (t.size() >= 7 && ascii_lowercase(t.substr(0, 5)) == "calc(" && t.back() == ')')
        return t.substr(5, t.size() - 6);
    return t;
}

CssLength simplify_length_sum(Pt points, float percent, float em, float rem) {
    auto zero = [](float v) { return std::fabs(v) <= kZeroCoefficient; };
    bool p0 = zero(canvas::pt_to_f32(points));
    if (zero(percent) && zero(em) && zero(rem)) return CssLength::absolute(points);
    if (p0 && zero(em) && zero(rem)) return CssLength::percent(percent);
    if (p0 && zero(percent) && zero(rem)) return CssLength::em(em);
    if (p0 && zero(percent) && zero(em)) return CssLength::rem(rem);
    return CssLength::calc(CalcLength{points, percent, em, rem});
}

CssLength scale_length(const CssLength& length, float factor) {
    using K = CssLength::Kind;
    auto scale_pt = [factor](Pt p) { return canvas::pt_from_f32(canvas::pt_to_f32(p) * factor); };
    auto scale_calc = [&](const CalcLength& c) {
        return CalcLength{scale_pt(c.abs), c.percent * factor, c.em * factor, c.rem * factor};
    };
    switch (length.kind()) {
        case K::Absolute: return CssLength::absolute(scale_pt(length.absolute_value()));
        case K::Percent: return CssLength::percent(length.factor() * factor);
        case K::Em: return CssLength::em(length.factor() * factor);
        case K::Rem: return CssLength::rem(length.factor() * factor);
        case K::Calc: return CssLength::calc(scale_calc(length.calc_value()));
        case K::FontRelative: return CssLength::font_relative(scale_font_relative_length(length.font_relative_value(), factor));
        case K::Math: return CssLength::math(scale_math_length(length.math_value(), factor));
        default: return length;
    }
}

namespace {

bool has_var_reference(std::string_view t) { return ascii_lowercase(t).find("var(") != std::string::npos; }

// The substitution keeps its own depth count and byte budget.
std::optional<CssLength> parse_substituted_length(const CustomPropertyView& style, std::string_view text) {
    auto substituted = substitute_var_text(style, text, 0);
    if (!substituted) return std::nullopt;
    return parse_css_length(*substituted);
}

// Walks references and plain sums. A term the walk cannot combine (min(), max(), clamp(), a lone
// reference inside calc(), a chain deeper than the walk follows) sets `needs_substitution` and
// stops the walk, so the text is written out and parsed once by the outermost caller.
std::optional<CssLength> walk_length_var(const CustomPropertyView& style, std::string_view text, unsigned depth,
                                         VarResolution& names, bool& needs_substitution) {
    std::string_view t = trim_white_space(text);
    if (t.empty()) return std::nullopt;
    if (depth >= kLengthVarDepthLimit) {
        if (has_var_reference(t) || is_bare_name(t)) {
            needs_substitution = true;
            return std::nullopt;
        }
        return parse_css_length(t);
    }
    if (auto ref = parse_var_reference(t)) {
        auto v = walk_length_var(style, ref->name, depth + 1, names, needs_substitution);
        if (needs_substitution && ref->fallback) {
            // The fallback stands in for a value that cannot be written out, so settle it here.
            needs_substitution = false;
            v = parse_substituted_length(style, "var(" + ref->name + ")");
        }
        if (!v && ref->fallback) return walk_length_var(style, *ref->fallback, depth + 1, names, needs_substitution);
        return v;
    }
    if (is_bare_name(t)) {
        std::string key = ascii_lowercase(t);
        if (!may_look_up(names, key)) return std::nullopt;
        InProgress guard(names.in_progress, key);
        if (const CssLength* l = style.length(key)) return *l;
        if (const std::string* raw = style.unparsed_text(key))
            return walk_length_var(style, *raw, depth + 1, names, needs_substitution);
        return std::nullopt;
    }
    std::string_view inner = strip_calc_wrapper(t);
    if (auto terms = split_sum(inner)) {
        Pt points{};
        float percent = 0, em = 0, rem = 0;
        for (const auto& term : *terms) {
            auto l = walk_length_var(style, term.text, depth + 2, names, needs_substitution);
            if (needs_substitution || !l) return std::nullopt;
            if (!is_sum_kind(*l)) {
                needs_substitution = true;
                return std::nullopt;
            }
            CalcLength c = as_calc(*l);
            points = canvas::pt_add(points, canvas::pt_from_f32(canvas::pt_to_f32(c.abs) * term.sign));
            percent += c.percent * term.sign;
            em += c.em * term.sign;
            rem += c.rem * term.sign;
        }
        return simplify_length_sum(points, percent, em, rem);
    }
    // A product is tried only where no top-level sum binds more loosely around it.
    if (auto product = resolve_length_product(style, inner, depth, names)) return product;
    if (has_var_reference(t)) {
        needs_substitution = true;
        return std::nullopt;
    }
    return parse_css_length(t);
}

}  // namespace

std::optional<CssLength> resolve_length_var(const CustomPropertyView& style, std::string_view text, unsigned depth,
                                            VarResolution& names) {
    bool needs_substitution = false;
    auto walked = walk_length_var(style, text, depth, names, needs_substitution);
    if (!needs_substitution) return walked;
    return parse_substituted_length(style, text);
}

std::optional<float> resolve_length_number_var(const CustomPropertyView& style, std::string_view text,
                                               unsigned depth, VarResolution& names) {
    if (depth > kLengthVarDepthLimit) return std::nullopt;
    std::string_view t = trim_white_space(text);
    if (t.empty()) return std::nullopt;
    if (auto ref = parse_var_reference(t)) {
        auto v = resolve_length_number_var(style, ref->name, depth + 1, names);
        if (!v && ref->fallback) return resolve_length_number_var(style, *ref->fallback, depth + 1, names);
        return v;
    }
    if (is_bare_name(t)) {
        std::string key = ascii_lowercase(t);
        if (!may_look_up(names, key)) return std::nullopt;
        InProgress guard(names.in_progress, key);
        if (const CssLength* l = style.length(key)) {
            if (auto n = number_of_length(*l)) return n;
        }
        if (const std::string* raw = style.unparsed_text(key))
            return resolve_length_number_var(style, *raw, depth + 1, names);
        return std::nullopt;
    }
    if (t.back() == '%') {
        if (auto n = parse_plain_f32(trim_white_space(t.substr(0, t.size() - 1)))) return *n / 100.0f;
    }
    return parse_plain_f32(t);
}

std::optional<CssColor> lookup_custom_color(const CustomPropertyView& style, std::string_view name) {
    VarResolution state;
    return lookup_custom_color_at(style, name, 0, state);
}

std::optional<CssColor> lookup_custom_color_at(const CustomPropertyView& style, std::string_view name,
                                               unsigned depth, VarResolution& state) {
    std::string key = ascii_lowercase(trim_white_space(name));
    if (key.empty()) return std::nullopt;
    auto stored = [&](const std::string& k) -> std::optional<CssColor> {
        const canvas::Color* c = style.color(k);
        if (c == nullptr) return std::nullopt;
        const float* a = style.alpha(k);
        return CssColor{clamp_unit(c->r), clamp_unit(c->g), clamp_unit(c->b), clamp_unit(a ? *a : 1.0f)};
    };
    if (auto c = stored(key)) return c;
    for (int lookup = 1; lookup <= kColorAliasLookups; ++lookup) {
        const std::string* raw = style.unparsed_text(key);
        if (raw == nullptr) return std::nullopt;
        if (auto c = stored(*raw)) return c;
        if (raw->size() >= 2 && raw->starts_with("--")) {
            key = *raw;
            continue;
        }
        if (!may_look_up(state, key)) return std::nullopt;
        InProgress guard(state.in_progress, key);
        return resolve_color_value(style, *raw, depth + static_cast<unsigned>(lookup), state);
    }
    return std::nullopt;
}

std::optional<float> resolve_color_arg(const CustomPropertyView& style, std::string_view text, unsigned depth) {
    if (depth >= kVarDepthLimit) return std::nullopt;
    if (auto a = parse_alpha_component(text)) return clamp_unit(*a);
    auto n = resolve_number_var(style, text, depth + 2);
    if (!n) return std::nullopt;
    return clamp_unit(*n);
}

}  // namespace qm::css
