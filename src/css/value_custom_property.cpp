#include "css/value_custom_property.h"

#include <string>
#include <vector>

#include "base/keyword_text.h"
#include "css/value_color.h"
#include "css/value_font.h"
#include "css/value_length.h"

namespace qm::css {

void file_custom_property(style::CustomMapRefs maps, std::string_view name, std::string_view value) {
    const std::string key = ascii_lowercase(name);
    maps.erase(key);
    const std::string_view v = trim_white_space(value);
    style::insert_custom(maps.custom_declared, key, std::string(v));
    if (auto c = parse_css_color(v)) {
        float a = std::min(std::max(c->a, 0.0f), 1.0f);
        style::insert_custom(maps.custom_colors, key, canvas::Color{c->r, c->g, c->b});
        style::insert_custom(maps.custom_alphas, key, a);
        return;
    }
    if (auto rgb = parse_rgb_triplet(v)) {
        style::insert_custom(maps.custom_colors, key, *rgb);
        style::insert_custom(maps.custom_alphas, key, 1.0f);
        return;
    }
    const std::string lower = ascii_lowercase(v);
    if (lower.find("var(") != std::string::npos) {
        style::insert_custom(maps.custom_unparsed, key, lower);
        return;
    }
    if (auto l = parse_css_length(v)) {
        style::insert_custom(maps.custom_lengths, key, *l);
        return;
    }
    if (auto families = parse_css_font_family(v)) {
        style::insert_custom(maps.custom_font_families, key, std::move(*families));
        return;
    }
    style::insert_custom(maps.custom_unparsed, key, lower);
}

}  // namespace qm::css
