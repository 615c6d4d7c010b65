// Relative colours: rgb(from <origin> r g b), hsl(from ...), hwb(from ...) and the pieces that
// the relative forms of the other colour functions share (CSS Color Module Level 5).

#include <algorithm>
#include <cmath>

#include "base/keyword_text.h"
#include "base/numeric.h"
#include "base/utf8.h"
#include "css/scanner.h"
#include "css/value_calc.h"
#include "css/value_color.h"
#include "css/value_helpers.h"
#include "css/value_length.h"
#include "css/value_split.h"

namespace qm::css {
namespace {

constexpr bool is_origin_ident(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
           c == '\\';
}

// Length of the character at `pos` and whether it is Unicode white space.
std::pair<std::size_t, bool> char_info(std::string_view t, std::size_t pos) {
    const DecodedCodePoint d = decode_utf8_lossy_at(t, pos);
    return {d.length, is_unicode_white_space(d.code_point)};
}

// Byte index of the first Unicode white space character, or the size.
std::size_t first_unicode_space(std::string_view t) {
    std::size_t pos = 0;
    while (pos < t.size()) {
        auto [len, space] = char_info(t, pos);
        if (space) return pos;
        pos += len;
    }
    return t.size();
}

std::string_view trim_start(std::string_view t) {
    std::size_t pos = 0;
    while (pos < t.size()) {
        auto [len, space] = char_info(t, pos);
        if (!space) break;
        pos += len;
    }
    return t.substr(pos);
}

struct Origin {
    CssColor color;
    RelativeChannels channels;
};

std::optional<Origin> read_origin(std::string_view args, int depth) {
    auto split = split_relative_color_origin(args);
    if (!split) return std::nullopt;
    auto color = parse_css_color_nested(split->origin, depth);
    if (!color) return std::nullopt;
    auto channels = split_relative_channels(split->channels);
    if (!channels) return std::nullopt;
    return Origin{*color, std::move(*channels)};
}

HueTriple hue_of(const Rgb3& c, float& max_out, float& min_out) {
    float mx = std::fmax(std::fmax(c.r, c.g), c.b);
    float mn = std::fmin(std::fmin(c.r, c.g), c.b);
    max_out = mx;
    min_out = mn;
    float d = mx - mn;
    HueTriple out;
    if (!(d <= kZeroDivisor)) {
        float h;
        if (c.r == mx) {
            h = std::fmod((c.g - c.b) / d, 6.0f);
            if (h < 0) h += 6.0f;
        } else if (c.g == mx) {
            h = (c.b - c.r) / d + 2.0f;
        } else {
            h = (c.r - c.g) / d + 4.0f;
        }
        float deg = std::fmod(h * 60.0f, 360.0f);
        if (deg < 0) deg += 360.0f;
        out.hue = deg;
    }
    return out;
}

std::optional<float> eval_relative_rgb_channel(std::string_view text, float r, float g, float b, float alpha) {
    std::string t = ascii_lowercase(trim_white_space(text));
    if (t == "none") return 0.0f;
    if (t == "r") return r;
    if (t == "g") return g;
    if (t == "b") return b;
    if (t == "alpha") return alpha / 255.0f;
    if (auto p = parse_css_percentage(t)) return clamp_unit(*p);
    if (auto n = parse_plain_f32(t)) return clamp_unit(*n / 255.0f);
    ChannelTable table{{{"r", r * 255.0f}, {"g", g * 255.0f}, {"b", b * 255.0f}, {"alpha", alpha}}};
    if (auto e = eval_color_channel_expression(t, table)) return clamp_unit(*e / 255.0f);
    return std::nullopt;
}

// For hwb() the hue slot is read with whiteness and blackness under the names "w" and "b".
std::optional<float> eval_relative_hsl_channel(std::string_view text, float h, float s, float l, float alpha,
                                               bool hue_slot, std::string_view s_name = "s",
                                               std::string_view l_name = "l") {
    std::string t = ascii_lowercase(trim_white_space(text));
    if (t == "none") return 0.0f;
    if (t == "h") return h;
    if (t == s_name) return s;
    if (t == l_name) return l;
    if (hue_slot && t == "alpha") return alpha;
    auto direct = hue_slot ? parse_hue_component(t) : parse_percentage_component(t);
    if (direct) return direct;
    ChannelTable table{{{"h", h}, {s_name, s * 100.0f}, {l_name, l * 100.0f}, {"alpha", alpha}}};
    auto e = eval_color_channel_expression(t, table);
    if (!e) return std::nullopt;
    return hue_slot ? *e : clamp_unit(*e / 100.0f);
}

std::optional<float> eval_relative_hwb_channel(std::string_view text, float h, float w, float b, float alpha,
                                               char slot) {
    std::string t = ascii_lowercase(trim_white_space(text));
    if (t == "none") return 0.0f;
    if (slot == 'w' && t == "w") return w;
    if (slot == 'b' && t == "b") return b;
    if (auto p = parse_percentage_component(t)) return p;
    ChannelTable table{{{"h", h}, {"w", w * 100.0f}, {"b", b * 100.0f}, {"alpha", alpha}}};
    auto e = eval_color_channel_expression(t, table);
    if (!e) return std::nullopt;
    return clamp_unit(*e / 100.0f);
}

}  // namespace

std::optional<RelativeOrigin> split_relative_color_origin(std::string_view args) {
    std::string_view t = trim_white_space(args);
    if (t.size() < 4 || ascii_lowercase(t.substr(0, 4)) != "from") return std::nullopt;
    std::string_view after = trim_start(t.substr(4));
    if (after.empty()) return std::nullopt;
    std::size_t end = 0;
    if (after[0] == '#') {
        end = first_unicode_space(after);
    } else {
        while (end < after.size() && is_origin_ident(after[end])) ++end;
        if (end == 0) return std::nullopt;
        if (end < after.size() && after[end] == '(') {
            const auto close = find_paren_close(after, end);
            if (!close) return std::nullopt;
            end = *close + 1;
        }
    }
    std::string_view origin = trim_white_space(after.substr(0, end));
    std::string_view channels = trim_white_space(after.substr(end));
    if (origin.empty() || channels.empty()) return std::nullopt;
    return RelativeOrigin{origin, channels};
}

std::optional<RelativeChannels> split_relative_channels(std::string_view text) {
    RelativeChannels out;
    std::string_view list = text;
    if (auto pair = split_top_level_slash_pair(text)) {
        list = pair->first;
        out.alpha = std::string(pair->second);
    } else if (trim_white_space(text).ends_with("/")) {
        return std::nullopt;  // an empty alpha after "/"
    }
    auto parts = split_top_level_ascii_whitespace(list);
    if (parts.size() != 3) return std::nullopt;
    for (int i = 0; i < 3; ++i) out.channels[i] = std::move(parts[i]);
    return out;
}

std::optional<float> eval_relative_alpha(std::string_view text, float origin_alpha, const ChannelTable& keywords) {
    std::string t = ascii_lowercase(trim_white_space(text));
    if (t == "none") return 0.0f;
    if (t == "alpha") return clamp_unit(origin_alpha);
    if (auto a = parse_alpha_component(t)) return a;
    if (auto e = eval_color_channel_expression(t, keywords)) return clamp_unit(*e);
    return std::nullopt;
}

std::optional<float> parse_relative_rgb_alpha(float r, float g, float b, float alpha, std::string_view text) {
    return eval_relative_alpha(text, alpha, {{{"r", r * 255.0f}, {"g", g * 255.0f}, {"b", b * 255.0f}, {"alpha", alpha}}});
}

std::optional<float> parse_relative_hsl_alpha(float h, float s, float l, float alpha, std::string_view text) {
    return eval_relative_alpha(text, alpha, {{{"h", h}, {"s", s * 100.0f}, {"l", l * 100.0f}, {"alpha", alpha}}});
}

std::optional<float> parse_relative_hwb_alpha(float h, float w, float b, float alpha, std::string_view text) {
    return eval_relative_alpha(text, alpha, {{{"h", h}, {"w", w * 100.0f}, {"b", b * 100.0f}, {"alpha", alpha}}});
}

HueTriple srgb_to_hsl(const Rgb3& rgb) {
    float mx = 0, mn = 0;
    HueTriple out = hue_of(rgb, mx, mn);
    float d = mx - mn;
    out.y = (mx + mn) * 0.5f;
    out.x = d <= kZeroDivisor ? 0.0f : d / (1.0f - std::fabs(2.0f * out.y - 1.0f));
    return out;
}

HueTriple srgb_to_hwb(const Rgb3& rgb) {
    float mx = 0, mn = 0;
    HueTriple out = hue_of(rgb, mx, mn);
    out.x = mn;
    out.y = 1.0f - mx;
    return out;
}

std::optional<CssColor> parse_relative_rgb(std::string_view args, int depth) {
    auto o = read_origin(args, depth);
    if (!o) return std::nullopt;
    const CssColor& c = o->color;
    std::array<float, 3> v{};
    for (int i = 0; i < 3; ++i) {
        auto ch = eval_relative_rgb_channel(o->channels.channels[i], c.r, c.g, c.b, c.a);
        if (!ch) return std::nullopt;
        v[i] = *ch;
    }
    float alpha = c.a;
    if (o->channels.alpha) {
        auto a = parse_relative_rgb_alpha(c.r, c.g, c.b, c.a, *o->channels.alpha);
        if (!a) return std::nullopt;
        alpha = *a;
    }
    return CssColor{v[0], v[1], v[2], alpha};
}

std::optional<CssColor> parse_relative_hsl(std::string_view args, int depth) {
    auto o = read_origin(args, depth);
    if (!o) return std::nullopt;
    const CssColor& c = o->color;
    HueTriple hsl = srgb_to_hsl(Rgb3{c.r, c.g, c.b});
    auto h = eval_relative_hsl_channel(o->channels.channels[0], hsl.hue, hsl.x, hsl.y, c.a, true);
    auto s = eval_relative_hsl_channel(o->channels.channels[1], hsl.hue, hsl.x, hsl.y, c.a, false);
    auto l = eval_relative_hsl_channel(o->channels.channels[2], hsl.hue, hsl.x, hsl.y, c.a, false);
    if (!h || !s || !l) return std::nullopt;
    float alpha = c.a;
    if (o->channels.alpha) {
        auto a = parse_relative_hsl_alpha(hsl.hue, hsl.x, hsl.y, c.a, *o->channels.alpha);
        if (!a) return std::nullopt;
        alpha = *a;
    }
    Rgb3 rgb = hsl_to_rgb(*h, *s, *l);
    return CssColor{rgb.r, rgb.g, rgb.b, alpha};
}

std::optional<CssColor> parse_relative_hwb(std::string_view args, int depth) {
    auto o = read_origin(args, depth);
    if (!o) return std::nullopt;
    const CssColor& c = o->color;
    HueTriple hwb = srgb_to_hwb(Rgb3{c.r, c.g, c.b});
    auto h = eval_relative_hsl_channel(o->channels.channels[0], hwb.hue, hwb.x, hwb.y, c.a, true, "w", "b");
    auto w = eval_relative_hwb_channel(o->channels.channels[1], hwb.hue, hwb.x, hwb.y, c.a, 'w');
    auto b = eval_relative_hwb_channel(o->channels.channels[2], hwb.hue, hwb.x, hwb.y, c.a, 'b');
    if (!h || !w || !b) return std::nullopt;
    float alpha = c.a;
    if (o->channels.alpha) {
        auto a = parse_relative_hwb_alpha(hwb.hue, hwb.x, hwb.y, c.a, *o->channels.alpha);
        if (!a) return std::nullopt;
        alpha = *a;
    }
    Rgb3 rgb = hwb_to_rgb(*h, *w, *b);
    return CssColor{rgb.r, rgb.g, rgb.b, alpha};
}

}  // namespace qm::css
