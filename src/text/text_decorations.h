#pragma once
// The CSS text decorations of one painted line: overline and underline before the glyphs,
// line-through after them. Styles derived from CSS follow the CSS pixel rules; styles built
// directly take their geometry from the primary face's metrics.

#include <optional>
#include <string_view>

#include "canvas/canvas.h"
#include "fonts/registry.h"
#include "text/paragraph_style.h"
#include "text/resolved_fonts.h"

namespace qm::text {

// Thickness and centre offset below the baseline (negative above it) of the three lines.
struct DecorationGeometry {
    canvas::Pt overline_thickness, overline_offset;
    canvas::Pt underline_thickness, underline_offset;
    canvas::Pt line_through_thickness, line_through_offset;
    friend bool operator==(const DecorationGeometry&, const DecorationGeometry&) = default;
};

[[nodiscard]] DecorationGeometry decoration_geometry(const fonts::FontRegistry* registry, const ParagraphStyle& style,
                                                     const ResolvedFonts& fonts);

// y is the line's text y (baseline at y + font size); text is the painted line, for skip-ink.
void draw_text_decorations(const fonts::FontRegistry* registry, const ParagraphStyle& style, const ResolvedFonts& fonts,
                           canvas::Canvas& canvas, canvas::Pt x, canvas::Pt y, canvas::Pt width,
                           std::optional<std::string_view> text, bool after_text);

}  // namespace qm::text
