#include "text/word_break_space.h"

#include "text/run_drawing.h"
#include "text/text_measure.h"

namespace qm::text {

bool draws_word_break_space(const canvas::Canvas& canvas, const ParagraphLine& line, bool word_break_after) {
    return word_break_after && canvas.draws_word_spaces() && !line.text.empty() && line.text.back() != ' ';
}

void draw_word_break_space(canvas::Canvas& canvas, const Paragraph& paragraph, const ParagraphLine& line,
                           canvas::Pt line_x, canvas::Pt text_y) {
    const bool rtl = paragraph.style->direction == style::Direction::Rtl;
    const canvas::Pt space_x = rtl ? canvas::pt_sub(line_x, measure_text_segment(paragraph, " "))
                                   : canvas::pt_add(line_x, line.width);
    draw_runs_with_font_fallback(canvas, paragraph, space_x, text_y, " ", DrawDirection::None);
}

}  // namespace qm::text
