#pragma once
// The text of a table cell on the canvas: its lines fetched for the content box and aligned
// vertically, each line placed (alignment, baseline on the CSS pixel grid for CSS-derived
// styles) and painted with shadows, decorations and its glyphs.

#include <cstdint>
#include <vector>

#include "canvas/canvas.h"
#include "fonts/font_runs.h"
#include "layout/table/table_flowable.h"
#include "text/paragraph.h"
#include "text/resolved_fonts.h"

namespace qm::layout {

// The content box of a cell (never negative in size; its edges move by the full insets).
struct CellContentBox {
    Pt left;
    Pt top;
    Pt width;
    Pt height;
};

struct AlignedCellText {
    CellLines lines;
    Pt text_height;
    // The top of the text block; above the content box when the text is taller.
    Pt text_y;
};

// A cell's lines at the width of its content box: the prepared ones of its row when there are.
[[nodiscard]] CellLines cell_lines_at(const TableCell& cell, std::uint32_t cell_index, Pt width,
                                      const std::vector<CellLines>* prepared_cell_lines);

// baseline_shift: how far a baseline-aligned cell's text moves down to its row's baseline.
[[nodiscard]] AlignedCellText align_cell_text(const TableFlowable& table, const TableCell& cell,
                                              std::uint32_t cell_index, std::uint32_t row_index,
                                              const CellContentBox& box,
                                              const std::vector<CellLines>* prepared_cell_lines,
                                              Pt baseline_shift = Pt{});

struct CellTextLinePosition {
    Pt x;
    Pt width;
    Pt baseline;
    Pt draw_y;  // baseline - font size: the y of the line's text
};

// primary_font: the family the cell's style resolves to, when the caller has resolved it.
[[nodiscard]] CellTextLinePosition place_cell_text_line(const TableCell& cell, Pt content_width, Pt text_origin_x,
                                                        Pt line_top, const text::ParagraphLine& line,
                                                        bool centered_collapsed,
                                                        const fonts::SharedName& primary_font = nullptr);

// What the row driver knows of the cell when its text is painted.
struct CellTextFrame {
    Pt cell_y;
    Pt cell_height;
    Pt inset_top;     // padding + border
    Pt inset_bottom;
    CellContentBox content;
    bool centered_collapsed = false;
    std::uint32_t row_index = 0;
    std::uint32_t cell_index = 0;
};

// Paints every line of an aligned text cell; nothing for a cell that is not visible.
void draw_cell_text(Canvas& canvas, const TableFlowable& table, const TableCell& cell, const AlignedCellText& text,
                    const CellTextFrame& frame);

// The paragraph a cell's lines are drawn as: its text style and registry, no text of its own.
[[nodiscard]] text::Paragraph cell_text_paragraph(const TableCell& cell);
// Whether the cell's lines are drawn as elements that read as their text (text::bidi_line_read_as_text).
[[nodiscard]] bool cell_lines_read_as_text(const Canvas& canvas, const TableCell& cell);

// What a cell's lines are drawn with, made for the style and registry it names.
struct CellTextDrawing {
    std::shared_ptr<const text::ParagraphStyle> style;
    std::shared_ptr<const fonts::FontRegistry> registry;
    text::Paragraph paragraph;
    text::ResolvedFonts fonts;  // empty without a registry
};

// The cell's record: the one its text style's measures keep when that was made for the cell's
// style and registry, else one of its own.
[[nodiscard]] std::shared_ptr<const CellTextDrawing> cell_text_drawing(const TableCell& cell);

// One line's glyphs at (x, y) (y the top of the em box), as a line of the cell's paragraph: in
// visual order, tabs moved to tab stops, small capitals, font runs with their fallback trace and
// spacing. fonts: the paragraph's style resolved, when the caller has it.
void draw_table_cell_text(const text::Paragraph& paragraph, Canvas& canvas, Pt x, Pt y, std::string_view text,
                          const text::ResolvedFonts* fonts = nullptr);

}  // namespace qm::layout
