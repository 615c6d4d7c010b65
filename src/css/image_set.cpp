#include "css/image_set.h"

#include <cmath>
#include <string>
#include <vector>

#include "base/keyword_text.h"
#include "css/value_calc.h"
#include "css/value_image.h"
#include "css/value_split.h"

namespace qm::css {
namespace {

struct ResolutionUnit {
    std::string_view suffix;
    float dppx;  // dots per CSS pixel for one unit
};

// "dppx" before "x", its suffix. A CSS inch is 96 CSS pixels.
constexpr ResolutionUnit kResolutionUnits[] = {
    {"dppx", 1.0f},
    {"x", 1.0f},
    {"dpi", 0.010416667f},
    {"dpcm", 0.026458332f},
};

std::optional<float> parse_resolution(std::string_view word) {
    const std::string w = ascii_lowercase(word);
    for (const auto& unit : kResolutionUnits) {
        if (!w.ends_with(unit.suffix)) continue;
        auto n = parse_plain_f32(trim_white_space(std::string_view(w).substr(0, w.size() - unit.suffix.size())));
        if (!n) return std::nullopt;
        const float dppx = *n * unit.dppx;
        if (!std::isfinite(dppx) || dppx <= 0.0f) return std::nullopt;
        return dppx;
    }
    return std::nullopt;
}

// A url() or a non-empty quoted string; other images (gradients, none) are no candidates.
std::optional<CssImage> candidate_image(std::string_view word) {
    if (auto url = parse_css_url_or_none(word)) return url;
    if (word.size() >= 3 && (word.front() == '"' || word.front() == '\'') && word.back() == word.front())
        return CssImage{CssImage::Image{SharedString(std::string(word.substr(1, word.size() - 2)))}};
    return std::nullopt;
}

}  // namespace

std::optional<CssImage> parse_image_set(std::string_view text) {
    const std::string_view t = trim_white_space(text);
    if (t.empty() || t.back() != ')') return std::nullopt;
    const std::string lower = ascii_lowercase(t);
    std::size_t open = 0;
    if (lower.starts_with("image-set(")) open = 10;
    else if (lower.starts_with("-webkit-image-set(")) open = 18;
    else return std::nullopt;
    if (t.size() < open + 1) return std::nullopt;

    std::optional<CssImage> best;
    float best_distance = 0.0f;
    for (const auto& part : split_top_level_commas(t.substr(open, t.size() - open - 1))) {
        const auto words = split_top_level_whitespace(part);
        if (words.empty()) continue;
        auto image = candidate_image(words[0]);
        if (!image) continue;
        float distance = 0.0f;  // no usable resolution counts as 1x
        for (std::size_t i = 1; i < words.size(); ++i) {
            if (auto dppx = parse_resolution(words[i])) {
                distance = std::fabs(*dppx - 1.0f);
                break;
            }
        }
        if (!best || distance < best_distance) {
            best = std::move(image);
            best_distance = distance;
        }
    }
    return best;
}

bool is_gradient_value(std::string_view text) {
    const std::string lower = ascii_lowercase(text);
    return lower.find("linear-gradient(") != std::string::npos || lower.find("radial-gradient(") != std::string::npos ||
           lower.find("conic-gradient(") != std::string::npos;
}

bool is_conic_gradient_value(std::string_view text) {
    return ascii_lowercase(text).find("conic-gradient(") != std::string::npos;
}

}  // namespace qm::css
