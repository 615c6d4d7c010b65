#pragma once
// The faces of SVG text: family names mapped to registered or standard faces, a style resolved
// to one face name, and text widths. Text is measured as whole chunks; there is no shaping here.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "svg/model.h"

namespace qm::fonts {
struct FontRegistry;
}

namespace qm::svg {

// Where SVG text finds its faces. Without a registry text is drawn in a standard face and
// measured with its widths, and never gets a synthetic bold or slant.
struct SvgFonts {
    const fonts::FontRegistry* registry = nullptr;
};

// The face of a family (already mapped) for a weight and style, as paragraph text resolves its
// primary face: a registered family itself, else the standard face's variant.
[[nodiscard]] std::string resolve_svg_face(std::string_view family, std::uint16_t weight, FontStyle style,
                                           const SvgFonts& fonts);

// A registered family unchanged; otherwise the common names of the standard faces mapped to
// "Helvetica", "Times-Roman" or "Courier"; any other name trimmed of white space and quotes.
[[nodiscard]] std::string map_svg_font_family(std::string_view family, const fonts::FontRegistry* registry);
// The face of a style: its resolved name, or its first family mapped and resolved (the other
// families only serve glyph fallback, which SVG text does not do).
[[nodiscard]] std::string resolve_svg_font_name(const SvgStyle& style, const SvgFonts& fonts);
// The advance of a text chunk in the style's face and size, in user units.
[[nodiscard]] float measure_svg_text_width(std::string_view text, const SvgStyle& style, const SvgFonts& fonts);

}  // namespace qm::svg
