#include "text/line_decorations.h"

#include "text/font_resolution.h"
#include "text/text_decorations.h"

namespace qm::text {

bool has_decoration_lines(const ParagraphStyle& style) {
    return style.underline || style.overline || style.line_through || style.outer_decorations != nullptr;
}

void draw_line_decorations(canvas::Canvas& canvas, const Paragraph& paragraph, const ParagraphStyle& style,
                           canvas::Pt x, canvas::Pt y, canvas::Pt width, std::string_view text, bool after_text) {
    const fonts::FontRegistry* registry = paragraph.font_registry.get();
    const ResolvedFonts fonts = registry != nullptr ? resolve_text_style_fonts(*registry, style) : ResolvedFonts{};
    draw_text_decorations(registry, style, fonts, canvas, x, canvas::pt_add(y, paragraph.decoration_offset), width, text,
                          after_text);
}

}  // namespace qm::text
