#include "css/value_color.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <vector>

#include "base/keyword_text.h"
#include "base/numeric.h"
#include "css/scanner.h"
#include "css/value_angle.h"
#include "css/value_calc.h"
#include "css/value_helpers.h"
#include "css/value_split.h"

namespace qm::css {
namespace {

struct NamedColor {
    std::string_view name;
    std::uint32_t rgb;
};

// CSS Color Module Level 4, named colours, sorted by name.
constexpr NamedColor kNamedColors[] = {
    {"aliceblue", 0xf0f8ff}, {"antiquewhite", 0xfaebd7}, {"aqua", 0x00ffff}, {"aquamarine", 0x7fffd4},
    {"azure", 0xf0ffff}, {"beige", 0xf5f5dc}, {"bisque", 0xffe4c4}, {"black", 0x000000},
    {"blanchedalmond", 0xffebcd}, {"blue", 0x0000ff}, {"blueviolet", 0x8a2be2}, {"brown", 0xa52a2a},
    {"burlywood", 0xdeb887}, {"cadetblue", 0x5f9ea0}, {"chartreuse", 0x7fff00}, {"chocolate", 0xd2691e},
    {"coral", 0xff7f50}, {"cornflowerblue", 0x6495ed}, {"cornsilk", 0xfff8dc}, {"crimson", 0xdc143c},
    {"cyan", 0x00ffff}, {"darkblue", 0x00008b}, {"darkcyan", 0x008b8b}, {"darkgoldenrod", 0xb8860b},
    {"darkgray", 0xa9a9a9}, {"darkgreen", 0x006400}, {"darkgrey", 0xa9a9a9}, {"darkkhaki", 0xbdb76b},
    {"darkmagenta", 0x8b008b}, {"darkolivegreen", 0x556b2f}, {"darkorange", 0xff8c00}, {"darkorchid", 0x9932cc},
    {"darkred", 0x8b0000}, {"darksalmon", 0xe9967a}, {"darkseagreen", 0x8fbc8f}, {"darkslateblue", 0x483d8b},
    {"darkslategray", 0x2f4f4f}, {"darkslategrey", 0x2f4f4f}, {"darkturquoise", 0x00ced1},
    {"darkviolet", 0x9400d3}, {"deeppink", 0xff1493}, {"deepskyblue", 0x00bfff}, {"dimgray", 0x696969},
    {"dimgrey", 0x696969}, {"dodgerblue", 0x1e90ff}, {"firebrick", 0xb22222}, {"floralwhite", 0xfffaf0},
    {"forestgreen", 0x228b22}, {"fuchsia", 0xff00ff}, {"gainsboro", 0xdcdcdc}, {"ghostwhite", 0xf8f8ff},
    {"gold", 0xffd700}, {"goldenrod", 0xdaa520}, {"gray", 0x808080}, {"green", 0x008000},
    {"greenyellow", 0xadff2f}, {"grey", 0x808080}, {"honeydew", 0xf0fff0}, {"hotpink", 0xff69b4},
    {"indianred", 0xcd5c5c}, {"indigo", 0x4b0082}, {"ivory", 0xfffff0}, {"khaki", 0xf0e68c},
    {"lavender", 0xe6e6fa}, {"lavenderblush", 0xfff0f5}, {"lawngreen", 0x7cfc00}, {"lemonchiffon", 0xfffacd},
    {"lightblue", 0xadd8e6}, {"lightcoral", 0xf08080}, {"lightcyan", 0xe0ffff},
    {"lightgoldenrodyellow", 0xfafad2}, {"lightgray", 0xd3d3d3}, {"lightgreen", 0x90ee90},
    {"lightgrey", 0xd3d3d3}, {"lightpink", 0xffb6c1}, {"lightsalmon", 0xffa07a}, {"lightseagreen", 0x20b2aa},
    {"lightskyblue", 0x87cefa}, {"lightslategray", 0x778899}, {"lightslategrey", 0x778899},
    {"lightsteelblue", 0xb0c4de}, {"lightyellow", 0xffffe0}, {"lime", 0x00ff00}, {"limegreen", 0x32cd32},
    {"linen", 0xfaf0e6}, {"magenta", 0xff00ff}, {"maroon", 0x800000}, {"mediumaquamarine", 0x66cdaa},
    {"mediumblue", 0x0000cd}, {"mediumorchid", 0xba55d3}, {"mediumpurple", 0x9370db},
    {"mediumseagreen", 0x3cb371}, {"mediumslateblue", 0x7b68ee}, {"mediumspringgreen", 0x00fa9a},
    {"mediumturquoise", 0x48d1cc}, {"mediumvioletred", 0xc71585}, {"midnightblue", 0x191970},
    {"mintcream", 0xf5fffa}, {"mistyrose", 0xffe4e1}, {"moccasin", 0xffe4b5}, {"navajowhite", 0xffdead},
    {"navy", 0x000080}, {"oldlace", 0xfdf5e6}, {"olive", 0x808000}, {"olivedrab", 0x6b8e23},
    {"orange", 0xffa500}, {"orangered", 0xff4500}, {"orchid", 0xda70d6}, {"palegoldenrod", 0xeee8aa},
    {"palegreen", 0x98fb98}, {"paleturquoise", 0xafeeee}, {"palevioletred", 0xdb7093},
    {"papayawhip", 0xffefd5}, {"peachpuff", 0xffdab9}, {"peru", 0xcd853f}, {"pink", 0xffc0cb},
    {"plum", 0xdda0dd}, {"powderblue", 0xb0e0e6}, {"purple", 0x800080}, {"rebeccapurple", 0x663399},
    {"red", 0xff0000}, {"rosybrown", 0xbc8f8f}, {"royalblue", 0x4169e1}, {"saddlebrown", 0x8b4513},
    {"salmon", 0xfa8072}, {"sandybrown", 0xf4a460}, {"seagreen", 0x2e8b57}, {"seashell", 0xfff5ee},
    {"sienna", 0xa0522d}, {"silver", 0xc0c0c0}, {"skyblue", 0x87ceeb}, {"slateblue", 0x6a5acd},
    {"slategray", 0x708090}, {"slategrey", 0x708090}, {"snow", 0xfffafa}, {"springgreen", 0x00ff7f},
    {"steelblue", 0x4682b4}, {"tan", 0xd2b48c}, {"teal", 0x008080}, {"thistle", 0xd8bfd8},
    {"tomato", 0xff6347}, {"turquoise", 0x40e0d0}, {"violet", 0xee82ee}, {"wheat", 0xf5deb3},
    {"white", 0xffffff}, {"whitesmoke", 0xf5f5f5}, {"yellow", 0xffff00}, {"yellowgreen", 0x9acd32},
};

constexpr bool is_hex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return c - 'A' + 10;
}

std::optional<CssColor> parse_hex(std::string_view text) {
    std::string_view cand = trim_white_space(text);
    if (!cand.empty() && cand[0] == '#') cand.remove_prefix(1);
    std::string digits;
    if (cand.size() == 3 || cand.size() == 4) {
        for (char c : cand) digits.append(2, c);
    } else if (cand.size() == 6 || cand.size() == 8) {
        digits.assign(cand);
    } else {
        return std::nullopt;
    }
    if (!std::all_of(digits.begin(), digits.end(), is_hex)) return std::nullopt;
    float bytes[4] = {0, 0, 0, 255};
    for (std::size_t i = 0; i < digits.size() / 2; ++i)
        bytes[i] = static_cast<float>(hex_value(digits[2 * i]) * 16 + hex_value(digits[2 * i + 1]));
    return CssColor{bytes[0] / 255.0f, bytes[1] / 255.0f, bytes[2] / 255.0f, bytes[3] / 255.0f};
}

}  // namespace

