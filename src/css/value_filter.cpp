#include "css/value_filter.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "base/keyword_text.h"
#include "css/value_angle.h"
#include "css/value_calc.h"
#include "css/value_color.h"
#include "css/value_image.h"
#include "css/value_keywords.h"
#include "css/value_length.h"
#include "css/value_split.h"

namespace qm::css {
namespace {

using canvas::FilterOperation;
using FO = FilterOperation;

constexpr std::array<std::string_view, canvas::kBlendModeCount> kBlendModes = {
    "normal",     "multiply",   "screen",     "overlay",    "darken",     "lighten",
    "color-dodge", "color-burn", "hard-light", "soft-light", "difference", "exclusion",
    "hue",        "saturation", "color",      "luminosity", "plus-lighter", "plus-darker",
};

enum class FilterFunction : std::uint8_t {
    Saturate,
    Grayscale,
    Brightness,
    Contrast,
    Invert,
    Sepia,
    HueRotate,
    Opacity,
    Blur,
    DropShadow,
};

struct FunctionName {
    std::string_view name;
    FilterFunction function;
};

constexpr FunctionName kFilterFunctions[] = {
    {"saturate(", FilterFunction::Saturate},     {"grayscale(", FilterFunction::Grayscale},
    {"brightness(", FilterFunction::Brightness}, {"contrast(", FilterFunction::Contrast},
    {"invert(", FilterFunction::Invert},         {"sepia(", FilterFunction::Sepia},
    {"hue-rotate(", FilterFunction::HueRotate},  {"opacity(", FilterFunction::Opacity},
    {"blur(", FilterFunction::Blur},             {"drop-shadow(", FilterFunction::DropShadow},
};

// An amount: empty is 1, "n%" is n / 100, else a plain finite number.
std::optional<float> amount(std::string_view arguments) {
    if (arguments.empty()) return 1.0f;
    const bool percent = arguments.back() == '%';
    if (percent) arguments = trim_white_space(arguments.substr(0, arguments.size() - 1));
    auto n = parse_plain_f32(arguments);
    if (!n || !std::isfinite(*n)) return std::nullopt;
    return percent ? *n / 100.0f : *n;
}

// 1 - (1 - a)(1 - previous): invert and sepia amounts combined.
float combine_toward_one(float previous, float a) { return 1.0f - (1.0f - a) * (1.0f - previous); }

// Adds one filter function to the chain; false rejects the whole list.
class FilterChain {
public:
    FilterChain(I32F32 font_size, I32F32 root_font_size) : font_size_(font_size), root_font_size_(root_font_size) {}

    bool add(FilterFunction function, std::string_view arguments) {
        switch (function) {
            case FilterFunction::HueRotate: return add_hue_rotate(arguments);
            case FilterFunction::Blur: return add_blur(arguments);
            case FilterFunction::DropShadow: return add_drop_shadow(arguments);
            default: break;
        }
        auto n = amount(arguments);
        if (!n) return false;
        const float unbounded = std::max(*n, 0.0f);
        const float clamped = std::clamp(*n, 0.0f, 1.0f);
        switch (function) {
            case FilterFunction::Saturate: return add_factor(spec_.saturate, unbounded, FO{FO::Saturate{unbounded}});
            case FilterFunction::Grayscale: {
                const float saturation = std::max(0.0f, 1.0f - clamped);
                return add_factor(spec_.saturate, saturation, FO{FO::Saturate{saturation}});
            }
            case FilterFunction::Brightness:
                return add_factor(spec_.brightness, unbounded, FO{FO::Brightness{unbounded}});
            case FilterFunction::Contrast: return add_factor(spec_.contrast, unbounded, FO{FO::Contrast{unbounded}});
            case FilterFunction::Opacity: return add_factor(spec_.opacity, clamped, FO{FO::Opacity{clamped}});
            case FilterFunction::Invert:
                spec_.invert = combine_toward_one(spec_.invert, clamped);
                spec_.operations.push_back(FO{FO::Invert{clamped}});
                return true;
            case FilterFunction::Sepia:
                spec_.sepia = combine_toward_one(spec_.sepia, clamped);
                spec_.operations.push_back(FO{FO::Sepia{clamped}});
                return true;
            default: break;
        }
        QM_PANIC("unhandled filter function");
    }

    bool add_url(std::string_view item) {
        auto url = parse_css_url_or_none(item);
        if (!url) return false;
        spec_.operations.push_back(FO{FO::Url{std::string(std::get<CssImage::Image>(url->value).source.view())}});
        return true;
    }

    PaintFilterSpec take() { return std::move(spec_); }

private:
    // Multiplies a summary factor by the operation's amount. Amounts have no upper bound, so a
    // product can overflow: infinity would turn into NaN at the next zero amount.
    bool add_factor(float& summary, float factor, FilterOperation op) {
        summary *= factor;
        if (!std::isfinite(summary)) return false;
        spec_.operations.push_back(std::move(op));
        return true;
    }

