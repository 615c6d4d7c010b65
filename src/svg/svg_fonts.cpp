#include "svg/svg_fonts.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "base/keyword_text.h"
#include "base/numeric.h"
#include "canvas/pt.h"
#include "fonts/registry.h"
#include "fonts/text_width.h"
#include "text/font_resolution.h"
#include "svg/words.h"

namespace qm::svg {

namespace {


struct FamilyAlias {
    std::string_view key;
    std::string_view face;
};

constexpr FamilyAlias kStandardFamilies[] = {
    {"arial", "Helvetica"},          {"arialmt", "Helvetica"},     {"helvetica", "Helvetica"},
    {"helveticaneue", "Helvetica"},  {"sansserif", "Helvetica"},   {"systemui", "Helvetica"},
    {"times", "Times-Roman"},        {"serif", "Times-Roman"},     {"timesroman", "Times-Roman"},
    {"timesnewroman", "Times-Roman"}, {"courier", "Courier"},      {"couriernew", "Courier"},
    {"monospace", "Courier"},
};

}  // namespace

std::string map_svg_font_family(std::string_view family, const fonts::FontRegistry* registry) {
    const std::string_view name = trim_space_and_quotes(family);
    if (name.empty()) return "Helvetica";
    if (registry != nullptr && fonts::font_registry_lookup(*registry, name) != nullptr) return std::string(name);
    const std::string key = fonts::compact_font_key(name);
    if (key.size() >= 5 && key.size() <= 13)
        for (const auto& alias : kStandardFamilies)
            if (alias.key == key) return std::string(alias.face);
    return std::string(name);
}

std::string resolve_svg_face(std::string_view family, std::uint16_t weight, FontStyle style, const SvgFonts& fonts) {
    return *text::resolve_font_variant_name(fonts.registry, text::SharedString(std::string(family)), weight, style);
}

std::string resolve_svg_font_name(const SvgStyle& style, const SvgFonts& fonts) {
    if (style.resolved_font_name) return *style.resolved_font_name;
    const std::string_view first = std::string_view(style.font_family).substr(0, style.font_family.find(','));
    // An empty first family names the default face.
    const std::string family = map_svg_font_family(trim_white_space(first).empty() ? "Helvetica" : first, fonts.registry);
    return resolve_svg_face(family, style.font_weight, style.font_style, fonts);
}

float measure_svg_text_width(std::string_view text, const SvgStyle& style, const SvgFonts& fonts) {
    const float size = nan_max(style.font_size, 0.0f);
    const std::string face = resolve_svg_font_name(style, fonts);
    const canvas::Pt width = fonts::measure_text_width(fonts.registry, face, canvas::pt_from_f32(size), text);
    return canvas::pt_to_f32(width);
}

}  // namespace qm::svg
