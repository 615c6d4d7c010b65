#include "css/value_transform.h"

#include <array>
#include <cmath>
#include <string>

#include "base/keyword_text.h"
#include "css/scanner.h"
#include "css/value_angle.h"
#include "css/value_calc.h"
#include "css/value_helpers.h"
#include "css/value_length.h"
#include "css/value_split.h"

namespace qm::css {
namespace {

using TF = TransformFunction;

// Entries of matrix3d() this close to 0 or 1 describe a 2D matrix.
constexpr float kMatrix2dTolerance = 1e-6f;

constexpr bool is_name_char(char c) {
    return c == '-' || (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

CssLength zero_length() { return CssLength::absolute(Pt{}); }

std::optional<float> finite_number(std::string_view text) {
    auto n = parse_plain_f32(trim_white_space(text));
    if (!n || !std::isfinite(*n)) return std::nullopt;
    return n;
}

// An angle in radians that stays finite once converted from its unit.
std::optional<float> finite_angle(std::string_view text) {
    auto a = parse_angle(text);
    if (!a || !std::isfinite(*a)) return std::nullopt;
    return a;
}

std::optional<CssLength> strict_length(std::string_view text) { return parse_css_length_strict(trim_white_space(text)); }

// A length that never depends on a percentage base: translateZ, the z of translate3d, and
// perspective.
std::optional<CssLength> depth_length(std::string_view text) {
    auto l = strict_length(text);
    if (!l || length_has_percentage(*l)) return std::nullopt;
    return l;
}

// Comma parts when there is more than one, else the ASCII-white-space parts.
std::vector<std::string> argument_parts(std::string_view text) {
    std::vector<std::string> parts = split_top_level_on(text, ',');
    if (parts.size() > 1) return parts;
    return split_top_level_ascii_whitespace(text);
}

// Exactly `count` parts: the comma parts when they number `count`, else the white-space parts.
std::optional<std::vector<std::string>> exact_parts(std::string_view text, std::size_t count) {
    std::vector<std::string> parts = split_top_level_on(text, ',');
    if (parts.size() == count) return parts;
    parts = split_top_level_ascii_whitespace(text);
    if (parts.size() == count) return parts;
    return std::nullopt;
}

// One or two parts: exactly two comma parts, or (with fewer) one or two white-space parts.
std::optional<std::vector<std::string>> one_or_two_parts(std::string_view text) {
    std::vector<std::string> parts = split_top_level_on(text, ',');
    if (parts.size() == 2) return parts;
    if (parts.size() > 2) return std::nullopt;
    parts = split_top_level_ascii_whitespace(text);
    if (parts.empty() || parts.size() > 2) return std::nullopt;
    return parts;
}

std::optional<TF> translate_fn(std::string_view a) {
    auto p = parse_translate_pair(a);
    if (!p) return std::nullopt;
    return TF{TF::Translate{p->first, p->second}};
}
std::optional<TF> translate_x_fn(std::string_view a) {
    auto l = strict_length(a);
    if (!l) return std::nullopt;
    return TF{TF::Translate{*l, zero_length()}};
}
std::optional<TF> translate_y_fn(std::string_view a) {
    auto l = strict_length(a);
    if (!l) return std::nullopt;
    return TF{TF::Translate{zero_length(), *l}};
}
std::optional<TF> translate_z_fn(std::string_view a) {
    auto l = depth_length(a);
    if (!l) return std::nullopt;
    return TF{TF::Translate3d{zero_length(), zero_length(), *l}};
}
std::optional<TF> translate_3d_fn(std::string_view a) {
    const std::vector<std::string> parts = argument_parts(a);
    if (parts.size() != 3) return std::nullopt;
    auto x = strict_length(parts[0]);
    auto y = strict_length(parts[1]);
    auto z = depth_length(parts[2]);
    if (!x || !y || !z) return std::nullopt;
    return TF{TF::Translate3d{*x, *y, *z}};
}

std::optional<TF> scale_fn(std::string_view a) {
    auto p = parse_scale_pair(a);
    if (!p) return std::nullopt;
    return TF{TF::Scale{p->first, p->second}};
}
std::optional<TF> scale_x_fn(std::string_view a) {
    auto v = parse_number_or_percentage(a);
    if (!v) return std::nullopt;
    return TF{TF::Scale{*v, 1.0f}};
}
std::optional<TF> scale_y_fn(std::string_view a) {
    auto v = parse_number_or_percentage(a);
    if (!v) return std::nullopt;
    return TF{TF::Scale{1.0f, *v}};
}
std::optional<TF> scale_z_fn(std::string_view a) {
    auto v = parse_number_or_percentage(a);
    if (!v) return std::nullopt;
    return TF{TF::Scale3d{1.0f, 1.0f, *v}};
}
// The first three parts as numbers-or-percentages.
std::optional<std::array<float, 3>> three_factors(const std::vector<std::string>& parts) {
    std::array<float, 3> out{};
    for (std::size_t i = 0; i < 3; ++i) {
        auto v = parse_number_or_percentage(parts[i]);
        if (!v) return std::nullopt;
        out[i] = *v;
    }
    return out;
}

std::optional<TF> scale_3d_of(const std::vector<std::string>& parts) {
    auto s = three_factors(parts);
    if (!s) return std::nullopt;
    return TF{TF::Scale3d{(*s)[0], (*s)[1], (*s)[2]}};
}

std::optional<TF> scale_3d_fn(std::string_view a) {
    auto parts = exact_parts(a, 3);
    if (!parts) return std::nullopt;
    return scale_3d_of(*parts);
}

std::optional<TF> rotate_fn(std::string_view a) {
    auto angle = finite_angle(a);
    if (!angle) return std::nullopt;
    return TF{TF::Rotate{*angle}};
}
std::optional<TF> rotate_x_fn(std::string_view a) {
    auto angle = finite_angle(a);
    if (!angle) return std::nullopt;
    return TF{TF::Rotate3d{1.0f, 0.0f, 0.0f, *angle}};
}
std::optional<TF> rotate_y_fn(std::string_view a) {
    auto angle = finite_angle(a);
    if (!angle) return std::nullopt;
    return TF{TF::Rotate3d{0.0f, 1.0f, 0.0f, *angle}};
}
std::optional<TF> rotate_3d_fn(std::string_view a) {
    auto parts = exact_parts(a, 4);
    if (!parts) return std::nullopt;
    auto axis = three_factors(*parts);
    auto angle = finite_angle((*parts)[3]);
    if (!axis || !angle) return std::nullopt;
    return TF{TF::Rotate3d{(*axis)[0], (*axis)[1], (*axis)[2], *angle}};
}

std::optional<TF> skew_fn(std::string_view a) {
    auto parts = one_or_two_parts(a);
    if (!parts) return std::nullopt;
    auto ax = finite_angle((*parts)[0]);
    if (!ax) return std::nullopt;
    float ay = 0.0f;
    if (parts->size() == 2) {
        auto y = finite_angle((*parts)[1]);
        if (!y) return std::nullopt;
        ay = *y;
    }
    return TF{TF::Skew{*ax, ay}};
}
std::optional<TF> skew_x_fn(std::string_view a) {
    auto angle = finite_angle(a);
    if (!angle) return std::nullopt;
    return TF{TF::Skew{*angle, 0.0f}};
}
std::optional<TF> skew_y_fn(std::string_view a) {
    auto angle = finite_angle(a);
    if (!angle) return std::nullopt;
    return TF{TF::Skew{0.0f, *angle}};
}

std::optional<TF> matrix_fn(std::string_view a) {
    auto n = parse_transform_numbers(a, 6);
    if (!n) return std::nullopt;
    const std::vector<float>& m = *n;
    return matrix_from_numbers(m[0], m[1], m[2], m[3], m[4], m[5]);
}

std::optional<TF> matrix_3d_fn(std::string_view a) {
    auto n = parse_transform_numbers(a, 16);
    if (!n) return std::nullopt;
    const std::vector<float>& m = *n;
    auto near = [](float v, float target) { return std::fabs(v - target) <= kMatrix2dTolerance; };
    const bool flat = near(m[2], 0) && near(m[3], 0) && near(m[6], 0) && near(m[7], 0) && near(m[8], 0) &&
                      near(m[9], 0) && near(m[11], 0) && near(m[14], 0) && near(m[10], 1) && near(m[15], 1);
    if (flat) return matrix_from_numbers(m[0], m[1], m[4], m[5], m[12], m[13]);
    TF::Matrix3d out;
    std::copy(m.begin(), m.end(), out.m.begin());
    return TF{out};
}

std::optional<TF> perspective_fn(std::string_view a) {
    auto l = depth_length(a);
    if (!l) return std::nullopt;
    return TF{TF::Perspective{*l}};
}

struct FunctionParser {
    std::string_view name;
    std::optional<TF> (*parse)(std::string_view arguments);
};

constexpr FunctionParser kTransformFunctions[] = {
    {"translate", translate_fn},   {"translatex", translate_x_fn}, {"translatey", translate_y_fn},
    {"translatez", translate_z_fn}, {"translate3d", translate_3d_fn}, {"scale", scale_fn},
    {"scalex", scale_x_fn},         {"scaley", scale_y_fn},           {"scalez", scale_z_fn},
    {"scale3d", scale_3d_fn},       {"rotate", rotate_fn},            {"rotatez", rotate_fn},
    {"rotatex", rotate_x_fn},       {"rotatey", rotate_y_fn},         {"rotate3d", rotate_3d_fn},
    {"skew", skew_fn},              {"skewx", skew_x_fn},             {"skewy", skew_y_fn},
    {"matrix", matrix_fn},          {"matrix3d", matrix_3d_fn},       {"perspective", perspective_fn},
};

std::optional<TF> parse_function(std::string_view lowered_name, std::string_view arguments) {
    for (const FunctionParser& f : kTransformFunctions)
        if (f.name == lowered_name) return f.parse(trim_white_space(arguments));
    return std::nullopt;
}

}  // namespace

std::optional<TransformList> parse_transform_list(std::string_view text) {
    const std::string_view t = trim_white_space(text);
    if (is_none(t)) return TransformList{};
    if (t.empty()) return std::nullopt;
    TransformList out;
    std::size_t pos = 0;
    while (true) {
        while (pos < t.size() && is_ascii_ws(t[pos])) ++pos;
        if (pos == t.size()) break;
        const std::size_t name_start = pos;
        while (pos < t.size() && is_name_char(t[pos])) ++pos;
        if (pos == name_start || pos == t.size() || t[pos] != '(') return std::nullopt;
        const std::string name = ascii_lowercase(t.substr(name_start, pos - name_start));
        const std::size_t open = pos;
        const auto close = find_paren_close(t, open);
        if (!close) return std::nullopt;
        pos = *close + 1;
        auto f = parse_function(name, t.substr(open + 1, *close - open - 1));
        if (!f) return std::nullopt;
        out.push_back(std::move(*f));
    }
    return out;
}

std::optional<TransformList> parse_translate_property(std::string_view text) {
    const std::string_view t = trim_white_space(text);
    if (is_none(t)) return TransformList{};
    if (t.empty()) return std::nullopt;
    const std::vector<std::string> parts = split_top_level_ascii_whitespace(t);
    if (parts.size() == 3) {
        auto x = strict_length(parts[0]);
        auto y = strict_length(parts[1]);
        auto z = depth_length(parts[2]);
        if (!x || !y || !z) return std::nullopt;
        return TransformList{TF{TF::Translate3d{*x, *y, *z}}};
    }
    auto f = translate_fn(t);
    if (!f) return std::nullopt;
    return TransformList{std::move(*f)};
}

std::optional<TransformList> parse_rotate_property(std::string_view text) {
    const std::string_view t = trim_white_space(text);
    if (is_none(t)) return TransformList{};
    if (t.empty()) return std::nullopt;
    auto f = rotate_fn(t);
    if (!f) return std::nullopt;
    return TransformList{*f};
}

std::optional<TransformList> parse_scale_property(std::string_view text) {
    const std::string_view t = trim_white_space(text);
    if (is_none(t)) return TransformList{};
    if (t.empty()) return std::nullopt;
    const std::vector<std::string> parts = split_top_level_ascii_whitespace(t);
    auto f = parts.size() == 3 ? scale_3d_of(parts) : scale_fn(t);
    if (!f) return std::nullopt;
    return TransformList{*f};
}

std::optional<float> parse_number_or_percentage(std::string_view text) {
    const std::string_view t = trim_white_space(text);
    if (t.empty()) return std::nullopt;
    if (t.back() != '%') return finite_number(t);
    auto n = finite_number(t.substr(0, t.size() - 1));
    if (!n) return std::nullopt;
    return *n / 100.0f;
}

std::optional<std::pair<float, float>> parse_scale_pair(std::string_view text) {
    auto parts = one_or_two_parts(trim_white_space(text));
    if (!parts) return std::nullopt;
    auto sx = parse_number_or_percentage((*parts)[0]);
    auto sy = parse_number_or_percentage(parts->back());
    if (!sx || !sy) return std::nullopt;
    return std::pair{*sx, *sy};
}

std::optional<std::pair<CssLength, CssLength>> parse_translate_pair(std::string_view text) {
    auto parts = one_or_two_parts(trim_white_space(text));
    if (!parts) return std::nullopt;
    auto x = strict_length((*parts)[0]);
    if (!x) return std::nullopt;
    if (parts->size() == 1) return std::pair{*x, zero_length()};
    auto y = strict_length((*parts)[1]);
    if (!y) return std::nullopt;
    return std::pair{*x, *y};
}

std::optional<std::vector<float>> parse_transform_numbers(std::string_view text, std::size_t count) {
    const std::vector<std::string> parts = argument_parts(trim_white_space(text));
    if (parts.size() != count) return std::nullopt;
    std::vector<float> out;
    out.reserve(count);
    for (const std::string& p : parts) {
        auto n = finite_number(p);
        if (!n) return std::nullopt;
        out.push_back(*n);
    }
    return out;
}

std::optional<TransformFunction> matrix_from_numbers(float a, float b, float c, float d, float e, float f) {
    for (float v : {a, b, c, d, e, f})
        if (!std::isfinite(v)) return std::nullopt;
    return TF{TF::Matrix{a, b, c, d, canvas::pt_from_f32(e * canvas::kPointsPerCssPixel),
                         canvas::pt_from_f32(f * canvas::kPointsPerCssPixel)}};
}

}  // namespace qm::css
