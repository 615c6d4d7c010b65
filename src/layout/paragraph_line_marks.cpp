#include "layout/paragraph_line_marks.h"

#include <algorithm>
#include <charconv>
#include <optional>
#include <string>
#include <utility>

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

MarkedParagraphs::MarkedParagraphs(std::vector<MarkedParagraph> paragraphs) : paragraphs_(std::move(paragraphs)) {
    std::erase_if(paragraphs_, [](const MarkedParagraph& paragraph) { return paragraph.line_tops.empty(); });
    by_first_top_.resize(paragraphs_.size());
    for (std::size_t at = 0; at < paragraphs_.size(); ++at) by_first_top_[at] = at;
    std::stable_sort(by_first_top_.begin(), by_first_top_.end(), [this](std::size_t a, std::size_t b) {
        return paragraphs_[a].line_tops.front() < paragraphs_[b].line_tops.front();
    });
    std::vector<Pt> last_tops;
    first_tops_.reserve(paragraphs_.size());
    last_tops.reserve(paragraphs_.size());
    for (const std::size_t at : by_first_top_) {
        first_tops_.push_back(paragraphs_[at].line_tops.front());
        last_tops.push_back(paragraphs_[at].line_tops.back());
    }
    last_tops_ = ExtremeTree<Pt, std::greater<>>(last_tops);
}

std::vector<const MarkedParagraph*> MarkedParagraphs::overlapping(Pt from, Pt to) const {
    const auto end =
        static_cast<std::size_t>(std::lower_bound(first_tops_.begin(), first_tops_.end(), to) - first_tops_.begin());
    const auto reaches = [from](Pt last_top) { return from <= last_top; };
    std::vector<std::size_t> found;
    for (std::size_t at = last_tops_.first_passing(0, end, reaches); at != end;
         at = last_tops_.first_passing(at + 1, end, reaches)) {
        found.push_back(by_first_top_[at]);
    }
    std::sort(found.begin(), found.end());
    std::vector<const MarkedParagraph*> paragraphs;
    paragraphs.reserve(found.size());
    for (const std::size_t at : found) paragraphs.push_back(&paragraphs_[at]);
    return paragraphs;
}

Pt MarkedParagraphs::cut_keeping_orphans_and_widows(const WindowStart& window, Pt cut) const {
    return keeping_orphans_and_widows(window, cut, &MarkedParagraph::line_tops);
}

Pt MarkedParagraphs::parting_keeping_orphans_and_widows(const WindowStart& window, Pt parted_at) const {
    // A line stays when its foot lies at or above the point: above the point one milli-point lower.
    const Pt step = canvas::pt_from_milli(1);
    return canvas::pt_sub(
        keeping_orphans_and_widows(window, canvas::pt_add(parted_at, step), &MarkedParagraph::line_bottoms), step);
}

Pt MarkedParagraphs::keeping_orphans_and_widows(const WindowStart& window, Pt cut,
                                                std::vector<Pt> MarkedParagraph::*ends) const {
    // The cut only moves up, to a line in the window: a paragraph it can part has a line above
    // the cut and one at or below the window's top.
    const std::vector<const MarkedParagraph*> parted = overlapping(window.top, cut);
    Pt chosen = cut;
    // A paragraph moved on may leave one read before it too few lines above the cut.
    for (bool moved = true; moved;) {
        moved = false;
        for (const MarkedParagraph* paragraph : parted) {
            const std::vector<Pt>& tops = paragraph->line_tops;
            const std::vector<Pt>& line_ends = paragraph->*ends;
            auto in_window = std::lower_bound(tops.begin(), tops.end(), window.top) - tops.begin();
            if (window.shown_before) {
                const std::vector<Pt>& feet = paragraph->line_bottoms;
                in_window = std::max(in_window, std::upper_bound(feet.begin(), feet.end(), *window.shown_before) - feet.begin());
            }
            const auto first = line_ends.begin() + in_window;
            const auto next = std::lower_bound(first, line_ends.end(), chosen);
            const auto above = static_cast<std::size_t>(next - first);
            const auto below = static_cast<std::size_t>(line_ends.end() - next);
            if (above == 0 || below == 0) continue;
            // Lines move on until the widows are there, then the whole paragraph if too few stay.
            const std::size_t short_of_widows = paragraph->widows - std::min<std::size_t>(paragraph->widows, below);
            std::size_t kept = above - std::min(above, short_of_widows);
            if (kept < std::max<std::uint32_t>(paragraph->orphans, 1)) kept = 0;
            if (kept < above) {
                chosen = *(first + static_cast<std::ptrdiff_t>(kept));
                moved = true;
            }
        }
    }
    return chosen;
}

}  // namespace qm::layout
