// Colour spaces of CSS Color Module Level 4: lab(), lch(), oklab(), oklch(), color() and the
// conversions between encoded sRGB and the predefined spaces, all in single precision.

#include <algorithm>
#include <cmath>
#include <tuple>

#include "base/angles.h"
#include "base/keyword_text.h"
#include "base/numeric.h"
#include "css/value_angle.h"
#include "css/value_calc.h"
#include "css/value_color.h"
#include "css/value_helpers.h"
#include "css/value_length.h"
#include "css/value_split.h"

namespace qm::css {
namespace {

using Matrix = std::array<std::array<float, 3>, 3>;

constexpr Matrix kSrgbToXyz{{{0.41239079926595934f, 0.357584339383878f, 0.1804807884018343f},
                             {0.21263900587151027f, 0.715168678767756f, 0.07219231536073371f},
                             {0.01933081871559182f, 0.11919477979462598f, 0.9505321522496607f}}};
constexpr Matrix kXyzToSrgb{{{3.2409699419045226f, -1.537383177570094f, -0.4986107602930034f},
                             {-0.9692436362808796f, 1.8759675015077202f, 0.04155505740717559f},
                             {0.05563007969699366f, -0.20397695888897652f, 1.0569715142428786f}}};
constexpr Matrix kP3ToXyz{{{0.4865709486482162f, 0.26566769316909306f, 0.1982172852343625f},
                           {0.2289745640697488f, 0.6917385218365064f, 0.079286914093745f},
                           {0.0f, 0.04511338185890264f, 1.043944368900976f}}};
constexpr Matrix kXyzToP3{{{2.493496911941425f, -0.9313836179191239f, -0.40271078445071684f},
                           {-0.8294889695615747f, 1.7626640603183463f, 0.023624685841943577f},
                           {0.03584583024378447f, -0.07617238926804182f, 0.9568845240076872f}}};
constexpr Matrix kRec2020ToXyz{{{0.6369580483012914f, 0.14461690358620832f, 0.1688809751641721f},
                                {0.2627002120112671f, 0.6779980715188708f, 0.05930171646986196f},
                                {0.0f, 0.028072693049087428f, 1.060985057710791f}}};
constexpr Matrix kXyzToRec2020{{{1.716651187971268f, -0.355670783776392f, -0.253366281373660f},
                                {-0.666684351832489f, 1.616481236634939f, 0.0157685458139111f},
                                {0.017639857445311f, -0.042770613257809f, 0.942103121235474f}}};
constexpr Matrix kA98ToXyz{{{0.5767309f, 0.1855540f, 0.1881852f},
                            {0.2973769f, 0.6273491f, 0.0752741f},
                            {0.0270343f, 0.0706872f, 0.9911085f}}};
constexpr Matrix kXyzToA98{{{2.0413690f, -0.5649464f, -0.3446944f},
                            {-0.9692660f, 1.8760108f, 0.0415560f},
                            {0.0134474f, -0.1183897f, 1.0154096f}}};
constexpr Matrix kProPhotoToXyzD50{{{0.7977666f, 0.1351813f, 0.0313477f},
                                    {0.2880748f, 0.7118352f, 0.0f},
                                    {0.0f, 0.0f, 0.8251046f}}};
constexpr Matrix kXyzD50ToProPhoto{{{1.3459433f, -0.2556075f, -0.0511118f},
                                    {-0.5445989f, 1.5081673f, 0.0205351f},
                                    {0.0f, 0.0f, 1.2118129f}}};
constexpr Matrix kD50ToD65{{{0.9554734f, -0.0230985f, 0.0632593f},
                            {-0.0283697f, 1.0099955f, 0.0210414f},
                            {0.0123140f, -0.0205077f, 1.3303659f}}};
constexpr Matrix kD65ToD50{{{1.0479298f, 0.0229468f, -0.0501922f},
                            {0.0296278f, 0.9904345f, -0.0170738f},
                            {-0.0092430f, 0.0150552f, 0.7518743f}}};

constexpr Triple kLabWhite{0.96422f, 1.0f, 0.82521f};
constexpr float kLabEpsilon = 0.008856452f;
constexpr float kLabKappa = 903.2963f;

Triple mul(const Matrix& m, const Triple& v) {
    Triple out{};
    for (int i = 0; i < 3; ++i) out[i] = m[i][0] * v[0] + m[i][1] * v[1] + m[i][2] * v[2];
    return out;
}

// Applies f to |v| and restores the sign; NaN stays NaN.
template <typename F>
float signed_transfer(float v, F f) {
    if (std::isnan(v)) return v;
    float r = f(std::fabs(v));
    return v < 0 ? -r : r;
}

float srgb_decode(float v) {
    return signed_transfer(v, [](float a) { return a <= 0.04045f ? a / 12.92f : std::pow((a + 0.055f) / 1.055f, 2.4f); });
}
float srgb_encode(float v) {
    return signed_transfer(v, [](float a) { return a <= 0.0031308f ? 12.92f * a : 1.055f * std::pow(a, 0.41666666f) - 0.055f; });
}
float a98_decode(float v) { return signed_transfer(v, [](float a) { return std::pow(a, 2.19921875f); }); }
float a98_encode(float v) { return signed_transfer(v, [](float a) { return std::pow(a, 0.45470694f); }); }
float rec2020_decode(float v) {
    return signed_transfer(v, [](float a) { return a < 0.08145f ? a / 4.5f : std::pow((a + 0.0993f) / 1.0993f, 2.2222223f); });
}
float rec2020_encode(float v) {
    return signed_transfer(v, [](float a) { return a < 0.0181f ? 4.5f * a : 1.0993f * std::pow(a, 0.45f) - 0.0993f; });
}
float prophoto_decode(float v) {
    return signed_transfer(v, [](float a) { return a <= 0.03125f ? a / 16.0f : std::pow(a, 1.8f); });
}
float prophoto_encode(float v) {
    return signed_transfer(v, [](float a) { return a <= 0.001953125f ? 16.0f * a : std::pow(a, 0.5555556f); });
}

template <typename F>
Triple each(const Triple& v, F f) {
    return Triple{f(v[0]), f(v[1]), f(v[2])};
}

enum class Space { Srgb, SrgbLinear, DisplayP3, A98, ProPhoto, Rec2020, XyzD65, XyzD50 };

std::optional<Space> space_of(std::string_view name) {
    switch (name.size()) {
        case 3:
            if (name == "xyz") return Space::XyzD65;
            break;
        case 4:
            if (name == "srgb") return Space::Srgb;
            break;
        case 7:
            if (name == "a98-rgb") return Space::A98;
            if (name == "rec2020") return Space::Rec2020;
            if (name == "xyz-d65") return Space::XyzD65;
            if (name == "xyz-d50") return Space::XyzD50;
            break;
        case 10:
            if (name == "display-p3") return Space::DisplayP3;
            break;
        case 11:
            if (name == "srgb-linear") return Space::SrgbLinear;
            break;
        case 12:
            if (name == "prophoto-rgb") return Space::ProPhoto;
            break;
        default:
            break;
    }
    return std::nullopt;
}

Rgb3 to_rgb3(const Triple& t) { return Rgb3{t[0], t[1], t[2]}; }
Triple to_triple(const Rgb3& c) { return Triple{c.r, c.g, c.b}; }

// Rectangular a, b to chroma and hue (0 <= hue < 360).
std::pair<float, float> to_polar(float a, float b) {
    float c = std::hypot(a, b);
    float h = std::fmod(std::atan2(b, a) * kRadToDeg, 360.0f);
    if (h < 0) h += 360.0f;
    return {c, h};
}

std::optional<float> percent_or_number(std::string_view text, float reference) {
    if (auto p = parse_css_percentage(text)) return *p * reference;
    return parse_plain_f32(trim_white_space(text));
}

struct LabFlavour {
    bool ok;
    bool polar;
    float lightness_ref() const { return ok ? 1.0f : 100.0f; }
    float ab_ref() const { return ok ? 0.4f : 125.0f; }
    float chroma_ref() const { return ok ? 0.4f : 150.0f; }
};

CssColor finish_lab(const LabFlavour& f, float l, float x, float y, float alpha) {
    l = std::clamp(l, 0.0f, f.lightness_ref());
    float a = x, b = y;
    if (f.polar) {
        float chroma = x < 0 ? 0.0f : x;
        a = chroma * std::cos(y * kDegToRad);
        b = chroma * std::sin(y * kDegToRad);
    }
    Rgb3 rgb = f.ok ? oklab_to_srgb(l, a, b) : lab_to_srgb(l, a, b);
    return CssColor{rgb.r, rgb.g, rgb.b, alpha};
}

std::optional<float> eval_relative_lab_channel(std::string_view text, float origin, float reference,
                                               std::string_view name, bool hue, const ChannelTable& table) {
    std::string t = ascii_lowercase(trim_white_space(text));
    if (t == "none") return 0.0f;
    if (t == name) return origin;
    if (hue) {
        if (auto h = parse_hue_component(t)) return h;
    } else {
        if (auto p = parse_css_percentage(t)) return *p * reference;
        if (auto n = parse_plain_f32(t)) return n;
    }
    return eval_color_channel_expression(t, table);
}

std::optional<CssColor> relative_lab(std::string_view args, const LabFlavour& f, int depth) {
    auto split = split_relative_color_origin(args);
    if (!split) return std::nullopt;
    auto origin = parse_css_color_nested(split->origin, depth);
    if (!origin) return std::nullopt;
    Rgb3 rgb{origin->r, origin->g, origin->b};
    Triple lab = f.ok ? srgb_to_oklab(rgb) : srgb_to_lab(rgb);
    float o1 = lab[1], o2 = lab[2];
    if (f.polar) std::tie(o1, o2) = to_polar(lab[1], lab[2]);
    auto channels = split_relative_channels(split->channels);
    if (!channels) return std::nullopt;
    std::string_view n1 = f.polar ? "c" : "a", n2 = f.polar ? "h" : "b";
    ChannelTable table{{{"l", lab[0]}, {n1, o1}, {n2, o2}, {"alpha", origin->a}}};
    auto l = eval_relative_lab_channel(channels->channels[0], lab[0], f.lightness_ref(), "l", false, table);
    auto x = eval_relative_lab_channel(channels->channels[1], o1, f.polar ? f.chroma_ref() : f.ab_ref(), n1, false, table);
    auto y = eval_relative_lab_channel(channels->channels[2], o2, f.ab_ref(), n2, f.polar, table);
    if (!l || !x || !y) return std::nullopt;
    float alpha = origin->a;
    if (channels->alpha) {
        auto a = eval_relative_alpha(*channels->alpha, origin->a, table);
        if (!a) return std::nullopt;
        alpha = *a;
    }
    return finish_lab(f, *l, *x, *y, alpha);
}

std::optional<CssColor> relative_color_function(std::string_view args, int depth) {
    auto split = split_relative_color_origin(args);
    if (!split) return std::nullopt;
    auto origin = parse_css_color_nested(split->origin, depth);
    if (!origin) return std::nullopt;
    std::string_view rest = split->channels;
    std::optional<std::string_view> alpha_text;
    if (auto pair = split_top_level_slash_pair(rest)) {
        rest = pair->first;
        alpha_text = pair->second;
    }
    auto parts = split_top_level_ascii_whitespace(rest);
    if (parts.size() != 4) return std::nullopt;
    std::string space = ascii_lowercase(parts[0]);
    auto coords = srgb_to_predefined_space(space, Rgb3{origin->r, origin->g, origin->b});
    if (!coords) return std::nullopt;
    bool xyz = space.starts_with("xyz");
    std::array<std::string_view, 3> names = xyz ? std::array<std::string_view, 3>{"x", "y", "z"}
                                                : std::array<std::string_view, 3>{"r", "g", "b"};
    ChannelTable table{{{names[0], (*coords)[0]}, {names[1], (*coords)[1]}, {names[2], (*coords)[2]}, {"alpha", origin->a}}};
    Triple c{};
    for (int i = 0; i < 3; ++i) {
        std::string t = ascii_lowercase(trim_white_space(parts[i + 1]));
        std::optional<float> v;
        if (t == names[i]) v = (*coords)[i];
        else if (t == "none") v = 0.0f;
        else if (auto p = parse_css_percentage(t)) v = p;
        else if (auto n = parse_plain_f32(t)) v = n;
        else v = eval_color_channel_expression(t, table);
        if (!v) return std::nullopt;
        c[i] = *v;
    }
    float alpha = origin->a;
    if (alpha_text) {
        auto a = eval_relative_alpha(*alpha_text, origin->a, table);
        if (!a) return std::nullopt;
        alpha = *a;
    }
    auto rgb = predefined_space_to_srgb(space, c);
    if (!rgb) return std::nullopt;
    return CssColor{rgb->r, rgb->g, rgb->b, alpha};
}

}  // namespace

Rgb3 xyz_d65_to_srgb(const Triple& xyz) {
    Triple lin = mul(kXyzToSrgb, xyz);
    return to_rgb3(each(lin, [](float v) { return std::fmin(std::fmax(srgb_encode(v), 0.0f), 1.0f); }));
}

std::optional<Rgb3> predefined_space_to_srgb(std::string_view name, const Triple& c) {
    auto space = space_of(name);
    if (!space) return std::nullopt;
    switch (*space) {
        case Space::Srgb:
            return to_rgb3(each(c, clamp_unit));
        case Space::SrgbLinear:
            return to_rgb3(each(c, [](float v) { return clamp_unit(srgb_encode(v)); }));
        case Space::DisplayP3:
            return xyz_d65_to_srgb(mul(kP3ToXyz, each(c, srgb_decode)));
        case Space::A98:
            return xyz_d65_to_srgb(mul(kA98ToXyz, each(c, a98_decode)));
        case Space::ProPhoto:
            return xyz_d65_to_srgb(mul(kD50ToD65, mul(kProPhotoToXyzD50, each(c, prophoto_decode))));
        case Space::Rec2020:
            return xyz_d65_to_srgb(mul(kRec2020ToXyz, each(c, rec2020_decode)));
        case Space::XyzD65:
            return xyz_d65_to_srgb(c);
        case Space::XyzD50:
            return xyz_d65_to_srgb(mul(kD50ToD65, c));
    }
    return std::nullopt;
}

std::optional<Triple> srgb_to_predefined_space(std::string_view name, const Rgb3& rgb) {
    auto space = space_of(name);
    if (!space) return std::nullopt;
    if (*space == Space::Srgb) return to_triple(rgb);
    Triple lin = each(to_triple(rgb), srgb_decode);
    if (*space == Space::SrgbLinear) return lin;
    Triple xyz = mul(kSrgbToXyz, lin);
    switch (*space) {
        case Space::XyzD65: return xyz;
        case Space::XyzD50: return mul(kD65ToD50, xyz);
        case Space::DisplayP3: return each(mul(kXyzToP3, xyz), srgb_encode);
        case Space::A98: return each(mul(kXyzToA98, xyz), a98_encode);
        case Space::Rec2020: return each(mul(kXyzToRec2020, xyz), rec2020_encode);
        case Space::ProPhoto: return each(mul(kXyzD50ToProPhoto, mul(kD65ToD50, xyz)), prophoto_encode);
        default: break;
    }
    return std::nullopt;
}

Rgb3 lab_to_srgb(float l, float a, float b) {
    float fy = (l + 16.0f) / 116.0f;
    float fx = fy + a / 500.0f;
    float fz = fy - b / 200.0f;
    auto inv = [](float f) {
        float cube = f * f * f;
        return cube > kLabEpsilon ? cube : (116.0f * f - 16.0f) / kLabKappa;
    };
    Triple xyz{inv(fx) * kLabWhite[0], inv(fy) * kLabWhite[1], inv(fz) * kLabWhite[2]};
    return xyz_d65_to_srgb(mul(kD50ToD65, xyz));
}

Triple srgb_to_lab(const Rgb3& rgb) {
    Triple xyz = mul(kD65ToD50, mul(kSrgbToXyz, each(to_triple(rgb), srgb_decode)));
    auto f = [](float t) { return t > kLabEpsilon ? std::cbrt(t) : (kLabKappa * t + 16.0f) / 116.0f; };
    float fx = f(xyz[0] / kLabWhite[0]), fy = f(xyz[1] / kLabWhite[1]), fz = f(xyz[2] / kLabWhite[2]);
    return Triple{116.0f * fy - 16.0f, 500.0f * (fx - fy), 200.0f * (fy - fz)};
}

Triple srgb_to_oklab(const Rgb3& rgb) {
    Triple lin = each(to_triple(rgb), srgb_decode);
    float l = std::cbrt(0.41222146f * lin[0] + 0.53633255f * lin[1] + 0.051445995f * lin[2]);
    float m = std::cbrt(0.2119035f * lin[0] + 0.6806995f * lin[1] + 0.10739696f * lin[2]);
    float s = std::cbrt(0.08830246f * lin[0] + 0.28171885f * lin[1] + 0.6299787f * lin[2]);
    return Triple{0.21045426f * l + 0.7936178f * m - 0.004072047f * s,
                  1.9779985f * l - 2.4285922f * m + 0.4505937f * s,
                  0.025904037f * l + 0.78277177f * m - 0.80867577f * s};
}

Rgb3 oklab_to_srgb(float lightness, float a, float b) {
    float l = lightness + 0.39633778f * a + 0.21580376f * b;
    float m = lightness - 0.105561346f * a - 0.06385417f * b;
    float s = lightness - 0.08948418f * a - 1.2914855f * b;
    l = l * l * l;
    m = m * m * m;
    s = s * s * s;
    Triple lin{4.0767417f * l - 3.3077116f * m + 0.23096994f * s,
               -1.268438f * l + 2.6097574f * m - 0.34131938f * s,
               -0.0041960864f * l - 0.7034186f * m + 1.7076147f * s};
    return to_rgb3(each(lin, [](float v) { return clamp_unit(srgb_encode(v)); }));
}

std::optional<CssColor> parse_lab_family_color(std::string_view text, bool ok, int depth) {
    if (depth > kMaxValueNesting) return std::nullopt;
    std::string lower = ascii_lowercase(trim_white_space(text));
    LabFlavour f{ok, false};
    std::string_view prefix;
    if (ok) {
        if (lower.starts_with("oklch(")) prefix = "oklch(", f.polar = true;
        else if (lower.starts_with("oklab(")) prefix = "oklab(";
    } else {
        if (lower.starts_with("lch(")) prefix = "lch(", f.polar = true;
        else if (lower.starts_with("lab(")) prefix = "lab(";
    }
    if (prefix.empty()) return std::nullopt;
    auto args_view = extract_function_args(lower, prefix);
    if (!args_view) return std::nullopt;
    std::string args(*args_view);
    if (args.size() >= 5 && args.starts_with("from ")) return relative_lab(args, f, depth + 1);

    std::string_view channel_text = args;
    std::optional<std::string_view> alpha_text;
    if (auto pair = split_top_level_slash_pair(args)) {
        channel_text = pair->first;
        alpha_text = pair->second;
    }
    auto parts = split_top_level_ascii_whitespace(channel_text);
    if (parts.size() != 3) return std::nullopt;
    auto l = is_none(parts[0]) ? std::optional<float>(0.0f) : percent_or_number(parts[0], f.lightness_ref());
    std::optional<float> x, y;
    if (f.polar) {
        x = is_none(parts[1]) ? std::optional<float>(0.0f) : percent_or_number(parts[1], f.chroma_ref());
        y = parse_hue_component(parts[2]);
    } else {
        x = is_none(parts[1]) ? std::optional<float>(0.0f) : percent_or_number(parts[1], f.ab_ref());
        y = is_none(parts[2]) ? std::optional<float>(0.0f) : percent_or_number(parts[2], f.ab_ref());
    }
    if (!l || !x || !y) return std::nullopt;
    float alpha = 1.0f;
    if (alpha_text) {
        auto a = parse_alpha_component(*alpha_text);
        if (!a) return std::nullopt;
        alpha = *a;
    }
    return finish_lab(f, *l, *x, *y, alpha);
}

std::optional<CssColor> parse_color_function(std::string_view text, int depth) {
    if (depth > kMaxValueNesting) return std::nullopt;
    std::string lower = ascii_lowercase(trim_white_space(text));
    auto args_view = extract_function_args(lower, "color(");
    if (!args_view) return std::nullopt;
    std::string args(*args_view);
    if (args.size() >= 5 && args.starts_with("from ")) return relative_color_function(args, depth + 1);
    std::string_view channel_text = args;
    std::optional<std::string_view> alpha_text;
    if (auto pair = split_top_level_slash_pair(args)) {
        channel_text = pair->first;
        alpha_text = pair->second;
    }
    auto parts = split_top_level_ascii_whitespace(channel_text);
    if (parts.size() != 4) return std::nullopt;
    Triple c{};
    for (int i = 0; i < 3; ++i) {
        std::string_view t = trim_white_space(parts[i + 1]);
        std::optional<float> v;
        if (is_none(t)) v = 0.0f;
        else if (auto p = parse_css_percentage(t)) v = p;
        else if (auto n = parse_plain_f32(t); n && std::isfinite(*n)) v = n;
        if (!v) return std::nullopt;
        c[i] = *v;
    }
    float alpha = 1.0f;
    if (alpha_text) {
        auto a = parse_alpha_component(*alpha_text);
        if (!a) return std::nullopt;
        alpha = *a;
    }
    auto rgb = predefined_space_to_srgb(ascii_lowercase(parts[0]), c);
    if (!rgb) return std::nullopt;
    return CssColor{rgb->r, rgb->g, rgb->b, alpha};
}

}  // namespace qm::css
