#include "css/value_image.h"

#include <cmath>
#include <string>

#include "base/keyword_text.h"
#include "css/gradient_functions.h"
#include "css/image_set.h"
#include "css/value_length.h"
#include "css/value_position.h"
#include "css/value_split.h"

namespace qm::css {
namespace {

constexpr std::uint8_t kNone = 255;

std::optional<RepeatStyle> repeat_word(std::string_view w) {
    if (w == "repeat") return RepeatStyle::Repeat;
    if (w == "no-repeat") return RepeatStyle::NoRepeat;
    if (w == "space") return RepeatStyle::Space;
    if (w == "round") return RepeatStyle::Round;
    return std::nullopt;
}

bool negative_length(const CssLength& l) {
    using K = CssLength::Kind;
    switch (l.kind()) {
        case K::Absolute: return l.absolute_value() < Pt{};
        case K::Percent:
        case K::Em:
        case K::Rem: return l.factor() < 0 || std::isnan(l.factor());
        default: return false;
    }
}

template <typename T, typename Reader>
std::vector<T> read_layers(std::string_view text, Reader read) {
    std::vector<T> out;
    for (const auto& part : split_top_level_commas(text)) {
        if (auto v = read(part)) out.push_back(std::move(*v));
    }
    return out;
}

}  // namespace

std::optional<CssImage> parse_css_url_or_none(std::string_view text) {
    std::string_view t = trim_white_space(text);
    if (t.empty()) return std::nullopt;
    std::string lower = ascii_lowercase(t);
    if (lower == "none" || lower.size() < 4 || !lower.starts_with("url(") || t.back() != ')') return std::nullopt;
    std::string_view rest = trim_white_space(t.substr(4, t.size() - 5));
    if (rest.empty()) return std::nullopt;
    // The address, or the string holding it, ends the url(): text after it is not part of one.
    const std::size_t held_end = held_text_ranges(t).front().second;
    if (held_end < t.size() && trim_white_space(t.substr(held_end)) != ")") return std::nullopt;
    if (rest.size() >= 2 && (rest.front() == '\'' || rest.front() == '"') && rest.back() == rest.front())
        rest = trim_white_space(rest.substr(1, rest.size() - 2));
    if (rest.empty()) return std::nullopt;
    return CssImage{CssImage::Image{SharedString(std::string(rest))}};
}

std::optional<CssImage> parse_image_or_none(std::string_view text) {
    std::string_view t = trim_white_space(text);
    if (t.size() == 4 && ascii_lowercase(t) == "none") return CssImage{CssImage::None{}};
    if (auto v = parse_css_url_or_none(text)) return v;
    if (auto v = parse_image_set(text)) return v;
    if (auto v = parse_linear_gradient(text)) return v;
    if (auto v = parse_radial_gradient(text)) return v;
    return parse_conic_gradient(text);
}

std::vector<CssImage> parse_image_value(std::string_view text) {
    return read_layers<CssImage>(text, [](std::string_view p) { return parse_image_or_none(p); });
}

std::uint8_t parse_box_keyword(std::string_view text) {
    std::string t = ascii_lowercase(trim_white_space(text));
    if (t == "border-box") return 0;
    if (t == "padding-box") return 1;
    if (t == "content-box") return 2;
    return kNone;
}

std::vector<std::uint8_t> parse_background_clip(std::string_view text) {
    // Components that are no box keyword are skipped.
    return read_layers<std::uint8_t>(text, [](std::string_view p) -> std::optional<std::uint8_t> {
        std::uint8_t b = parse_box_keyword(p);
        if (b == kNone) return std::nullopt;
        return b;
    });
}

std::vector<std::uint8_t> parse_background_origin(std::string_view text) { return parse_background_clip(text); }

std::optional<BackgroundSize> parse_bg_size_layer(std::string_view text) {
    using Mode = BackgroundSize::Mode;
    std::string_view trimmed = trim_white_space(text);
    if (trimmed.empty()) return std::nullopt;
    std::string t = ascii_lowercase(trimmed);
    const CssLength autos = CssLength::keyword(CssLength::Kind::Auto);
    if (t == "cover") return BackgroundSize{autos, autos, Mode::Cover};
    if (t == "contain") return BackgroundSize{autos, autos, Mode::Contain};
    auto words = split_top_level_whitespace(t);
    if (words.empty() || words.size() > 2) return std::nullopt;
    CssLength sizes[2] = {autos, autos};
    for (std::size_t i = 0; i < words.size(); ++i) {
        if (words[i] == "auto") continue;
        auto l = parse_css_length(words[i]);
        if (!l || negative_length(*l)) return std::nullopt;
        sizes[i] = *l;
    }
    return BackgroundSize{sizes[0], sizes[1], Mode::Explicit};
}

std::vector<BackgroundSize> parse_background_size(std::string_view text) {
    return read_layers<BackgroundSize>(text, [](std::string_view p) { return parse_bg_size_layer(p); });
}

BackgroundRepeat parse_bg_repeat_layer(std::string_view text) {
    const BackgroundRepeat none{static_cast<RepeatStyle>(kNone), RepeatStyle::Repeat};
    std::string t = ascii_lowercase(trim_white_space(text));
    if (t.empty()) return none;
    if (t == "repeat-x" || t == "repeat-inline") return BackgroundRepeat{RepeatStyle::Repeat, RepeatStyle::NoRepeat};
    if (t == "repeat-y" || t == "repeat-block") return BackgroundRepeat{RepeatStyle::NoRepeat, RepeatStyle::Repeat};
    auto words = split_unicode_whitespace(t);
    if (words.empty() || words.size() > 2) return none;
    auto x = repeat_word(words[0]);
    auto y = words.size() == 2 ? repeat_word(words[1]) : x;
    if (!x || !y) return none;
    return BackgroundRepeat{*x, *y};
}

std::vector<BackgroundRepeat> parse_background_repeat(std::string_view text) {
    return read_layers<BackgroundRepeat>(text, [](std::string_view p) -> std::optional<BackgroundRepeat> {
        BackgroundRepeat r = parse_bg_repeat_layer(p);
        if (static_cast<std::uint8_t>(r.x) == kNone) return std::nullopt;
        return r;
    });
}

std::vector<BackgroundPosition> parse_position_list(std::string_view text) {
    return read_layers<BackgroundPosition>(text, [](std::string_view p) { return parse_background_position(p); });
}

std::uint8_t parse_border_image_repeat_keyword(std::string_view word) {
    std::string t = ascii_lowercase(trim_white_space(word));
    if (t == "stretch") return 0;
    if (t == "repeat") return 1;
    if (t == "round") return 2;
    if (t == "space") return 3;
    return kNone;
}

}  // namespace qm::css
