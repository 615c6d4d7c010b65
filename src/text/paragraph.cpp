#include "text/paragraph.h"

#include <utility>

namespace qm::text {

Paragraph Paragraph::from_text(std::string text, ParagraphStyle style) {
    Paragraph p;
    p.text = std::move(text);
    p.style = std::move(style);
    return p;
}

Paragraph Paragraph::derive_with_text(std::string new_text, ParagraphStyle new_style, bool continuation) const {
    Paragraph copy;
    copy.text = std::move(new_text);
    copy.style = std::move(new_style);
    copy.font_registry = font_registry;
    copy.is_continuation = continuation;
    copy.no_wrap = no_wrap;
    copy.preserve_spaces = preserve_spaces;
    copy.break_spaces = break_spaces;
    copy.decoration_offset = decoration_offset;
    return copy;
}

Paragraph Paragraph::with_font_registry(std::shared_ptr<const fonts::FontRegistry> registry) && {
    font_registry = std::move(registry);
    return std::move(*this);
}

bool Paragraph::first_line_style_in_force() const {
    return first_line_style != nullptr && !initial_letter.has_value() &&
           style.writing_mode == style::WritingMode::HorizontalTb;
}

const ParagraphStyle& Paragraph::line_style(std::size_t index) const {
    return index == 0 && first_line_style_in_force() ? first_line_style->style : style;
}

std::vector<std::string> Paragraph::line_texts(canvas::Pt width) const {
    const SharedLines lines = layout_lines(width);
    std::vector<std::string> out;
    out.reserve(lines->size());
    for (const ParagraphLine& line : *lines) out.push_back(line.text);
    return out;
}

}  // namespace qm::text
