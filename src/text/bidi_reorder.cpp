#include "text/bidi_reorder.h"

#include <string>

#include "fonts/font_text.h"
#include "text/bidi.h"
#include "text/run_drawing.h"
#include "text/text_measure.h"
#include "text/text_spacing.h"

namespace qm::text {
namespace {

// The explicit embedding, override and isolate controls, which are never drawn.
bool is_bidi_control(char32_t c) { return (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069); }

std::string without_bidi_controls(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    fonts::for_each_char(text, [&](char32_t c, std::size_t at, std::size_t length) {
        if (!is_bidi_control(c)) out.append(text.substr(at, length));
    });
    return out;
}

}  // namespace

bool bidi_line_read_as_text(const canvas::Canvas& canvas, const ParagraphStyle& style, std::string_view text) {
    return canvas.records_structure_tags() && !bidi_quick_path(style, text);
}

void begin_bidi_line_reading(canvas::Canvas& canvas, std::string_view line_text, bool space_after) {
    std::string reading = without_bidi_controls(line_text);
    if (std::optional<std::string> stripped = strip_soft_hyphens(reading)) reading = std::move(*stripped);
    if (space_after) reading += ' ';
    canvas::canvas_begin_tag_element_actual_text(canvas, "Span", std::move(reading));
}

bool bidi_quick_path(const ParagraphStyle& style, std::string_view text) {
    if (text.empty()) return true;
    if (style.bidi_mode != 0 || style.direction != style::Direction::Ltr) return false;
    return !has_right_to_left(text);
}

void bidi_reorder_runs(canvas::Canvas& canvas, const Paragraph& paragraph, canvas::Pt x, canvas::Pt y,
                       std::string_view text, const ResolvedFonts* resolved) {
    const ParagraphStyle& style = paragraph.style;
    if (bidi_quick_path(style, text)) {
        draw_runs_with_font_fallback(canvas, paragraph, x, y, text, DrawDirection::None, resolved);
        return;
    }
    const bool rtl = style.direction == style::Direction::Rtl;
    std::string overridden;
    if (style.bidi_mode == 3 || style.bidi_mode == 4) {
        overridden = rtl ? "\xE2\x80\xAE" : "\xE2\x80\xAD";
        overridden.append(text);
        overridden.append("\xE2\x80\xAC");
    }
    const std::string_view analysed = overridden.empty() ? text : std::string_view(overridden);
    const std::optional<std::uint8_t> default_level =
        style.bidi_mode == 5 ? std::nullopt : std::optional<std::uint8_t>(rtl ? 1 : 0);
    const BidiAnalysis analysis = analyze_bidi(analysed, default_level);
    if (analysis.paragraphs.empty()) {
        draw_runs_with_font_fallback(canvas, paragraph, x, y, text, DrawDirection::None, resolved);
        return;
    }
    // Every bidirectional paragraph of the line is drawn, one after the other.
    canvas::Pt pen = x;
    for (const BidiParagraph& bidi_paragraph : analysis.paragraphs) {
        const BidiLine line = reorder_bidi_line(analysed, analysis, bidi_paragraph, bidi_paragraph.start, bidi_paragraph.end);
        for (const BidiRun& run : line.runs) {
            const std::string run_text = without_bidi_controls(analysed.substr(run.start, run.end - run.start));
            if (run_text.empty()) continue;
            const DrawDirection direction = (run.level & 1) != 0 ? DrawDirection::RightToLeft : DrawDirection::LeftToRight;
            draw_runs_with_font_fallback(canvas, paragraph, pen, y, run_text, direction, resolved);
            pen = canvas::pt_add(pen, measure_text_segment(paragraph, run_text));
        }
    }
}

}  // namespace qm::text
