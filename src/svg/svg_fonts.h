#pragma once
// The faces of SVG text: family names mapped to registered or standard faces, a style resolved
// to one face name, and text widths. Text is measured as whole chunks; there is no shaping here.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "svg/model.h"

namespace qm::fonts {
struct FontRegistry;
}

namespace qm::svg {

// What a face is asked for: the families (already mapped) in priority order, the weight and
// the style.
struct SvgFontRequest {
    std::vector<std::string> families;
    std::uint16_t weight = 400;
    FontStyle style;
};
// Gives the name of the primary face for a request (the paragraph's font resolution).
using SvgFontResolver = std::function<std::string(const SvgFontRequest&)>;

// Where SVG text finds its faces. Without a registry text is measured at 0.6 em per character
// and never gets a synthetic bold or slant; without a resolver the primary family is the face.
struct SvgFonts {
    const fonts::FontRegistry* registry = nullptr;
    SvgFontResolver resolve;
};

// A registered family unchanged; otherwise the common names of the standard faces mapped to
// "Helvetica", "Times-Roman" or "Courier"; any other name trimmed of white space and quotes.
[[nodiscard]] std::string map_svg_font_family(std::string_view family, const fonts::FontRegistry* registry);
// The face of a style: its resolved name, or its family list mapped and resolved.
[[nodiscard]] std::string resolve_svg_font_name(const SvgStyle& style, const SvgFonts& fonts);
// The advance of a text chunk in the style's face and size, in user units.
[[nodiscard]] float measure_svg_text_width(std::string_view text, const SvgStyle& style, const SvgFonts& fonts);

}  // namespace qm::svg
