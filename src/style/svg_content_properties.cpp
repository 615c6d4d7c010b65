#include "style/svg_content_properties.h"

#include <algorithm>
#include <iterator>

#include "base/keyword_text.h"

namespace qm::style {

bool is_svg_content_property(std::string_view n) {
    static constexpr std::string_view kProperties[] = {
        "fill",           "fill-opacity",      "fill-rule",         "stroke",       "stroke-width",
        "stroke-opacity", "stroke-linecap",    "stroke-linejoin",   "stroke-miterlimit",
        "stroke-dasharray", "stroke-dashoffset", "text-anchor",     "marker",       "marker-start",
        "marker-mid",     "marker-end",        "stop-color",        "stop-opacity"};
    return std::find(std::begin(kProperties), std::end(kProperties), n) != std::end(kProperties);
}

bool is_inherited_svg_content_property(std::string_view lowered_name) {
    return is_svg_content_property(lowered_name) && !lowered_name.starts_with("stop-");
}

bool declares_svg_content_property(std::span<const css::Declaration> declarations, bool important) {
    return std::any_of(declarations.begin(), declarations.end(), [&](const css::Declaration& d) {
        return (d.important != 0) == important && is_svg_content_property(ascii_lowercase(d.name));
    });
}

}  // namespace qm::style