    bool add_hue_rotate(std::string_view arguments) {
        float angle = 0.0f;
        if (!arguments.empty()) {
            auto a = parse_angle(arguments);
            if (!a || !std::isfinite(*a)) return false;
            angle = *a;
        }
        spec_.hue_rotate += angle;
        if (!std::isfinite(spec_.hue_rotate)) return false;
        spec_.operations.push_back(FO{FO::HueRotate{angle}});
        return true;
    }

    bool add_blur(std::string_view arguments) {
        Pt radius;
        if (!arguments.empty()) {
            auto length = parse_css_length(arguments);
            if (!length) return false;
            auto r = resolve_filter_length(*length, font_size_, root_font_size_);
            if (!r || *r < Pt{}) return false;
            radius = *r;
        }
        spec_.blur_radius = canvas::pt_add(spec_.blur_radius, radius);
        spec_.operations.push_back(FO{FO::Blur{radius}});
        return true;
    }

    bool add_drop_shadow(std::string_view arguments) {
        auto shadow = parse_drop_shadow_args(arguments, font_size_, root_font_size_);
        if (!shadow) return false;
        spec_.drop_shadows.push_back(*shadow);
        spec_.operations.push_back(FO{FO::DropShadow{*shadow}});
        return true;
    }

    I32F32 font_size_;
    I32F32 root_font_size_;
    PaintFilterSpec spec_;
};

}  // namespace

std::optional<PaintFilterSpec> parse_filter_list(std::string_view text, I32F32 font_size, I32F32 root_font_size) {
    const std::string_view trimmed = trim_white_space(text);
    if (trimmed.empty()) return std::nullopt;
    const std::string lowered = ascii_lowercase(trimmed);
    if (lowered == "none") return PaintFilterSpec{};
    FilterChain chain(font_size, root_font_size);
    for (const std::string& item : split_top_level_whitespace(lowered)) {
        if (item.empty()) continue;
        if (item.size() < 4) return std::nullopt;
        if (item.starts_with("url(")) {
            if (!chain.add_url(item)) return std::nullopt;
            continue;
        }
        const auto f = std::find_if(std::begin(kFilterFunctions), std::end(kFilterFunctions),
                                    [&](const FunctionName& n) { return item.starts_with(n.name); });
        if (f == std::end(kFilterFunctions)) return std::nullopt;
        auto arguments = extract_function_args(item, f->name);
        if (!arguments || !chain.add(f->function, *arguments)) return std::nullopt;
    }
    return chain.take();
}

std::optional<FilterDropShadowSpec> parse_drop_shadow_args(std::string_view text, I32F32 font_size,
                                                           I32F32 root_font_size) {
    std::vector<CssLength> lengths;
    std::optional<CssColor> color;
    bool current_color = false;
    for (const std::string& token : split_top_level_whitespace(text)) {
        const std::string lowered = ascii_lowercase(token);
        if (lowered == "inset") return std::nullopt;
        if (auto l = parse_css_length(token)) {
            lengths.push_back(*l);
            continue;
        }
        if (color || current_color) return std::nullopt;
        if (lowered == "currentcolor") {
            current_color = true;
            continue;
        }
        color = parse_css_color(token);
        if (!color) return std::nullopt;
    }
    if (lengths.size() < 2 || lengths.size() > 3) return std::nullopt;
    FilterDropShadowSpec shadow;
    auto x = resolve_filter_length(lengths[0], font_size, root_font_size);
    auto y = resolve_filter_length(lengths[1], font_size, root_font_size);
    if (!x || !y) return std::nullopt;
    shadow.offset_x = *x;
    shadow.offset_y = *y;
    if (lengths.size() == 3) {
        auto blur = resolve_filter_length(lengths[2], font_size, root_font_size);
        if (!blur || *blur < Pt{}) return std::nullopt;
        shadow.blur_radius = *blur;
    }
    if (color) {
        shadow.color = canvas::Color{color->r, color->g, color->b};
        shadow.opacity = std::clamp(color->a, 0.0f, 1.0f);
        shadow.color_is_current_color = false;
    }
    return shadow;
}

std::optional<Pt> resolve_filter_length(const CssLength& length, I32F32 font_size, I32F32 root_font_size) {
    using K = CssLength::Kind;
    switch (length.kind()) {
        case K::Absolute: return length.absolute_value();
        case K::Em: return canvas::pt_mul_f32(Pt{font_size}, length.factor());
        case K::Rem: return canvas::pt_mul_f32(Pt{root_font_size}, length.factor());
        case K::Calc: {
            const CalcLength& sum = length.calc_value();
            if (std::fabs(sum.percent) > kZeroCoefficient) return std::nullopt;
            return eval_calc_length(sum, Pt{}, Pt{font_size}, Pt{root_font_size});
        }
        default: return std::nullopt;
    }
}

std::uint8_t parse_blend_mode(std::string_view text) {
    const std::string t = ascii_lowercase(trim_white_space(text));
    for (std::size_t i = 0; i < kBlendModes.size(); ++i)
        if (kBlendModes[i] == t) return static_cast<std::uint8_t>(i);
    return kNoKeyword;
}

}  // namespace qm::css