std::optional<CssColor> named_color(std::string_view lowered) {
    if (lowered == "transparent") return CssColor{0, 0, 0, 0};
    auto it = std::lower_bound(std::begin(kNamedColors), std::end(kNamedColors), lowered,
                               [](const NamedColor& c, std::string_view n) { return c.name < n; });
    if (it == std::end(kNamedColors) || it->name != lowered) return std::nullopt;
    auto byte = [&](int shift) { return static_cast<float>((it->rgb >> shift) & 0xff) / 255.0f; };
    return CssColor{byte(16), byte(8), byte(0), 1.0f};
}

namespace {

// The three channel texts and the optional alpha text of the modern (space) syntax.
struct ModernArgs {
    std::vector<std::string> channels;
    std::optional<std::string> alpha;
};
ModernArgs split_modern(std::string_view args) {
    ModernArgs out;
    std::string_view channel_text = args;
    if (auto pair = split_top_level_slash_pair(args)) {
        channel_text = pair->first;
        out.alpha = std::string(pair->second);
    }
    out.channels = split_top_level_ascii_whitespace(channel_text);
    return out;
}

using ComponentReader = std::optional<float> (*)(std::string_view);
// Whether the three channels of the legacy comma syntax are of the kinds it allows.
using LegacyChannelCheck = bool (*)(const std::vector<std::string>& channels);

bool is_percentage_text(std::string_view text) {
    const std::string_view t = trim_white_space(text);
    return !t.empty() && t.back() == '%';
}

bool is_none_text(std::string_view text) { return eq_ignore_ascii_case(trim_white_space(text), "none"); }

// Legacy rgb(): three numbers or three percentages, never mixed, never none.
bool legacy_rgb_channels(const std::vector<std::string>& channels) {
    const bool first_percentage = is_percentage_text(channels[0]);
    return std::all_of(channels.begin(), channels.end(), [&](const std::string& c) {
        return !is_none_text(c) && is_percentage_text(c) == first_percentage;
    });
}

// Legacy hsl(): a hue (number or angle), then two percentages; never none.
bool legacy_hsl_channels(const std::vector<std::string>& channels) {
    return !is_percentage_text(channels[0]) && !is_none_text(channels[0]) && is_percentage_text(channels[1]) &&
           is_percentage_text(channels[2]);
}

// rgb()/hsl()/hwb() channels in the legacy or modern syntax: three components and alpha. The
// legacy (comma) syntax is allowed when `legacy` is given.
std::optional<std::array<float, 4>> read_function_components(std::string_view args, ComponentReader first,
                                                             ComponentReader rest, LegacyChannelCheck legacy) {
    auto parts = split_top_level_commas(args);
    std::vector<std::string> channels;
    std::optional<std::string> alpha;
    if (parts.size() <= 1) {
        ModernArgs m = split_modern(args);
        channels = std::move(m.channels);
        alpha = std::move(m.alpha);
    } else if (legacy != nullptr && (parts.size() == 3 || parts.size() == 4)) {
        channels.assign(parts.begin(), parts.begin() + 3);
        if (!legacy(channels) || (parts.size() == 4 && is_none_text(parts[3]))) return std::nullopt;
        if (parts.size() == 4) alpha = parts[3];
    } else {
        return std::nullopt;
    }
    if (channels.size() != 3) return std::nullopt;
    auto c0 = first(channels[0]);
    auto c1 = rest(channels[1]);
    auto c2 = rest(channels[2]);
    if (!c0 || !c1 || !c2) return std::nullopt;
    float a = 1.0f;
    if (alpha) {
        auto parsed = parse_alpha_component(*alpha);
        if (!parsed) return std::nullopt;
        a = *parsed;
    }
    return std::array<float, 4>{*c0, *c1, *c2, a};
}

// The arguments between the function prefix and the final ")" of the trimmed text.
std::optional<std::string_view> arguments_after_prefix(std::string_view text, std::size_t prefix_len) {
    std::string_view t = trim_white_space(text);
    if (t.size() < prefix_len + 1 || t.back() != ')') return std::nullopt;
    return trim_white_space(t.substr(prefix_len, t.size() - prefix_len - 1));
}

bool begins_with_from(std::string_view args) {
    return args.size() >= 5 && ascii_lowercase(args.substr(0, 5)) == "from ";
}

float hue_channel(float p, float q, float t) {
    t = std::fmod(t, 1.0f);
    if (t < 0) t += 1.0f;
    constexpr float kSixth = 0.16666667f, kHalf = 0.5f, kTwoThirds = 0.6666667f;
    if (t < kSixth) return p + (q - p) * 6.0f * t;
    if (t < kHalf) return q;
    if (t < kTwoThirds) return p + (q - p) * (kTwoThirds - t) * 6.0f;
    return p;
}

bool contains_lowered(std::string_view text, std::string_view needle) {
    return ascii_lowercase(text).find(needle) != std::string::npos;
}

// The text with the escapes of its leading identifier decoded (CSS Syntax §4.3.7), so that
// "b\\lack" reads as the keyword black and "r\\gb(" as the function rgb(; none when that
// identifier holds no escape.
std::optional<std::string> unescape_leading_identifier(std::string_view text) {
    std::string out;
    bool escaped = false;
    std::size_t i = 0;
    while (i < text.size()) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c == '\\' && !(i + 1 < text.size() && is_css_newline(static_cast<unsigned char>(text[i + 1])))) {
            const DecodedEscape escape = decode_css_escape(text, i);
            if (escape.code_point) append_utf8(out, *escape.code_point);
            i = escape.next;
            escaped = true;
        } else if (is_css_ident_byte(c)) {
            out.push_back(static_cast<char>(c));
            ++i;
        } else {
            break;
        }
    }
    if (!escaped) return std::nullopt;
    out.append(text.substr(i));
    return out;
}

}  // namespace

