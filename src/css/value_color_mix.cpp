// color-mix() (CSS Color Module Level 5): two colours blended with premultiplied alpha in an
// interpolation space, hues along the chosen arc.

#include <algorithm>
#include <cmath>

#include "base/angles.h"
#include "base/keyword_text.h"
#include "base/numeric.h"
#include "base/utf8.h"
#include "css/scanner.h"
#include "css/value_angle.h"
#include "css/value_calc.h"
#include "css/value_color.h"
#include "css/value_helpers.h"
#include "css/value_split.h"

namespace qm::css {
namespace {

struct MixCoords {
    Triple c{};
    bool polar = false;  // c[2] is a hue in degrees
};

float reduce_hue(float h) {
    h = std::fmod(h, 360.0f);
    if (h < 0) h += 360.0f;
    return h;
}

std::optional<MixCoords> srgb_to_mix_space(std::string_view space, const Rgb3& rgb) {
    if (space == "oklab") return MixCoords{srgb_to_oklab(rgb), false};
    if (space == "lab") return MixCoords{srgb_to_lab(rgb), false};
    if (space == "oklch" || space == "lch") {
        Triple lab = space == "oklch" ? srgb_to_oklab(rgb) : srgb_to_lab(rgb);
        float chroma = std::hypot(lab[1], lab[2]);
        float hue = reduce_hue(std::atan2(lab[2], lab[1]) * kRadToDeg);
        return MixCoords{{lab[0], chroma, hue}, true};
    }
    if (space == "hsl") {
        HueTriple h = srgb_to_hsl(rgb);
        return MixCoords{{h.x, h.y, h.hue}, true};
    }
    if (space == "hwb") {
        HueTriple h = srgb_to_hwb(rgb);
        return MixCoords{{h.x, h.y, h.hue}, true};
    }
    auto coords = srgb_to_predefined_space(space, rgb);
    if (!coords) return std::nullopt;
    return MixCoords{*coords, false};
}

std::optional<Rgb3> mix_space_to_srgb(std::string_view space, const Triple& c) {
    if (space == "oklab") return oklab_to_srgb(std::clamp(c[0], 0.0f, 1.0f), c[1], c[2]);
    if (space == "lab") return lab_to_srgb(std::clamp(c[0], 0.0f, 100.0f), c[1], c[2]);
    if (space == "oklch" || space == "lch") {
        float chroma = c[1] < 0 ? 0.0f : c[1];
        float a = chroma * std::cos(c[2] * kDegToRad);
        float b = chroma * std::sin(c[2] * kDegToRad);
        if (space == "oklch") return oklab_to_srgb(std::clamp(c[0], 0.0f, 1.0f), a, b);
        return lab_to_srgb(std::clamp(c[0], 0.0f, 100.0f), a, b);
    }
    if (space == "hsl") return hsl_to_rgb(c[2], clamp_unit(c[0]), clamp_unit(c[1]));
    if (space == "hwb") return hwb_to_rgb(c[2], c[0], c[1]);
    return predefined_space_to_srgb(space, c);
}

}  // namespace

float interpolate_hue(HueInterpolationMethod method, float h1, float h2, float t) {
    float d = std::fmod(h2 - h1, 360.0f);
    if (d < 0) d += 360.0f;
    switch (method) {
        case HueInterpolationMethod::Shorter:
            if (d > 180.0f) d -= 360.0f;
            break;
        case HueInterpolationMethod::Longer:
            if (d > 0 && d < 180.0f) d -= 360.0f;
            break;
        case HueInterpolationMethod::Increasing:
            break;
        case HueInterpolationMethod::Decreasing:
            if (d > 0) d -= 360.0f;
            break;
    }
    return reduce_hue(h1 + t * d);
}

std::optional<InterpolationMethod> parse_color_interpolation_method(std::string_view text) {
    auto words = split_top_level_ascii_whitespace(text);
    if (words.size() != 2 && words.size() != 4) return std::nullopt;
    if (ascii_lowercase(words[0]) != "in") return std::nullopt;
    InterpolationMethod out;
    out.space = ascii_lowercase(words[1]);
    if (words.size() == 4) {
        if (ascii_lowercase(words[3]) != "hue") return std::nullopt;
        std::string m = ascii_lowercase(words[2]);
        if (m == "shorter") out.hue = HueInterpolationMethod::Shorter;
        else if (m == "longer") out.hue = HueInterpolationMethod::Longer;
        else if (m == "increasing") out.hue = HueInterpolationMethod::Increasing;
        else if (m == "decreasing") out.hue = HueInterpolationMethod::Decreasing;
        else return std::nullopt;
    }
    return out;
}

std::optional<MixColorArgument> parse_mix_color_and_percentage(std::string_view text) {
    std::string_view t = trim_white_space(text);
    if (t.empty()) return std::nullopt;
    std::optional<std::size_t> last_space;
    std::size_t last_len = 0;
    ComponentScanner scanner(t, 0, kWhiteSpaceStarts, {true, false, false});
    for (TopLevelByte found = scanner.next(); found.kind == TopLevelByte::Kind::Found; found = scanner.next()) {
        const DecodedCodePoint d = decode_utf8_lossy_at(t, found.pos);
        if (is_unicode_white_space(d.code_point)) last_space = found.pos, last_len = d.length;
    }
    if (last_space) {
        std::string_view before = trim_white_space(t.substr(0, *last_space));
        std::string_view after = trim_white_space(t.substr(*last_space + last_len));
        if (!before.empty() && after.ends_with("%")) {
            // A NaN weight would carry NaN into every channel; it is not a percentage.
            auto v = parse_plain_f32(trim_white_space(after.substr(0, after.size() - 1)));
            if (v && !std::isnan(*v))
                return MixColorArgument{before, std::min(std::max(*v / 100.0f, 0.0f), 1.0f)};
        }
    }
    return MixColorArgument{t, std::nullopt};
}

std::optional<CssColor> mix_colors(std::string_view space, HueInterpolationMethod method, const MixInput& first,
                                   const MixInput& second) {
    float w1 = 0.5f, w2 = 0.5f, m = 1.0f;
    std::optional<float> p1 = first.percentage, p2 = second.percentage;
    if (p1) p1 = clamp_unit(*p1);
    if (p2) p2 = clamp_unit(*p2);
    if (p1 && p2) {
        w1 = *p1;
        w2 = *p2;
        m = std::min(1.0f, *p1 + *p2);
    } else if (p1) {
        w1 = *p1;
        w2 = 1.0f - *p1;
    } else if (p2) {
        w1 = 1.0f - *p2;
        w2 = *p2;
    }
    if (w1 + w2 <= kZeroDivisor) return std::nullopt;
    auto c1 = srgb_to_mix_space(space, Rgb3{first.color.r, first.color.g, first.color.b});
    auto c2 = srgb_to_mix_space(space, Rgb3{second.color.r, second.color.g, second.color.b});
    if (!c1 || !c2) return std::nullopt;
    float q1 = first.color.a * w1 / (w1 + w2);
    float q2 = second.color.a * w2 / (w1 + w2);
    float alpha = clamp_unit(q1 + q2);
    float final_alpha = clamp_unit(m * alpha);
    if (alpha <= kZeroDivisor) return CssColor{0, 0, 0, final_alpha};
    Triple mixed{};
    for (int i = 0; i < 3; ++i) {
        if (c1->polar && i == 2) {
            mixed[i] = interpolate_hue(method, c1->c[2], c2->c[2], q2 / alpha);
        } else {
            mixed[i] = (c1->c[i] * q1 + c2->c[i] * q2) / alpha;
        }
    }
    auto rgb = mix_space_to_srgb(space, mixed);
    if (!rgb) return std::nullopt;
    return CssColor{rgb->r, rgb->g, rgb->b, final_alpha};
}

std::optional<CssColor> read_color_mix(std::string_view text,
                                       const std::function<std::optional<CssColor>(std::string_view)>& color_of) {
    auto args = extract_function_args(text, "color-mix(");
    if (!args) return std::nullopt;
    auto parts = split_top_level_commas(*args);
    if (parts.size() != 3) return std::nullopt;
    auto method = parse_color_interpolation_method(parts[0]);
    auto a = parse_mix_color_and_percentage(parts[1]);
    auto b = parse_mix_color_and_percentage(parts[2]);
    if (!method || !a || !b) return std::nullopt;
    auto ca = color_of(a->color);
    if (!ca) return std::nullopt;
    auto cb = color_of(b->color);
    if (!cb) return std::nullopt;
    return mix_colors(method->space, method->hue, MixInput{*ca, a->percentage}, MixInput{*cb, b->percentage});
}

std::optional<CssColor> parse_color_mix(std::string_view text, int depth) {
    if (depth > kMaxValueNesting) return std::nullopt;
    return read_color_mix(trim_white_space(text),
                          [depth](std::string_view color) { return parse_css_color_nested(color, depth + 1); });
}

}  // namespace qm::css
