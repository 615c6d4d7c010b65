#pragma once
// Marks in a drawing that is cut into bands between its text lines: where a paragraph begins
// and ends, where each of its lines starts, and how many lines a cut must leave on either side
// of it (its orphans and widows). Only a canvas that asks for them records them
// (canvas_mark_paragraph_lines); the cut takes them out of the drawing and reads them.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

#include "base/extreme_tree.h"
#include "canvas/canvas.h"
#include "layout/compiled_band_index.h"

namespace qm::layout {

using canvas::Canvas;
using canvas::Pt;

inline constexpr std::string_view kMetaParagraphLinesBegin = "__qm_paragraph_lines_begin";
inline constexpr std::string_view kMetaParagraphLine = "__qm_paragraph_line";
inline constexpr std::string_view kMetaParagraphLinesEnd = "__qm_paragraph_lines_end";

// Each records its mark on a canvas that marks paragraph lines, and nothing on any other.
void begin_paragraph_lines(Canvas& canvas, std::uint32_t orphans, std::uint32_t widows);
void mark_paragraph_line(Canvas& canvas);
void end_paragraph_lines(Canvas& canvas);

struct ParagraphLineMark {
    enum class Kind : std::uint8_t { Begin, Line, End };
    Kind kind = Kind::Line;
    // The command the mark stood before, counted once the marks are taken out.
    std::size_t before = 0;
    std::uint32_t orphans = 2;
    std::uint32_t widows = 2;
};

// Takes the marks out of the commands and answers them in order.
[[nodiscard]] std::vector<ParagraphLineMark> take_paragraph_line_marks(std::vector<canvas::CanvasCommand>& commands);

// A paragraph of a drawing: its orphans and widows and the tops of its lines and how far down
// they reach (to the foot of their descenders), each ascending.
struct MarkedParagraph {
    std::uint32_t orphans = 2;
    std::uint32_t widows = 2;
    std::vector<Pt> line_tops;
    std::vector<Pt> line_bottoms;
};

// The paragraphs of a drawing, found by the stretch of it their lines overlap.
class MarkedParagraphs {
public:
    MarkedParagraphs() = default;
    explicit MarkedParagraphs(std::vector<MarkedParagraph> paragraphs);

    // The highest cut at or above `cut` that leaves every paragraph it parts at least its orphans
    // in lines of the window above the cut, and at least its widows below the cut; a paragraph
    // that cannot be parted so is moved on whole (CSS 2.1 §13.3.2). It falls on the top of a line
    // wherever it moves.
    [[nodiscard]] Pt cut_keeping_orphans_and_widows(const WindowStart& window, Pt cut) const;
    // The same for lines parted by how far down they reach rather than by one cut (cells side by
    // side cut each at its own line): the highest point at or above `parted_at` such that the lines
    // reaching no further down stay, keeping the orphans and widows of every paragraph it parts.
    [[nodiscard]] Pt parting_keeping_orphans_and_widows(const WindowStart& window, Pt parted_at) const;

private:
    // The highest cut at or above `cut` keeping them where a line stays when its value in `ends`
    // (its top or its foot) lies above the cut.
    Pt keeping_orphans_and_widows(const WindowStart& window, Pt cut, std::vector<Pt> MarkedParagraph::*ends) const;
    // In their order, the paragraphs with a line at or below `from` and one above `to`: only
    // those can be parted by a cut between them, so a page's cut reads its own paragraphs, not
    // every paragraph of a tall drawing.
    std::vector<const MarkedParagraph*> overlapping(Pt from, Pt to) const;

    std::vector<MarkedParagraph> paragraphs_;
    // The paragraphs sorted by their first line's top, those tops, and their last lines' tops.
    std::vector<std::size_t> by_first_top_;
    std::vector<Pt> first_tops_;
    ExtremeTree<Pt, std::greater<>> last_tops_;
};

}  // namespace qm::layout