std::optional<float> parse_css_percentage(std::string_view text) {
    std::string_view t = trim_white_space(text);
    if (t.empty() || t.back() != '%') return std::nullopt;
    while (!t.empty() && t.back() == '%') t.remove_suffix(1);
    auto n = parse_plain_f32(trim_white_space(t));
    if (!n) return std::nullopt;
    return *n / 100.0f;
}

std::optional<float> parse_rgb_component(std::string_view text) {
    std::string_view t = trim_white_space(text);
    if (ascii_lowercase(t) == "none") return 0.0f;
    if (auto p = parse_css_percentage(t)) return clamp_unit(*p);
    if (auto n = parse_plain_f32(t)) return clamp_unit(*n / 255.0f);
    return std::nullopt;
}

std::optional<float> parse_percentage_component(std::string_view text) {
    std::string_view t = trim_white_space(text);
    if (ascii_lowercase(t) == "none") return 0.0f;
    if (auto p = parse_css_percentage(t)) return clamp_unit(*p);
    if (auto n = parse_plain_f32(t)) return clamp_unit(*n / 100.0f);
    return std::nullopt;
}

std::optional<float> parse_hue_component(std::string_view text) {
    std::string_view t = trim_white_space(text);
    if (ascii_lowercase(t) == "none") return 0.0f;
    if (auto a = parse_angle_degrees(t)) return a;
    return parse_plain_f32(t);
}

