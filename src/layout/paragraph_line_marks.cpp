#include "layout/paragraph_line_marks.h"

#include <algorithm>
#include <charconv>
#include <optional>
#include <string>

namespace qm::layout {

void begin_paragraph_lines(Canvas& canvas, std::uint32_t orphans, std::uint32_t widows) {
    if (!canvas.marks_paragraph_lines()) return;
    canvas::canvas_meta_owned(canvas, kMetaParagraphLinesBegin, std::to_string(orphans) + " " + std::to_string(widows));
}

void mark_paragraph_line(Canvas& canvas) {
    if (canvas.marks_paragraph_lines()) canvas::canvas_meta(canvas, kMetaParagraphLine, {});
}

void end_paragraph_lines(Canvas& canvas) {
    if (canvas.marks_paragraph_lines()) canvas::canvas_meta(canvas, kMetaParagraphLinesEnd, {});
}

namespace {

std::optional<ParagraphLineMark::Kind> mark_kind(const canvas::CanvasCommand& command) {
    const auto* meta = command.get_if<canvas::Meta>();
    if (meta == nullptr) return std::nullopt;
    const std::string_view key(meta->key);
    if (key == kMetaParagraphLinesBegin) return ParagraphLineMark::Kind::Begin;
    if (key == kMetaParagraphLine) return ParagraphLineMark::Kind::Line;
    if (key == kMetaParagraphLinesEnd) return ParagraphLineMark::Kind::End;
    return std::nullopt;
}

// "orphans widows" as begin_paragraph_lines writes it.
void read_line_counts(std::string_view text, ParagraphLineMark& mark) {
    const char* end = text.data() + text.size();
    const auto [after_orphans, error] = std::from_chars(text.data(), end, mark.orphans);
    if (error == std::errc{} && after_orphans != end) std::from_chars(after_orphans + 1, end, mark.widows);
}

}  // namespace

std::vector<ParagraphLineMark> take_paragraph_line_marks(std::vector<canvas::CanvasCommand>& commands) {
    std::vector<ParagraphLineMark> marks;
    std::size_t write = 0;
    for (std::size_t read = 0; read < commands.size(); ++read) {
        if (const std::optional<ParagraphLineMark::Kind> kind = mark_kind(commands[read])) {
            ParagraphLineMark mark{*kind, write};
            if (*kind == ParagraphLineMark::Kind::Begin)
                read_line_counts(commands[read].get_if<canvas::Meta>()->value, mark);
            marks.push_back(mark);
            continue;
        }
        if (write != read) commands[write] = std::move(commands[read]);
        ++write;
    }
    commands.erase(commands.begin() + static_cast<std::ptrdiff_t>(write), commands.end());
    return marks;
}

Pt cut_keeping_orphans_and_widows(const std::vector<MarkedParagraph>& paragraphs, Pt window_top, Pt cut) {
    Pt chosen = cut;
    // A paragraph moved on may leave one read before it too few lines above the cut.
    for (bool moved = true; moved;) {
        moved = false;
        for (const MarkedParagraph& paragraph : paragraphs) {
            const std::vector<Pt>& tops = paragraph.line_tops;
            const auto first = std::lower_bound(tops.begin(), tops.end(), window_top);
            const auto next = std::lower_bound(first, tops.end(), chosen);
            const auto above = static_cast<std::size_t>(next - first);
            const auto below = static_cast<std::size_t>(tops.end() - next);
            if (above == 0 || below == 0) continue;
            // Lines move on until the widows are there, then the whole paragraph if too few stay.
            const std::size_t short_of_widows = paragraph.widows - std::min<std::size_t>(paragraph.widows, below);
            std::size_t kept = above - std::min(above, short_of_widows);
            if (kept < std::max<std::uint32_t>(paragraph.orphans, 1)) kept = 0;
            if (kept < above) {
                chosen = *(first + static_cast<std::ptrdiff_t>(kept));
                moved = true;
            }
        }
    }
    return chosen;
}

}  // namespace qm::layout
