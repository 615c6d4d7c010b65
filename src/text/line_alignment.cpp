#include "text/line_alignment.h"

namespace qm::text {

canvas::Pt aligned_line_offset(canvas::Pt available, TextAlignment alignment, canvas::Pt line_width) {
    if (alignment != TextAlignment::Center && alignment != TextAlignment::Right) return canvas::Pt{};
    const i128 slack = i128{canvas::pt_to_milli(available)} - canvas::pt_to_milli(line_width);
    if (slack <= 0) return canvas::Pt{};
    return canvas::pt_from_milli(alignment == TextAlignment::Center ? (slack + 1) / 2 : slack);
}

TextAlignment line_alignment_of(TextAlignment alignment, std::optional<TextAlignment> last_line, bool rtl,
                                bool ends_paragraph) {
    if (!ends_paragraph) return alignment;
    if (last_line) return *last_line;
    if (alignment == TextAlignment::Justify) return rtl ? TextAlignment::Right : TextAlignment::Left;
    return alignment;
}

}  // namespace qm::text