std::optional<float> parse_alpha_component(std::string_view text) {
    std::string_view t = trim_white_space(text);
    if (ascii_lowercase(t) == "none") return 1.0f;
    if (auto p = parse_css_percentage(t)) return clamp_unit(*p);
    if (auto n = parse_plain_f32(t)) return clamp_unit(*n);
    return std::nullopt;
}

Rgb3 hsl_to_rgb(float hue, float saturation, float lightness) {
    float h = std::fmod(hue / 360.0f, 1.0f);
    if (h < 0) h += 1.0f;
    float s = std::clamp(saturation, 0.0f, 1.0f);
    float l = std::clamp(lightness, 0.0f, 1.0f);
    if (s <= kZeroDivisor) return Rgb3{l, l, l};
    float q = l < 0.5f ? l * (1.0f + s) : l + s - l * s;
    float p = 2.0f * l - q;
    constexpr float kThird = 0.33333334f;
    return Rgb3{hue_channel(p, q, h + kThird), hue_channel(p, q, h), hue_channel(p, q, h - kThird)};
}

Rgb3 hwb_to_rgb(float hue, float whiteness, float blackness) {
    float w = clamp_unit(whiteness);
    float b = clamp_unit(blackness);
    if (w + b >= 1.0f) {
        float grey = w / (w + b);
        return Rgb3{grey, grey, grey};
    }
    Rgb3 pure = hsl_to_rgb(hue, 1.0f, 0.5f);
    float k = 1.0f - w - b;
    return Rgb3{pure.r * k + w, pure.g * k + w, pure.b * k + w};
}

std::optional<CssColor> parse_css_color(std::string_view text) { return parse_css_color_nested(text, 0); }

