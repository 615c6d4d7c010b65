#include "text/line_alignment.h"

namespace qm::text {

canvas::Pt aligned_line_offset(canvas::Pt available, TextAlignment alignment, canvas::Pt line_width) {
    if (alignment != TextAlignment::Center && alignment != TextAlignment::Right) return canvas::Pt{};
    const i128 slack = i128{canvas::pt_to_milli(available)} - canvas::pt_to_milli(line_width);
    if (slack <= 0) return canvas::Pt{};
    return canvas::pt_from_milli(alignment == TextAlignment::Center ? (slack + 1) / 2 : slack);
}

}  // namespace qm::text
