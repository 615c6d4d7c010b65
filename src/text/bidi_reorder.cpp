#include "text/bidi_reorder.h"

#include "fonts/font_text.h"
#include "text/run_drawing.h"

namespace qm::text {
namespace {

// Strong right-to-left letters and the explicit controls that open right-to-left text.
bool opens_right_to_left(char32_t c) {
    if (c == 0x202B || c == 0x202E || c == 0x2067 || c == 0x200F || c == 0x061C) return true;
    // Arabic-Indic digits (AN, EN) and Arabic marks (NSM) open nothing.
    if ((c >= 0x0660 && c <= 0x0669) || (c >= 0x06F0 && c <= 0x06F9) || (c >= 0x064B && c <= 0x065F)) return false;
    return (c >= 0x0590 && c <= 0x08FF) || (c >= 0xFB1D && c <= 0xFDFF) || (c >= 0xFE70 && c <= 0xFEFF) ||
           (c >= 0x10800 && c <= 0x10FFF) || (c >= 0x1E800 && c <= 0x1EFFF);
}

}  // namespace

bool bidi_quick_path(const ParagraphStyle& style, std::string_view text) {
    if (text.empty()) return true;
    if (style.bidi_mode != 0 || style.direction != style::Direction::Ltr) return false;
    bool ascii = true;
    for (char c : text) ascii = ascii && static_cast<unsigned char>(c) < 0x80;
    if (ascii) return true;
    bool right_to_left = false;
    fonts::for_each_char(text, [&](char32_t c, std::size_t, std::size_t) {
        right_to_left = right_to_left || opens_right_to_left(c);
    });
    return !right_to_left;
}

void bidi_reorder_runs(canvas::Canvas& canvas, const Paragraph& paragraph, canvas::Pt x, canvas::Pt y,
                       std::string_view text) {
    if (bidi_quick_path(paragraph.style, text)) {
        draw_runs_with_font_fallback(canvas, paragraph, x, y, text, RunDirection::None);
        return;
    }
    // Level runs come with the bidirectional analysis; until then the line is one run in the
    // paragraph's direction.
    const RunDirection direction =
        paragraph.style.direction == style::Direction::Rtl ? RunDirection::RightToLeft : RunDirection::LeftToRight;
    draw_runs_with_font_fallback(canvas, paragraph, x, y, text, direction);
}

}  // namespace qm::text