std::optional<CssColor> parse_css_color_nested(std::string_view text, int depth) {
    if (depth > kMaxValueNesting) return std::nullopt;
    std::string_view norm = trim_white_space(text);
    while (!norm.empty() && norm.back() == ',') norm.remove_suffix(1);
    if (norm.empty()) return std::nullopt;
    if (auto hex = parse_hex(norm)) return hex;
    const std::optional<std::string> unescaped = unescape_leading_identifier(norm);
    if (unescaped) norm = *unescaped;
    std::string lower = ascii_lowercase(norm);
    if (auto named = named_color(lower)) return named;

    auto starts = [&](std::string_view p) { return lower.starts_with(p); };
    const int inner = depth + 1;
    if (starts("rgb(") || starts("rgba(")) {
        auto args = arguments_after_prefix(norm, starts("rgba(") ? 5 : 4);
        if (!args) return std::nullopt;
        if (begins_with_from(*args)) return parse_relative_rgb(*args, inner);
        auto c = read_function_components(*args, parse_rgb_component, parse_rgb_component, legacy_rgb_channels);
        if (!c) return std::nullopt;
        return CssColor{(*c)[0], (*c)[1], (*c)[2], (*c)[3]};
    }
    if (starts("hsl(") || starts("hsla(")) {
        auto args = arguments_after_prefix(norm, starts("hsla(") ? 5 : 4);
        if (!args) return std::nullopt;
        if (begins_with_from(*args)) return parse_relative_hsl(*args, inner);
        auto c = read_function_components(*args, parse_hue_component, parse_percentage_component, legacy_hsl_channels);
        if (!c) return std::nullopt;
        Rgb3 rgb = hsl_to_rgb((*c)[0], (*c)[1], (*c)[2]);
        return CssColor{rgb.r, rgb.g, rgb.b, (*c)[3]};
    }
    if (starts("hwb(")) {
        auto args = arguments_after_prefix(norm, 4);
        if (!args) return std::nullopt;
        if (begins_with_from(*args)) return parse_relative_hwb(*args, inner);
        auto c = read_function_components(*args, parse_hue_component, parse_percentage_component, nullptr);
        if (!c) return std::nullopt;
        Rgb3 rgb = hwb_to_rgb((*c)[0], (*c)[1], (*c)[2]);
        return CssColor{rgb.r, rgb.g, rgb.b, (*c)[3]};
    }
    if (starts("lab(") || starts("lch(")) return parse_lab_family_color(norm, false, inner);
    if (starts("oklab(") || starts("oklch(")) return parse_lab_family_color(norm, true, inner);
    if (starts("color-mix(")) return parse_color_mix(norm, inner);
    if (starts("color(")) return parse_color_function(norm, inner);
    return std::nullopt;
}

std::optional<canvas::Color> parse_rgb_triplet(std::string_view text) {
    std::vector<float> values;
    for (const auto& piece : split_top_level_on(text, ',')) {
        std::string_view t = trim_white_space(piece);
        if (t.empty()) continue;
        auto n = parse_plain_f32(t);
        if (!n) return std::nullopt;
        values.push_back(*n / 255.0f);
    }
    if (values.size() != 3) return std::nullopt;
    return canvas::Color{values[0], values[1], values[2]};
}

bool color_needs_cascade(std::string_view text) {
    std::string t = ascii_lowercase(text);
    // The keyword counts only outside strings and url() addresses; most values hold neither.
    return t.find("var(") != std::string::npos || t.find("color-mix(") != std::string::npos ||
           (t.find("currentcolor") != std::string::npos && !keyword_offsets(text, "currentcolor").empty());
}

bool color_has_var_or_mix(std::string_view text) {
    return contains_lowered(text, "var(") || contains_lowered(text, "color-mix(");
}

std::optional<CssColorValue> parse_border_color_value(std::string_view text) {
    using V = CssColorValue;
    std::string_view t = trim_white_space(text);
    if (t.empty()) return std::nullopt;
    std::string lower = ascii_lowercase(t);
    if (lower == "inherit") return V{V::Inherit{}};
    if (lower == "initial" || lower == "unset" || lower == "revert") return V{V::Initial{}};
    if (lower == "currentcolor") return V{V::CurrentColor{}};
    if (lower == "revert-layer") return std::nullopt;
    if (auto c = parse_css_color(lower)) {
        float a = clamp_unit(c->a);
        if (a == 1.0f) return V{V::Opaque{{c->r, c->g, c->b}}};
        return V{V::Translucent{{c->r, c->g, c->b}, a}};
    }
    if (color_has_var_or_mix(lower)) return V{V::Raw{lower}};
    return std::nullopt;
}

std::optional<CssColorValue> parse_outline_color(std::string_view text) {
    using V = CssColorValue;
    std::string lower = ascii_lowercase(trim_white_space(text));
    if (lower == "currentcolor") return V{V::CurrentColor{}};
    auto c = parse_css_color(lower);
    if (!c) return std::nullopt;
    float a = clamp_unit(c->a);
    if (a >= 1.0f) return V{V::Opaque{{c->r, c->g, c->b}}};
    // A colour that paints nothing has to stay known as one.
    if (!(a > 0.0f)) return V{V::Translucent{{c->r, c->g, c->b}, 0.0f}};
    auto flat = [a](float v) { return v * a + (1.0f - a); };
    return V{V::Opaque{{flat(c->r), flat(c->g), flat(c->b)}}};
}

}  // namespace qm::css
