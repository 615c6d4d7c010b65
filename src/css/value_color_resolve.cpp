// Colour declarations resolved at cascade time: currentcolor, var() references inside and
// around colour functions, and color-mix() over such operands.

#include <algorithm>
#include <cmath>

#include "base/keyword_text.h"
#include "base/numeric.h"
#include "css/value_angle.h"
#include "css/value_calc.h"
#include "css/value_helpers.h"
#include "css/value_split.h"
#include "css/value_var.h"

namespace qm::css {
namespace {

constexpr unsigned kColorDepthLimit = 12;

bool starts_ci(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && ascii_lowercase(text.substr(0, prefix.size())) == prefix;
}

// currentColor is the color property's value, its alpha included (CSS Color 4 §4.4).
CssColor current_color(const CustomPropertyView& style) {
    return CssColor{style.current_color.r, style.current_color.g, style.current_color.b, style.current_alpha};
}

// Red, green or blue on the 0..255 scale.
std::optional<float> resolve_rgb_channel_with_vars(const CustomPropertyView& style, std::string_view text,
                                                   unsigned depth) {
    if (depth >= kColorDepthLimit + 1) return std::nullopt;
    std::string_view t = trim_white_space(text);
    if (!t.empty() && t.back() == '%') {
        std::string_view number = t;
        while (!number.empty() && number.back() == '%') number.remove_suffix(1);
        auto p = parse_plain_f32(trim_white_space(number));
        if (!p) return std::nullopt;
        return std::min(std::max(*p, 0.0f), 100.0f) / 100.0f * 255.0f;
    }
    if (auto n = parse_plain_f32(t)) return std::min(std::max(*n, 0.0f), 255.0f);
    auto v = resolve_number_var(style, t, depth + 1);
    if (!v) return std::nullopt;
    if (*v <= 1.0f) return 255.0f * *v;
    return v;
}

std::optional<float> resolve_alpha_with_vars(const CustomPropertyView& style, std::string_view text, unsigned depth) {
    if (depth >= kColorDepthLimit + 1) return std::nullopt;
    if (auto a = parse_alpha_component(text)) return clamp_unit(*a);
    auto n = resolve_number_var(style, text, depth + 1);
    if (!n) return std::nullopt;
    return clamp_unit(*n);
}

std::optional<float> resolve_hue_with_vars(const CustomPropertyView& style, std::string_view text, unsigned depth) {
    if (depth > kColorDepthLimit) return std::nullopt;
    if (auto h = parse_hue_component(text)) return h;
    return resolve_number_var(style, text, depth + 1);
}

std::optional<float> resolve_percentage_with_vars(const CustomPropertyView& style, std::string_view text,
                                                  unsigned depth) {
    if (depth > kColorDepthLimit) return std::nullopt;
    if (auto p = parse_percentage_component(text)) return p;
    auto x = resolve_number_var(style, text, depth + 1);
    if (!x) return std::nullopt;
    if (*x <= 1.0f) return *x < 0 ? 0.0f : *x;
    return std::min(*x / 100.0f, 1.0f);
}

std::optional<CssColor> resolve_mix_color_argument(const CustomPropertyView& style, std::string_view text,
                                                   unsigned depth, VarResolution& state) {
    std::string_view t = trim_white_space(text);
    if (ascii_lowercase(t) == "currentcolor") return current_color(style);
    return resolve_color_value(style, t, depth + 1, state);
}

// The arguments between the first "(" and the final ")".
std::optional<std::string_view> call_arguments(std::string_view t) {
    std::size_t open = t.find('(');
    if (open == std::string_view::npos || t.back() != ')' || t.size() < open + 2) return std::nullopt;
    return trim_white_space(t.substr(open + 1, t.size() - open - 2));
}

std::optional<CssColor> resolve_rgb_form(const CustomPropertyView& style, std::string_view args, unsigned depth,
                                         VarResolution& state) {
    auto parts = split_top_level_commas(args);
    if (parts.empty()) return std::nullopt;
    if (parts.size() == 1) {
        if (parse_var_reference(parts[0])) return resolve_color_value(style, parts[0], depth + 2, state);
        std::string_view channel_text = parts[0];
        std::optional<std::string_view> alpha_text;
        if (auto pair = split_top_level_slash_pair(parts[0])) {
            channel_text = pair->first;
            alpha_text = pair->second;
        }
        auto words = split_top_level_ascii_whitespace(channel_text);
        if (words.size() == 3) {
            std::array<float, 3> ch{};
            for (int i = 0; i < 3; ++i) {
                auto v = resolve_rgb_channel_with_vars(style, words[i], depth + 2);
                if (!v) return std::nullopt;
                ch[i] = *v;
            }
            float alpha = 1.0f;
            if (alpha_text) {
                auto a = resolve_color_arg(style, *alpha_text, depth + 1);
                if (!a) return std::nullopt;
                alpha = *a;
            }
            return CssColor{clamp_unit(ch[0] / 255.0f), clamp_unit(ch[1] / 255.0f), clamp_unit(ch[2] / 255.0f), clamp_unit(alpha)};
        }
        if (words.size() == 1 && starts_ci(words[0], "var(")) {
            auto c = resolve_color_value(style, words[0], depth + 2, state);
            if (!c) return std::nullopt;
            if (alpha_text) {
                auto a = resolve_color_arg(style, *alpha_text, depth + 1);
                if (!a) return std::nullopt;
                c->a = clamp_unit(c->a * *a);
            }
            return c;
        }
        return std::nullopt;
    }
    if (parts.size() == 2) {
        if (!starts_ci(parts[0], "var(")) return std::nullopt;
        auto c = resolve_color_value(style, parts[0], depth + 2, state);
        if (!c) return std::nullopt;
        if (auto n = resolve_number_var(style, parts[1], depth + 2)) c->a *= *n;
        c->a = clamp_unit(c->a);
        return c;
    }
    std::array<float, 3> ch{};
    for (int i = 0; i < 3; ++i) {
        auto v = resolve_rgb_channel_with_vars(style, parts[i], depth + 2);
        if (!v) return std::nullopt;
        ch[i] = *v;
    }
    float alpha = 1.0f;
    if (parts.size() >= 4) alpha = resolve_alpha_with_vars(style, parts[3], depth + 2).value_or(1.0f);
    return CssColor{clamp_unit(ch[0] / 255.0f), clamp_unit(ch[1] / 255.0f), clamp_unit(ch[2] / 255.0f), clamp_unit(alpha)};
}

// hsl() and hwb() with var() arguments: three words and an optional alpha.
std::optional<CssColor> resolve_cylindrical_form(const CustomPropertyView& style, std::string_view args,
                                                 unsigned depth, bool hwb) {
    auto parts = split_top_level_commas(args);
    std::vector<std::string> words;
    std::optional<std::string> alpha_text;
    bool comma_alpha = false;
    if (parts.size() == 1) {
        std::string_view channel_text = parts[0];
        if (auto pair = split_top_level_slash_pair(parts[0])) {
            channel_text = pair->first;
            alpha_text = std::string(pair->second);
        }
        words = split_top_level_ascii_whitespace(channel_text);
        if (words.size() == 1) {
            if (auto ref = parse_var_reference(words[0])) {
                const std::string* raw = style.declared_text(ref->name);
                std::optional<std::string> source;
                if (raw) source = *raw;
                else if (ref->fallback) source = ref->fallback;
                if (!source) return std::nullopt;
                words = split_top_level_ascii_whitespace(*source);
            }
        }
    } else if (!hwb && (parts.size() == 3 || parts.size() == 4)) {
        words.assign(parts.begin(), parts.begin() + 3);
        if (parts.size() == 4) {
            alpha_text = parts[3];
            comma_alpha = true;
        }
    } else {
        return std::nullopt;
    }
    if (words.size() != 3) return std::nullopt;
    auto h = resolve_hue_with_vars(style, words[0], depth + 2);
    auto x = resolve_percentage_with_vars(style, words[1], depth + 2);
    auto y = resolve_percentage_with_vars(style, words[2], depth + 2);
    if (!h || !x || !y) return std::nullopt;
    float alpha = 1.0f;
    if (alpha_text) {
        auto a = resolve_alpha_with_vars(style, *alpha_text, depth + 2);
        if (!a && !comma_alpha) return std::nullopt;
        alpha = a.value_or(1.0f);
    }
    Rgb3 rgb = hwb ? hwb_to_rgb(*h, *x, *y) : hsl_to_rgb(*h, *x, *y);
    return CssColor{rgb.r, rgb.g, rgb.b, alpha};
}

std::optional<CssColor> resolve_mix_form(const CustomPropertyView& style, std::string_view text, unsigned depth,
                                         VarResolution& state) {
    return read_color_mix(
        text, [&](std::string_view color) { return resolve_mix_color_argument(style, color, depth + 2, state); });
}

}  // namespace

std::optional<CssColor> resolve_color_value(const CustomPropertyView& style, std::string_view text, unsigned depth) {
    VarResolution state;
    return resolve_color_value(style, text, depth, state);
}

std::optional<CssColor> resolve_color_value(const CustomPropertyView& style, std::string_view text, unsigned depth,
                                            VarResolution& state) {
    if (depth > kColorDepthLimit) return std::nullopt;
    std::string_view t = trim_white_space(text);
    if (t.empty()) return std::nullopt;
    std::string lower = ascii_lowercase(t);
    if (lower == "currentcolor") return current_color(style);
    if (t.starts_with("--")) return lookup_custom_color_at(style, t, depth, state);
    if (auto ref = parse_var_reference(t)) {
        if (auto c = lookup_custom_color_at(style, ref->name, depth, state)) return c;
        if (ref->fallback) return resolve_color_value(style, *ref->fallback, depth + 1, state);
        return std::nullopt;
    }
    if (depth != kColorDepthLimit) {
        if ((lower.starts_with("rgb(") || lower.starts_with("rgba(")) && t.back() == ')') {
            if (auto args = call_arguments(t)) {
                if (auto c = resolve_rgb_form(style, *args, depth, state)) return c;
            }
        }
        if ((lower.starts_with("hsl(") || lower.starts_with("hsla(")) && t.back() == ')') {
            auto args = call_arguments(t);
            if (args && !starts_ci(*args, "from ")) {
                if (auto c = resolve_cylindrical_form(style, *args, depth, false)) return c;
            }
        }
        if (lower.starts_with("hwb(") && t.back() == ')') {
            auto args = call_arguments(t);
            if (args && !starts_ci(*args, "from ")) {
                if (auto c = resolve_cylindrical_form(style, *args, depth, true)) return c;
            }
        }
        if (lower.starts_with("color-mix(") && t.back() == ')') {
            if (auto c = resolve_mix_form(style, t, depth, state)) return c;
        }
    }
    if (auto c = parse_css_color(t)) return c;
    if (lower.find("var(") != std::string::npos) {
        auto expanded = substitute_var_text(style, t, depth + 1);
        if (expanded && *expanded != t) return resolve_color_value(style, *expanded, depth + 1, state);
    }
    if (auto rgb = parse_rgb_triplet(t)) return CssColor{rgb->r, rgb->g, rgb->b, 1.0f};
    return std::nullopt;
}

}  // namespace qm::css
