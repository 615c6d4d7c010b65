#include "css/value_calc.h"
#include "css/value_helpers.h"
#include "css/value_length.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>

#include "base/angles.h"
#include "base/keyword_text.h"
#include "base/panic.h"

namespace qm::css {
namespace {

constexpr float kFloatMax = std::numeric_limits<float>::max();

bool is_finite(float v) { return std::isfinite(v); }

void skip_ws(CalcCursor& c) {
    while (c.pos < c.text.size() && is_ascii_ws(c.text[c.pos])) ++c.pos;
}
bool at_end(const CalcCursor& c) { return c.pos >= c.text.size(); }
char peek(const CalcCursor& c) { return at_end(c) ? '\0' : c.text[c.pos]; }

// Lower-cased run of bytes accepted by `accept`, starting at the cursor.
template <typename Pred>
std::string read_run(CalcCursor& c, Pred accept) {
    std::string out;
    while (!at_end(c) && accept(c.text[c.pos])) out.push_back(ascii_lower(c.text[c.pos++]));
    return out;
}

// Coefficient index of LengthSum -> unit of a typed value.
constexpr CalcUnit kSumUnits[LengthSum::kCoefficients] = {
    CalcUnit::Absolute, CalcUnit::Percent, CalcUnit::Em,  CalcUnit::Rem, CalcUnit::Vw,
    CalcUnit::Vh,       CalcUnit::Vmin,    CalcUnit::Vmax, CalcUnit::Ex, CalcUnit::Ch,
    CalcUnit::Cap,      CalcUnit::Lh,      CalcUnit::Rlh};

// LengthSum coefficient index of a length unit, or -1.
int sum_index_of_unit(int unit) {
    for (int i = 0; i < LengthSum::kCoefficients; ++i)
        if (static_cast<int>(kSumUnits[i]) == unit) return i;
    return -1;
}

bool only_abs(const LengthSum& s) {
    for (int i = 1; i < LengthSum::kCoefficients; ++i)
        if (!is_zero(s.at(i))) return false;
    return true;
}

// vw..rlh all zero.
bool no_extended_terms(const LengthSum& s) {
    for (int i = 4; i < LengthSum::kCoefficients; ++i)
        if (!is_zero(s.at(i))) return false;
    return true;
}

LengthSum scale_sum(const LengthSum& s, float k) {
    LengthSum out = s;
    for (int i = 0; i < LengthSum::kCoefficients; ++i) out.at(i) = s.at(i) * k;
    return out;
}

CalcClamped scale_clamped(const CalcClamped& c, float k) {
    CalcClamped out;
    out.value = scale_sum(c.value, k);
    std::optional<float> lo = c.min ? std::optional<float>(*c.min * k) : std::nullopt;
    std::optional<float> hi = c.max ? std::optional<float>(*c.max * k) : std::nullopt;
    if (k < 0) std::swap(lo, hi);
    out.min = lo;
    out.max = hi;
    return out;
}

CalcLength linear_of(const LengthSum& s) { return CalcLength{canvas::pt_from_f32(s.abs), s.percent, s.em, s.rem}; }

// A value as a length whose comparisons wait for layout: a zero number, a sum without viewport
// parts, a clamped sum, or one already waiting; nothing for the others.
std::optional<MathLength> as_math_length(const CalcValue& value) {
    if (const auto* n = std::get_if<CalcNumber>(&value)) {
        if (!is_zero(n->value)) return std::nullopt;
        return MathLength{};
    }
    if (const auto* s = std::get_if<LengthSum>(&value)) {
        if (has_viewport(*s)) return std::nullopt;
        return MathLength{font_relative_sum(*s), {}};
    }
    if (const auto* c = std::get_if<CalcClamped>(&value)) {
        if (has_viewport(c->value)) return std::nullopt;
        const auto bound = [](std::optional<float> points) {
            return points ? std::optional<Pt>(canvas::pt_from_f32(*points)) : std::nullopt;
        };
        return math_of_clamped(bound(c->min), bound(c->max), MathLength{font_relative_sum(c->value), {}});
    }
    if (const auto* m = std::get_if<MathLength>(&value)) return *m;
    return std::nullopt;
}

// min() or max() of the arguments, compared at layout time.
std::optional<CalcValue> deferred_comparison(const std::vector<CalcValue>& args, bool largest) {
    std::vector<MathLength> lengths;
    lengths.reserve(args.size());
    for (const CalcValue& arg : args) {
        auto length = as_math_length(arg);
        if (!length) return std::nullopt;
        lengths.push_back(*std::move(length));
    }
    return math_comparison(largest, std::move(lengths));
}

std::optional<CalcValue> math_sum(MathLength a, const MathLength& b) {
    if (a.comparisons.size() + b.comparisons.size() > kMaxMathTerms) return std::nullopt;
    FontRelativeLength& sum = a.linear;
    const FontRelativeLength& other = b.linear;
    sum.base.abs = canvas::pt_add(sum.base.abs, other.base.abs);
    sum.base.percent += other.base.percent;
    sum.base.em += other.base.em;
    sum.base.rem += other.base.rem;
    sum.ex += other.ex;
    sum.ch += other.ch;
    sum.cap += other.cap;
    sum.lh += other.lh;
    sum.rlh += other.rlh;
    a.comparisons.insert(a.comparisons.end(), b.comparisons.begin(), b.comparisons.end());
    return a;
}

std::optional<CalcTyped> typed_combine(const CalcValue& a, const CalcValue& b, bool divide) {
    auto ta = to_single_dimension(a);
    auto tb = to_single_dimension(b);
    if (!ta || !tb) return std::nullopt;
    CalcTyped out;
    if (divide) {
        if (std::fabs(tb->value) <= kZeroDivisor) return std::nullopt;
        out.value = ta->value / tb->value;
    } else {
        out.value = ta->value * tb->value;
    }
    if (!is_finite(out.value)) return std::nullopt;
    for (int i = 0; i < kCalcUnitCount; ++i) {
        int e = divide ? int(ta->exponents[i]) - int(tb->exponents[i])
                       : int(ta->exponents[i]) + int(tb->exponents[i]);
        if (e < std::numeric_limits<std::int8_t>::min() || e > std::numeric_limits<std::int8_t>::max())
            return std::nullopt;
        out.exponents[i] = static_cast<std::int8_t>(e);
    }
    return out;
}

std::optional<CalcValue> multiply(const CalcValue& left, const CalcValue& right) {
    CalcValue a = normalize_calc_value(left);
    CalcValue b = normalize_calc_value(right);
    const auto* na = std::get_if<CalcNumber>(&a);
    const auto* nb = std::get_if<CalcNumber>(&b);
    if (na && nb) {
        float p = na->value * nb->value;
        if (!is_finite(p)) return std::nullopt;
        return CalcNumber{p};
    }
    if (na || nb) {
        float k = na ? na->value : nb->value;
        const CalcValue& other = na ? b : a;
        if (const auto* s = std::get_if<LengthSum>(&other)) return scale_sum(*s, k);
        if (const auto* c = std::get_if<CalcClamped>(&other)) return scale_clamped(*c, k);
        if (const auto* m = std::get_if<MathLength>(&other)) return scale_math_length(*m, k);
    }
    auto t = typed_combine(a, b, false);
    if (!t) return std::nullopt;
    return make_css_dimension(*t);
}

std::optional<CalcValue> divide(const CalcValue& left, const CalcValue& right) {
    CalcValue a = normalize_calc_value(left);
    CalcValue b = normalize_calc_value(right);
    if (const auto* nb = std::get_if<CalcNumber>(&b); nb && std::fabs(nb->value) > kZeroDivisor) {
        if (const auto* na = std::get_if<CalcNumber>(&a)) {
            float q = na->value / nb->value;
            if (!is_finite(q)) return std::nullopt;
            return CalcNumber{q};
        }
        float reciprocal = 1.0f / nb->value;
        if (const auto* s = std::get_if<LengthSum>(&a)) return scale_sum(*s, reciprocal);
        if (const auto* c = std::get_if<CalcClamped>(&a)) return scale_clamped(*c, reciprocal);
        if (const auto* m = std::get_if<MathLength>(&a)) return scale_math_length(*m, reciprocal);
    }
    auto t = typed_combine(a, b, true);
    if (!t) return std::nullopt;
    return make_css_dimension(*t);
}

std::optional<LengthKind> merge_kind(std::optional<LengthKind> a, std::optional<LengthKind> b) {
    if (!a) return b;
    if (!b) return a;
    if (*a == *b) return a;
    return LengthKind::Mixed;
}

std::optional<CalcValue> add(const CalcValue& left, const CalcValue& right) {
    CalcValue a = normalize_calc_value(left);
    CalcValue b = normalize_calc_value(right);
    const auto* na = std::get_if<CalcNumber>(&a);
    const auto* nb = std::get_if<CalcNumber>(&b);
    if (na && nb) return CalcNumber{na->value + nb->value};
    if (na || nb) {
        const CalcValue& other = na ? b : a;
        float n = na ? na->value : nb->value;
        bool other_is_length = std::holds_alternative<LengthSum>(other) ||
                               std::holds_alternative<CalcClamped>(other) ||
                               std::holds_alternative<MathLength>(other);
        if (other_is_length && is_zero(n)) return other;
        return std::nullopt;
    }
    const auto* sa = std::get_if<LengthSum>(&a);
    const auto* sb = std::get_if<LengthSum>(&b);
    if (sa && sb) {
        LengthSum out;
        for (int i = 0; i < LengthSum::kCoefficients; ++i) out.at(i) = sa->at(i) + sb->at(i);
        out.kind = merge_kind(sa->kind, sb->kind);
        return out;
    }
    const auto* ca = std::get_if<CalcClamped>(&a);
    const auto* cb = std::get_if<CalcClamped>(&b);
    if ((sa && cb) || (ca && sb)) {
        const LengthSum& s = sa ? *sa : *sb;
        if (only_abs(s)) {
            CalcClamped c = ca ? *ca : *cb;
            if (c.min) *c.min += s.abs;
            if (c.max) *c.max += s.abs;
            c.value.abs += s.abs;
            return c;
        }
    }
    if (!sa || !sb) {
        auto ma = as_math_length(a);
        auto mb = as_math_length(b);
        if (ma && mb) return math_sum(*std::move(ma), *mb);
    }
    const auto* ta = std::get_if<CalcTyped>(&a);
    const auto* tb = std::get_if<CalcTyped>(&b);
    if (ta && tb && ta->exponents == tb->exponents) {
        CalcTyped out{ta->value + tb->value, ta->exponents};
        if (!(std::fabs(out.value) <= kFloatMax)) return std::nullopt;
        return make_css_dimension(out);
    }
    return std::nullopt;
}

CalcValue negate(const CalcValue& v) {
    // Multiplying by -1 never fails: the product of a finite value and -1 is finite.
    auto r = multiply(v, CalcNumber{-1.0f});
    QM_VERIFY(r.has_value());
    return *r;
}

// Length of the decimal number text at `pos`: digits [. digits] [e[+-]digits], at least one
// digit; 0 when there is none. An "e" without digits after it is not part of the number.
std::size_t scan_decimal(std::string_view t, std::size_t pos) {
    std::size_t p = pos, int_digits = 0, frac_digits = 0;
    while (p < t.size() && is_digit(t[p])) ++p, ++int_digits;
    if (p < t.size() && t[p] == '.') {
        std::size_t q = p + 1;
        while (q < t.size() && is_digit(t[q])) ++q, ++frac_digits;
        if (int_digits > 0 || frac_digits > 0) p = q;
    }
    if (int_digits == 0 && frac_digits == 0) return 0;
    if (p < t.size() && (t[p] == 'e' || t[p] == 'E')) {
        std::size_t q = p + 1;
        if (q < t.size() && (t[q] == '+' || t[q] == '-')) ++q;
        if (q < t.size() && is_digit(t[q])) {
            while (q < t.size() && is_digit(t[q])) ++q;
            p = q;
        }
    }
    return p - pos;
}

// The nearest f32 of a text accepted by scan_decimal; overflow gives infinity, underflow 0.
float convert_decimal(std::string_view number) {
    float value = 0;
    auto res = std::from_chars(number.data(), number.data() + number.size(), value, std::chars_format::general);
    if (res.ec == std::errc()) return value;
    // Out of the f32 range: decide the side by the decimal exponent of the leading digit.
    std::size_t e = number.find_first_of("eE");
    std::string_view mantissa = number.substr(0, e);
    long long exponent = 0;
    if (e != std::string_view::npos) {
        std::string_view digits = number.substr(e + 1);
        bool neg = !digits.empty() && digits[0] == '-';
        if (!digits.empty() && (digits[0] == '+' || digits[0] == '-')) digits.remove_prefix(1);
        for (char d : digits) {
            exponent = std::min<long long>(exponent * 10 + (d - '0'), 1000000000LL);
        }
        if (neg) exponent = -exponent;
    }
    std::size_t dot = mantissa.find('.');
    std::size_t first = mantissa.find_first_of("123456789");
    if (first == std::string_view::npos) return 0.0f;
    long long point = static_cast<long long>(dot == std::string_view::npos ? mantissa.size() : dot);
    long long magnitude = point - static_cast<long long>(first) + exponent;
    return magnitude > 0 ? std::numeric_limits<float>::infinity() : 0.0f;
}

// A number at the cursor; nothing for a malformed or infinite one.
std::optional<float> read_number(CalcCursor& c) {
    std::size_t len = scan_decimal(c.text, c.pos);
    if (len == 0) return std::nullopt;
    float value = convert_decimal(c.text.substr(c.pos, len));
    c.pos += len;
    if (!is_finite(value)) return std::nullopt;
    return value;
}

LengthSum sum_with(int index, float v, LengthKind kind) {
    LengthSum s;
    s.at(index) = v;
    s.kind = kind;
    return s;
}

std::optional<CalcValue> typed_unit(float v, CalcUnit unit) {
    if (!is_finite(v)) return std::nullopt;
    CalcTyped t;
    t.value = v;
    t.exponents[static_cast<int>(unit)] = 1;
    return t;
}

std::optional<CalcValue> number_with_unit(CalcCursor& c) {
    auto number = read_number(c);
    if (!number) return std::nullopt;
    float n = *number;
    if (at_end(c)) return CalcNumber{n};
    if (peek(c) == '%') {
        ++c.pos;
        return sum_with(1, n / 100.0f, LengthKind::Percent);
    }
    std::string unit = read_run(c, is_letter);
    if (unit.empty()) return CalcNumber{n};
    if (unit == "px") return sum_with(0, n * 0.75f, LengthKind::Absolute);
    if (unit == "pt") return sum_with(0, n, LengthKind::Absolute);
    if (unit == "pc") return sum_with(0, n * 12.0f, LengthKind::Absolute);
    if (unit == "in") return sum_with(0, n * 72.0f, LengthKind::Absolute);
    if (unit == "cm") return sum_with(0, n * 28.3464565f, LengthKind::Absolute);
    if (unit == "mm") return sum_with(0, n * 2.83464575f, LengthKind::Absolute);
    if (unit == "q") return sum_with(0, n * 0.708661437f, LengthKind::Absolute);
    if (unit == "em") return sum_with(2, n, LengthKind::Em);
    if (unit == "rem") return sum_with(3, n, LengthKind::Rem);
    if (unit == "vw") return sum_with(4, n / 100.0f, LengthKind::Viewport);
    if (unit == "vh") return sum_with(5, n / 100.0f, LengthKind::Viewport);
    if (unit == "vmin") return sum_with(6, n / 100.0f, LengthKind::Viewport);
    if (unit == "vmax") return sum_with(7, n / 100.0f, LengthKind::Viewport);
    if (unit == "ex") return sum_with(8, n, LengthKind::FontRelative);
    if (unit == "ch") return sum_with(9, n, LengthKind::FontRelative);
    if (unit == "cap") return sum_with(10, n, LengthKind::FontRelative);
    if (unit == "lh") return sum_with(11, n, LengthKind::FontRelative);
    if (unit == "rlh") return sum_with(12, n, LengthKind::FontRelative);
    if (unit == "deg") return typed_unit(n * kDegToRad, CalcUnit::Angle);
    if (unit == "grad") return typed_unit(n * 3.14159274f / 200.0f, CalcUnit::Angle);
    if (unit == "turn") return typed_unit(n * 6.28318548f, CalcUnit::Angle);
    if (unit == "rad") return typed_unit(n, CalcUnit::Angle);
    if (unit == "s") return typed_unit(n, CalcUnit::Time);
    if (unit == "ms") return typed_unit(n / 1000.0f, CalcUnit::Time);
    if (unit == "hz") return typed_unit(n, CalcUnit::Frequency);
    if (unit == "khz") return typed_unit(n * 1000.0f, CalcUnit::Frequency);
    if (unit == "x" || unit == "dppx") return typed_unit(n, CalcUnit::Resolution);
    if (unit == "dpi") return typed_unit(n / 96.0f, CalcUnit::Resolution);
    if (unit == "dpcm") return typed_unit(n * 2.54f / 96.0f, CalcUnit::Resolution);
    if (unit == "fr") return typed_unit(n, CalcUnit::Flex);
    return std::nullopt;
}

// Guards one level of nesting on the cursor.
struct NestingGuard {
    CalcCursor& cursor;
    bool ok;
    explicit NestingGuard(CalcCursor& c) : cursor(c), ok(++c.depth <= kMaxValueNesting) {}
    ~NestingGuard() { --cursor.depth; }
};

// The coefficients of a linear length: points, percentage, em and rem.
std::array<float, 4> linear_parts(const CalcLength& r) {
    return {canvas::pt_to_f32(r.abs), r.percent, r.em, r.rem};
}

// The index in linear_parts of the one coefficient that is not zero; -1 when all are zero,
// -2 when several are not.
int single_component(const CalcLength& r) {
    const std::array<float, 4> parts = linear_parts(r);
    int found = -1;
    for (int i = 0; i < 4; ++i) {
        if (std::fabs(parts[i]) > kZeroCoefficient) {
            if (found >= 0) return -2;
            found = i;
        }
    }
    return found;
}

// Whether the percentage, em and rem factors agree within the zero tolerance.
bool same_relative_factors(const CalcLength& a, const CalcLength& b) {
    return std::fabs(a.percent - b.percent) <= kZeroCoefficient && std::fabs(a.em - b.em) <= kZeroCoefficient &&
           std::fabs(a.rem - b.rem) <= kZeroCoefficient;
}

// A sum of `abs` points and the relative factors of `factors`.
LengthSum sum_with_abs(Pt abs, const CalcLength& factors) {
    LengthSum out;
    out.abs = canvas::pt_to_f32(abs);
    out.percent = factors.percent;
    out.em = factors.em;
    out.rem = factors.rem;
    return out;
}

std::optional<CalcValue> min_max(const std::vector<CalcValue>& raw, bool is_min) {
    auto better = [is_min](float a, float b) { return is_min ? a < b : a > b; };
    bool all_numbers = std::all_of(raw.begin(), raw.end(), [](const CalcValue& v) {
        return std::holds_alternative<CalcNumber>(v);
    });
    if (all_numbers) {
        float best = std::get<CalcNumber>(raw[0]).value;
        for (std::size_t i = 1; i < raw.size(); ++i) {
            float v = std::get<CalcNumber>(raw[i]).value;
            if (better(v, best)) best = v;
        }
        return CalcNumber{best};
    }
    std::vector<CalcValue> args;
    args.reserve(raw.size());
    for (const auto& v : raw) args.push_back(normalize_calc_value(v));

    std::vector<float> contributed;
    const CalcValue* relative = nullptr;
    int relative_count = 0;
    for (const auto& v : args) {
        if (const auto* s = std::get_if<LengthSum>(&v); s && only_abs(*s)) {
            contributed.push_back(s->abs);
        } else if (const auto* n = std::get_if<CalcNumber>(&v); n && is_zero(n->value)) {
            contributed.push_back(0.0f);
        } else {
            relative = &v;
            ++relative_count;
        }
    }
    if (relative_count == 1 &&
        (std::holds_alternative<LengthSum>(*relative) || std::holds_alternative<CalcClamped>(*relative))) {
        CalcClamped out;
        if (const auto* c = std::get_if<CalcClamped>(relative)) {
            out = *c;
        } else {
            out.value = std::get<LengthSum>(*relative);
        }
        std::optional<float>& bound = is_min ? out.max : out.min;
        for (float v : contributed)
            if (!bound || better(v, *bound)) bound = v;
        return out;
    }

    auto records = to_linear_lengths(args);
    if (!records) return deferred_comparison(args, !is_min);
    const auto& first = (*records)[0];
    bool same_factors = std::all_of(records->begin(), records->end(),
                                    [&](const CalcLength& r) { return same_relative_factors(r, first); });
    if (same_factors) {
        std::size_t best = 0;
        for (std::size_t i = 1; i < records->size(); ++i) {
            Pt v = (*records)[i].abs, b = (*records)[best].abs;
            if (is_min ? v < b : v > b) best = i;
        }
        const CalcLength& r = (*records)[best];
        return sum_with_abs(r.abs, r);
    }
    // Every record one and the same single component.
    int cls = single_component(first);
    if (cls < 0) return deferred_comparison(args, !is_min);
    float best = 0;
    for (std::size_t i = 0; i < records->size(); ++i) {
        const CalcLength& r = (*records)[i];
        if (single_component(r) != cls) return deferred_comparison(args, !is_min);
        const float part = linear_parts(r)[cls];
        if (i == 0 || better(part, best)) best = part;
    }
    LengthSum out;
    if (cls == 0) best = canvas::pt_to_f32(canvas::pt_from_f32(best));
    out.at(cls) = best;
    return out;
}

std::optional<CalcValue> eval_round_call(CalcCursor& c) {
    skip_ws(c);
    std::string strategy = read_run(c, [](char ch) { return is_letter(ch) || ch == '-'; });
    if (strategy != "nearest" && strategy != "up" && strategy != "down" && strategy != "to-zero")
        return std::nullopt;
    skip_ws(c);
    if (peek(c) != ',') return std::nullopt;
    ++c.pos;
    auto a = parse_calc_expression(c);
    if (!a) return std::nullopt;
    CalcValue b = CalcNumber{1.0f};
    skip_ws(c);
    if (peek(c) == ',') {
        ++c.pos;
        auto parsed = parse_calc_expression(c);
        if (!parsed) return std::nullopt;
        b = *parsed;
        skip_ws(c);
    }
    if (peek(c) != ')') return std::nullopt;
    ++c.pos;
    return eval_round(strategy, *a, b);
}

std::optional<CalcValue> finite_number(float v) {
    if (!is_finite(v)) return std::nullopt;
    return CalcNumber{v};
}

}  // namespace

float& LengthSum::at(int i) {
    switch (i) {
        case 0: return abs;
        case 1: return percent;
        case 2: return em;
        case 3: return rem;
        case 4: return vw;
        case 5: return vh;
        case 6: return vmin;
        case 7: return vmax;
        case 8: return ex;
        case 9: return ch;
        case 10: return cap;
        case 11: return lh;
        case 12: return rlh;
        default: QM_PANIC("LengthSum coefficient index out of range");
    }
}

float LengthSum::at(int i) const { return const_cast<LengthSum*>(this)->at(i); }

CssLength CssLength::keyword(Kind kind) {
    QM_VERIFY(kind == Kind::Auto || kind == Kind::Content || kind == Kind::MinContent ||
              kind == Kind::MaxContent || kind == Kind::FitContent || kind == Kind::Inherit ||
              kind == Kind::Initial);
    return CssLength(kind);
}

CalcValue make_css_dimension(const CalcTyped& typed) {
    int nonzero = 0, unit = -1;
    for (int i = 0; i < kCalcUnitCount; ++i) {
        if (typed.exponents[i] != 0) {
            ++nonzero;
            unit = i;
        }
    }
    if (nonzero == 0) return CalcNumber{typed.value};
    if (nonzero == 1 && typed.exponents[unit] == 1) {
        int index = sum_index_of_unit(unit);
        if (index >= 0) {
            LengthSum s;
            s.at(index) = typed.value;
            return s;
        }
    }
    return typed;
}

FontRelativeLength scale_font_relative_length(FontRelativeLength f, float k) {
    f.base.abs = canvas::pt_from_f32(canvas::pt_to_f32(f.base.abs) * k);
    for (float* part : {&f.base.percent, &f.base.em, &f.base.rem, &f.ex, &f.ch, &f.cap, &f.lh, &f.rlh}) *part *= k;
    return f;
}

MathLength scale_math_length(MathLength m, float k) {
    m.linear = scale_font_relative_length(m.linear, k);
    for (LengthComparison& comparison : m.comparisons) comparison.factor *= k;
    return m;
}

CalcValue normalize_calc_value(const CalcValue& value) {
    if (const auto* t = std::get_if<CalcTyped>(&value)) return make_css_dimension(*t);
    return value;
}

std::optional<CalcValue> parse_calc_expression(CalcCursor& c) {
    auto acc = parse_calc_product(c);
    if (!acc) return std::nullopt;
    for (;;) {
        skip_ws(c);
        char op = peek(c);
        if (op != '+' && op != '-') return acc;
        ++c.pos;
        auto rhs = parse_calc_product(c);
        if (!rhs) return std::nullopt;
        if (op == '-') rhs = negate(*rhs);
        acc = add(*acc, *rhs);
        if (!acc) return std::nullopt;
    }
}

std::optional<CalcValue> parse_calc_product(CalcCursor& c) {
    auto acc = parse_calc_term(c);
    if (!acc) return std::nullopt;
    for (;;) {
        skip_ws(c);
        char op = peek(c);
        if (op != '*' && op != '/') return acc;
        ++c.pos;
        auto rhs = parse_calc_term(c);
        if (!rhs) return std::nullopt;
        acc = op == '*' ? multiply(*acc, *rhs) : divide(*acc, *rhs);
        if (!acc) return std::nullopt;
    }
}

std::optional<CalcValue> parse_calc_term(CalcCursor& c) {
    // Unary plus is ignored; each unary minus negates the term that follows.
    bool negative = false;
    for (;;) {
        while (!at_end(c) && (is_ascii_ws(peek(c)) || peek(c) == '+')) ++c.pos;
        if (peek(c) != '-' || at_end(c)) break;
        ++c.pos;
        negative = !negative;
    }
    skip_ws(c);
    if (at_end(c)) return std::nullopt;
    std::optional<CalcValue> term;
    char ch = peek(c);
    if (ch == '(') {
        NestingGuard guard(c);
        if (!guard.ok) return std::nullopt;
        ++c.pos;
        term = parse_calc_expression(c);
        if (!term) return std::nullopt;
        skip_ws(c);
        if (peek(c) != ')') return std::nullopt;
        ++c.pos;
    } else if (is_digit(ch) || ch == '.') {
        term = number_with_unit(c);
    } else {
        std::string ident = read_run(c, [](char x) { return is_letter(x) || x == '-'; });
        if (ident.empty()) return std::nullopt;
        skip_ws(c);
        if (peek(c) == '(') {
            ++c.pos;
            NestingGuard guard(c);
            if (!guard.ok) return std::nullopt;
            term = eval_calc_expression(c, ident);
        } else if (ident == "e") {
            term = CalcNumber{2.71828175f};
        } else if (ident == "pi") {
            term = CalcNumber{3.14159274f};
        } else if (ident == "infinity") {
            term = CalcNumber{kFloatMax};
        } else {
            return std::nullopt;
        }
    }
    if (!term) return std::nullopt;
    if (negative) return negate(*term);
    return term;
}

std::optional<std::vector<CalcValue>> parse_calc_arguments(CalcCursor& c) {
    std::vector<CalcValue> args;
    for (;;) {
        auto v = parse_calc_expression(c);
        if (!v) return std::nullopt;
        args.push_back(*v);
        skip_ws(c);
        if (at_end(c)) return std::nullopt;
        char ch = c.text[c.pos++];
        if (ch == ')') return args;
        if (ch != ',') return std::nullopt;
    }
}

std::optional<CalcValue> eval_calc_expression(CalcCursor& c, std::string_view name) {
    if (name == "calc") {
        auto v = parse_calc_expression(c);
        if (!v) return std::nullopt;
        skip_ws(c);
        if (peek(c) != ')') return std::nullopt;
        ++c.pos;
        return v;
    }
    if (!c.math_functions) return std::nullopt;
    if (name == "round") return eval_round_call(c);

    static constexpr std::string_view kKnown[] = {"min",  "max",  "clamp", "mod",  "rem", "abs",
                                                  "sign", "sin",  "cos",   "tan",  "asin", "acos",
                                                  "atan", "sqrt", "exp",   "pow",  "log", "hypot"};
    if (std::find(std::begin(kKnown), std::end(kKnown), name) == std::end(kKnown)) return std::nullopt;
    auto args = parse_calc_arguments(c);
    if (!args) return std::nullopt;
    const auto& a = *args;
    auto count_is = [&](std::size_t n) { return a.size() == n; };

    if (name == "min" || name == "max") return min_max(a, name == "min");
    if (name == "clamp") return count_is(3) ? eval_clamp(a[0], a[1], a[2]) : std::nullopt;
    if (name == "mod" || name == "rem")
        return count_is(2) ? eval_mod_rem(a[0], a[1], name == "mod") : std::nullopt;
    if (name == "abs") return count_is(1) ? eval_abs(a[0]) : std::nullopt;
    if (name == "sign") {
        if (!count_is(1)) return std::nullopt;
        auto t = to_single_dimension(a[0]);
        if (!t) return std::nullopt;
        return CalcNumber{t->value > 0 ? 1.0f : (t->value < 0 ? -1.0f : 0.0f)};
    }
    if (name == "sin" || name == "cos" || name == "tan" || name == "asin" || name == "acos" || name == "atan")
        return count_is(1) ? eval_trig(name, a[0]) : std::nullopt;
    if (name == "sqrt") {
        if (!count_is(1)) return std::nullopt;
        auto x = calc_number(a[0]);
        if (!x || *x < 0) return std::nullopt;
        return finite_number(std::sqrt(*x));
    }
    if (name == "exp") {
        if (!count_is(1)) return std::nullopt;
        auto x = calc_number(a[0]);
        if (!x) return std::nullopt;
        return finite_number(std::exp(*x));
    }
    if (name == "pow") {
        if (!count_is(2)) return std::nullopt;
        auto x = calc_number(a[0]);
        auto y = calc_number(a[1]);
        if (!x || !y) return std::nullopt;
        return finite_number(std::pow(*x, *y));
    }
    if (name == "log") {
        if (!count_is(2)) return std::nullopt;
        auto x = calc_number(a[0]);
        auto b = calc_number(a[1]);
        if (!x || !b || !(*x > 0) || !(*b > 0) || !(std::fabs(*b - 1.0f) > kZeroDivisor)) return std::nullopt;
        return finite_number(std::log(*x) / std::log(*b));
    }
    // hypot
    auto first = to_single_dimension(a[0]);
    if (!first) return std::nullopt;
    float sum = 0;
    for (const auto& v : a) {
        auto t = to_single_dimension(v);
        if (!t || t->exponents != first->exponents) return std::nullopt;
        sum += t->value * t->value;
    }
    CalcTyped out{std::sqrt(sum), first->exponents};
    if (!is_finite(out.value)) return std::nullopt;
    return make_css_dimension(out);
}

std::optional<float> calc_number(const CalcValue& value) {
    CalcValue v = normalize_calc_value(value);
    if (const auto* n = std::get_if<CalcNumber>(&v); n && is_finite(n->value)) return n->value;
    return std::nullopt;
}

std::optional<CalcTyped> to_single_dimension(const CalcValue& value) {
    CalcValue v = normalize_calc_value(value);
    if (const auto* n = std::get_if<CalcNumber>(&v)) return CalcTyped{n->value, {}};
    if (const auto* t = std::get_if<CalcTyped>(&v)) return *t;
    if (const auto* s = std::get_if<LengthSum>(&v)) {
        int found = -1;
        for (int i = 0; i < LengthSum::kCoefficients; ++i) {
            if (!is_zero(s->at(i))) {
                if (found >= 0) return std::nullopt;
                found = i;
            }
        }
        CalcTyped out;
        if (found >= 0) {
            out.value = s->at(found);
            out.exponents[static_cast<int>(kSumUnits[found])] = 1;
            return out;
        }
        CalcUnit unit = CalcUnit::Absolute;
        if (s->kind == LengthKind::Percent) unit = CalcUnit::Percent;
        if (s->kind == LengthKind::Em) unit = CalcUnit::Em;
        if (s->kind == LengthKind::Rem) unit = CalcUnit::Rem;
        if (s->kind == LengthKind::Viewport) unit = CalcUnit::Vw;
        if (s->kind == LengthKind::FontRelative) unit = CalcUnit::Ex;
        out.value = 0;
        out.exponents[static_cast<int>(unit)] = 1;
        return out;
    }
    return std::nullopt;
}

std::optional<CalcValue> eval_abs(const CalcValue& value) {
    CalcValue v = normalize_calc_value(value);
    if (const auto* n = std::get_if<CalcNumber>(&v)) return CalcNumber{std::fabs(n->value)};
    if (const auto* t = std::get_if<CalcTyped>(&v))
        return make_css_dimension(CalcTyped{std::fabs(t->value), t->exponents});
    if (const auto* s = std::get_if<LengthSum>(&v)) {
        if (!no_extended_terms(*s)) return std::nullopt;
        int found = -1;
        for (int i = 0; i < 4; ++i) {
            if (!is_zero(s->at(i))) {
                if (found >= 0) return std::nullopt;
                found = i;
            }
        }
        if (found < 0) return std::nullopt;
        LengthSum out;
        float m = std::fabs(s->at(found));
        if (found == 0) m = canvas::pt_to_f32(canvas::pt_from_f32(m));
        out.at(found) = m;
        return out;
    }
    return std::nullopt;
}

std::optional<CalcValue> eval_trig(std::string_view name, const CalcValue& value) {
    if (name == "asin" || name == "acos" || name == "atan") {
        auto x = calc_number(value);
        if (!x) return std::nullopt;
        float r = name == "asin" ? std::asin(*x) : name == "acos" ? std::acos(*x) : std::atan(*x);
        if (!is_finite(r)) return std::nullopt;
        CalcTyped t;
        t.value = r;
        t.exponents[static_cast<int>(CalcUnit::Angle)] = 1;
        return t;
    }
    auto t = to_single_dimension(value);
    if (!t) return std::nullopt;
    for (int i = 0; i < kCalcUnitCount; ++i) {
        std::int8_t want = i == static_cast<int>(CalcUnit::Angle) ? t->exponents[i] : 0;
        if (t->exponents[i] != want) return std::nullopt;
    }
    std::int8_t angle = t->exponents[static_cast<int>(CalcUnit::Angle)];
    if (angle != 0 && angle != 1) return std::nullopt;
    float x = t->value;
    float r = name == "sin" ? std::sin(x) : name == "cos" ? std::cos(x) : std::tan(x);
    if (name != "sin" && name != "cos" && name != "tan") return std::nullopt;
    return finite_number(r);
}

std::optional<CalcValue> eval_clamp(const CalcValue& minimum_in, const CalcValue& value_in,
                                    const CalcValue& maximum_in) {
    CalcValue lo = normalize_calc_value(minimum_in);
    CalcValue val = normalize_calc_value(value_in);
    CalcValue hi = normalize_calc_value(maximum_in);
    const auto* nl = std::get_if<CalcNumber>(&lo);
    const auto* nv = std::get_if<CalcNumber>(&val);
    const auto* nh = std::get_if<CalcNumber>(&hi);
    if (nl && nv && nh) return CalcNumber{std::min(std::max(nv->value, nl->value), std::max(nl->value, nh->value))};

    auto absolute_bound = [](const CalcValue& v) -> std::optional<float> {
        if (const auto* s = std::get_if<LengthSum>(&v); s && only_abs(*s)) return s->abs;
        if (const auto* n = std::get_if<CalcNumber>(&v); n && is_zero(n->value)) return 0.0f;
        return std::nullopt;
    };
    auto bl = absolute_bound(lo);
    auto bh = absolute_bound(hi);
    if (bl && bh) {
        // Absolute bounds around a plain number are a unit mismatch, even when the number is 0.
        if (std::holds_alternative<CalcNumber>(val)) return std::nullopt;
        if (const auto* s = std::get_if<LengthSum>(&val)) return CalcClamped{bl, bh, *s};
        if (const auto* c = std::get_if<CalcClamped>(&val)) {
            CalcClamped out = *c;
            out.min = out.min ? std::max(*out.min, *bl) : *bl;
            out.max = out.max ? std::min(*out.max, *bh) : *bh;
            return out;
        }
    }
    // clamp(lo, val, hi) is max(lo, min(val, hi)).
    const auto deferred = [&]() -> std::optional<CalcValue> {
        if (std::holds_alternative<CalcNumber>(val)) return std::nullopt;
        auto upper = deferred_comparison({val, hi}, false);
        if (!upper) return std::nullopt;
        return deferred_comparison({lo, *upper}, true);
    };
    auto records = to_linear_lengths({lo, val, hi});
    if (!records) return deferred();
    const CalcLength &rl = (*records)[0], &rv = (*records)[1], &rh = (*records)[2];
    if (same_relative_factors(rl, rv) && same_relative_factors(rl, rh)) {
        Pt clamped = canvas::pt_min(canvas::pt_max(rv.abs, rl.abs), canvas::pt_max(rl.abs, rh.abs));
        return sum_with_abs(clamped, rv);
    }
    int cls = single_component(rl);
    if (cls < 0 || single_component(rv) != cls || single_component(rh) != cls) return deferred();
    auto part = [cls](const CalcLength& r) { return linear_parts(r)[cls]; };
    float m = std::min(std::max(part(rv), part(rl)), std::max(part(rl), part(rh)));
    if (cls == 0) m = canvas::pt_to_f32(canvas::pt_from_f32(m));
    LengthSum out;
    out.at(cls) = m;
    return out;
}

std::optional<CalcValue> eval_round(std::string_view strategy, const CalcValue& a_in, const CalcValue& b_in) {
    auto a = to_single_dimension(a_in);
    auto b = to_single_dimension(b_in);
    if (!a || !b || a->exponents != b->exponents) return std::nullopt;
    if (!(std::fabs(b->value) > kZeroDivisor)) return std::nullopt;
    float q = a->value / b->value;
    if (strategy == "nearest") {
        q = std::round(q);
    } else if (strategy == "up") {
        q = std::ceil(q);
    } else if (strategy == "down") {
        q = std::floor(q);
    } else if (strategy == "to-zero") {
        q = std::trunc(q);
    } else {
        return std::nullopt;
    }
    float r = b->value * q;
    if (!is_finite(r)) return std::nullopt;
    return make_css_dimension(CalcTyped{r, a->exponents});
}

std::optional<CalcValue> eval_mod_rem(const CalcValue& a_in, const CalcValue& b_in, bool is_mod) {
    auto a = to_single_dimension(a_in);
    auto b = to_single_dimension(b_in);
    if (!a || !b || a->exponents != b->exponents) return std::nullopt;
    if (!(std::fabs(b->value) > kZeroDivisor)) return std::nullopt;
    float r = std::fmod(a->value, b->value);
    if (is_mod && r != 0 && std::signbit(r) != std::signbit(b->value)) r += b->value;
    return make_css_dimension(CalcTyped{r, a->exponents});
}

std::optional<std::vector<CalcLength>> to_linear_lengths(const std::vector<CalcValue>& args) {
    bool any_sum = std::any_of(args.begin(), args.end(), [](const CalcValue& v) {
        return std::holds_alternative<LengthSum>(normalize_calc_value(v));
    });
    if (!any_sum) return std::nullopt;
    std::vector<CalcLength> out;
    out.reserve(args.size());
    for (const auto& raw : args) {
        CalcValue v = normalize_calc_value(raw);
        if (const auto* n = std::get_if<CalcNumber>(&v); n && is_zero(n->value)) {
            out.push_back(CalcLength{});
        } else if (const auto* s = std::get_if<LengthSum>(&v); s && no_extended_terms(*s)) {
            out.push_back(linear_of(*s));
        } else {
            return std::nullopt;
        }
    }
    return out;
}

std::optional<CalcValue> parse_whole_calc_value(std::string_view text, bool math_functions) {
    CalcCursor c{text, 0, math_functions, 0};
    auto v = parse_calc_expression(c);
    if (!v) return std::nullopt;
    skip_ws(c);
    if (!at_end(c)) return std::nullopt;
    return normalize_calc_value(*v);
}

std::optional<float> parse_plain_f32(std::string_view text) {
    if (text.empty()) return std::nullopt;
    bool negative = false;
    std::string_view t = text;
    if (t[0] == '+' || t[0] == '-') {
        negative = t[0] == '-';
        t.remove_prefix(1);
    }
    const std::string lowered = ascii_lowercase(t);
    float value = 0;
    if (lowered == "inf" || lowered == "infinity") {
        value = std::numeric_limits<float>::infinity();
    } else if (lowered == "nan") {
        value = std::numeric_limits<float>::quiet_NaN();
    } else {
        std::size_t len = scan_decimal(t, 0);
        if (len == 0 || len != t.size()) return std::nullopt;
        value = convert_decimal(t);
    }
    return negative ? -value : value;
}

std::string format_f32_plain(float value) {
    char buf[64];
    auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed);
    if (res.ec != std::errc()) return "0";
    return std::string(buf, res.ptr);
}

}  // namespace qm::css
