#include "layout/table/cell_text_drawing.h"

#include <cstdio>
#include <optional>
#include <string>

#include "layout/paragraph_line_marks.h"
#include "layout/table/row_layout.h"
#include "layout/table/table_debug.h"
#include "layout/table/table_rows.h"
#include "text/bidi_reorder.h"
#include "text/font_resolution.h"
#include "text/line_alignment.h"
#include "text/line_decorations.h"
#include "text/line_metrics.h"
#include "text/paragraph.h"
#include "text/text_constraint.h"
#include "text/text_decorations.h"
#include "text/text_shadows.h"
#include "text/word_break_space.h"

namespace qm::layout {

namespace {

using canvas::kCssPixelMilli;
constexpr std::int64_t kHalfPixelMilli = 375;

const char* vertical_align_name(InlineAlignKind kind) {
    switch (kind) {
        case InlineAlignKind::Baseline: return "Baseline";
        case InlineAlignKind::BaselineShift: return "BaselineShift";
        case InlineAlignKind::Top: return "Top";
        case InlineAlignKind::TextTop: return "TextTop";
        case InlineAlignKind::Middle: return "Middle";
        case InlineAlignKind::TextBottom: return "TextBottom";
        case InlineAlignKind::Bottom: return "Bottom";
    }
    return "Baseline";
}

std::string vertical_align_debug(const CellVerticalAlign& align) {
    if (align.kind != InlineAlignKind::BaselineShift) return vertical_align_name(align.kind);
    return "BaselineShift(Pt(I32F32(" + std::to_string(align.shift.raw()) + ")))";
}

// A length rounded to the nearest CSS pixel, ties away from zero.
std::int64_t snap_milli(std::int64_t milli) { return canvas::pt_to_milli(canvas::pt_snap_to_css_pixel(canvas::pt_from_milli(milli))); }

// A descent rounded up to whole CSS pixels (a descent of 0 or less unchanged).
std::int64_t ceil_pixel(std::int64_t milli) {
    if (milli <= 0) return milli;
    return (milli + kCssPixelMilli - 1) / kCssPixelMilli * kCssPixelMilli;
}

Pt fraction_of_size(Pt size, float fraction) { return canvas::pt_from_f32(canvas::pt_to_f32(size) * fraction); }

// The same for every line of the cell's text style at its line height, so worked out once for
// them; primary_font, when given, is the style's primary font.
CellLineMetrics cell_line_metrics(const TableCell& cell, const fonts::SharedName& primary_font) {
    auto compute = [&] {
        const text::ParagraphStyle& style = *cell.text_style;
        const fonts::FontRegistry* registry = cell.font_registry.get();
        const bool odd_leading = text::text_style_vertical_metrics(style, registry, cell.line_height);
        std::int64_t below_top = canvas::pt_to_milli(text::text_style_line_metrics(style, registry, cell.line_height));
        if (odd_leading) below_top -= kHalfPixelMilli;
        if (!style.css_derived) return CellLineMetrics{below_top};
        std::optional<text::ScaledVerticalMetrics> metrics;
        if (registry != nullptr) {
            const fonts::SharedName primary =
                primary_font != nullptr ? primary_font : text::resolve_text_style_fonts(*registry, style).primary;
            metrics = text::scaled_font_vertical_metrics(*registry, *primary, style.font_size);
        }
        const std::int64_t ascent = canvas::pt_to_milli(metrics ? metrics->ascent : fraction_of_size(style.font_size, 0.8f));
        const std::int64_t descent =
            canvas::pt_to_milli(metrics ? metrics->descent : fraction_of_size(style.font_size, 0.2f));
        const std::int64_t snapped_descent = ceil_pixel(descent);
        const std::int64_t leading = canvas::pt_to_milli(cell.line_height) - snap_milli(ascent) - snapped_descent;
        if (leading > 0 && leading % kCssPixelMilli == 0 && (leading / kCssPixelMilli) % 2 == 1 &&
            snapped_descent - descent >= kHalfPixelMilli)
            below_top -= kHalfPixelMilli;
        return CellLineMetrics{snap_milli(below_top)};
    };
    if (cell.style_measures == nullptr) return compute();
    return cell.style_measures->line_metrics(cell.line_height, cell.text_style, cell.font_registry, compute);
}

Pt decoration_width(const text::ParagraphStyle& style, Pt line_width) {
    if (!text::has_decoration_lines(style)) return line_width;
    return pt_nonneg(canvas::pt_add(line_width, style.letter_spacing));
}

}  // namespace

CellLines cell_lines_at(const TableCell& cell, std::uint32_t cell_index, Pt width,
                        const std::vector<CellLines>* prepared_cell_lines) {
    if (prepared_cell_lines != nullptr && cell_index < prepared_cell_lines->size())
        return (*prepared_cell_lines)[cell_index];
    return cell.lines(width);
}

AlignedCellText align_cell_text(const TableFlowable& table, const TableCell& cell, std::uint32_t cell_index,
                                std::uint32_t row_index, const CellContentBox& box,
                                const std::vector<CellLines>* prepared_cell_lines, Pt baseline_shift) {
    AlignedCellText out;
    out.lines = cell_lines_at(cell, cell_index, box.width, prepared_cell_lines);
    out.text_height = pt_times(cell.line_height, out.lines->size());
    if (table_verbose_debug_enabled())
        std::fprintf(stderr, "[table.debug.text] id=%u row=%u cell=%u valign=%s no_wrap=%s\n", table.id, row_index,
                     cell_index, vertical_align_debug(cell.vertical_align).c_str(), debug_bool(cell.no_wrap));
    out.text_y = canvas::pt_add(box.top, cell_content_offset(table, cell, box.height, out.text_height, baseline_shift));
    return out;
}

CellTextLinePosition place_cell_text_line(const TableCell& cell, Pt content_width, Pt text_origin_x, Pt line_top,
                                          const text::ParagraphLine& line, bool centered_collapsed,
                                          const fonts::SharedName& primary_font) {
    const text::ParagraphStyle& style = *cell.text_style;
    CellTextLinePosition out;
    out.width = canvas::pt_min(line.extent, content_width);
    const auto alignment = cell.text_align <= 2 ? static_cast<text::TextAlignment>(cell.text_align)
                                                : text::TextAlignment::Left;
    out.x = canvas::pt_add(text_origin_x, text::aligned_line_offset(content_width, alignment, out.width));
    const std::int64_t offset = cell_line_metrics(cell, primary_font).baseline_offset;
    out.baseline = canvas::pt_add(line_top, canvas::pt_from_milli(offset));
    const auto kind = static_cast<std::uint32_t>(cell.vertical_align.kind);
    if (cell.no_wrap && kind < 3 && centered_collapsed) out.baseline = canvas::pt_sub(out.baseline, canvas::pt_from_milli(250));
    out.draw_y = canvas::pt_sub(out.baseline, style.font_size);
    return out;
}

void draw_cell_text(Canvas& canvas, const TableFlowable& table, const TableCell& cell, const AlignedCellText& text,
                    const CellTextFrame& frame) {
    if (!cell.visible) return;
    const text::ParagraphStyle& style = *cell.text_style;
    canvas::canvas_set_fill_color(canvas, style.color);
    canvas::canvas_set_font_size(canvas, style.font_size);
    if (text.lines->empty()) return;
    // One paragraph and one font resolution draw every line of every cell of the style.
    const std::shared_ptr<const CellTextDrawing> drawing = cell_text_drawing(cell);
    const fonts::FontRegistry* registry = cell.font_registry.get();
    const text::Paragraph& paragraph = drawing->paragraph;
    const text::ResolvedFonts& fonts = drawing->fonts;
    const Pt first_top = canvas::pt_max(frame.content.top, text.text_y);
    Pt line_top = first_top;
    const bool debug = table_verbose_debug_enabled();
    const bool lines_read_as_text = cell_lines_read_as_text(canvas, cell);
    begin_paragraph_lines(canvas, cell.orphans, cell.widows);
    const text::ParagraphLines& lines = *text.lines;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const text::ParagraphLine& line = lines[i];
        mark_paragraph_line(canvas);
        const CellTextLinePosition placed = place_cell_text_line(cell, frame.content.width, frame.content.left,
                                                                 line_top, line, frame.centered_collapsed, fonts.primary);
        if (debug)
            std::fprintf(stderr,
                         "[table.debug.text.geometry] id=%u row=%u cell=%u cell_y_pt=%s cell_height_pt=%s "
                         "pad_top_pt=%s pad_bottom_pt=%s content_height_pt=%s font_size_pt=%s line_height_pt=%s "
                         "text_y_pt=%s baseline_pt=%s draw_y_pt=%s\n",
                         table.id, frame.row_index, frame.cell_index, debug_points(frame.cell_y).c_str(),
                         debug_points(frame.cell_height).c_str(), debug_points(frame.inset_top).c_str(),
                         debug_points(frame.inset_bottom).c_str(), debug_points(frame.content.height).c_str(),
                         debug_points(style.font_size).c_str(), debug_points(cell.line_height).c_str(),
                         debug_points(text.text_y).c_str(), debug_points(placed.baseline).c_str(),
                         debug_points(placed.draw_y).c_str());
        const Pt width = decoration_width(style, placed.width);
        if (!style.text_shadows.empty())
            text::draw_text_shadows(canvas, paragraph, placed.x, placed.draw_y, line.text, width);
        text::draw_text_decorations(registry, style, fonts, canvas, placed.x, placed.draw_y, width, line.text, false);
        text::emit_text_constraint_meta(canvas, frame.content.left, frame.content.width, placed.width, line.width,
                                        style.letter_spacing, style.word_spacing, style.css_derived, cell.text_align);
        const bool word_break_after = i + 1 < lines.size() && text::word_break_before(cell.text, lines[i + 1].source_start);
        const bool space_after = text::draws_word_break_space(canvas, line, word_break_after);
        if (lines_read_as_text) text::begin_bidi_line_reading(canvas, line.text, space_after);
        draw_table_cell_text(paragraph, canvas, placed.x, placed.draw_y, line.text, registry != nullptr ? &fonts : nullptr);
        if (space_after) text::draw_word_break_space(canvas, paragraph, line, placed.x, placed.draw_y);
        if (lines_read_as_text) canvas::canvas_end_tag(canvas);
        text::draw_text_decorations(registry, style, fonts, canvas, placed.x, placed.draw_y, width, line.text, true);
        line_top = canvas::pt_add(line_top, cell.line_height);
    }
    end_paragraph_lines(canvas);
}

bool cell_lines_read_as_text(const Canvas& canvas, const TableCell& cell) {
    return text::bidi_line_read_as_text(canvas, *cell.text_style, cell.text);
}

text::Paragraph cell_text_paragraph(const TableCell& cell) {
    text::Paragraph paragraph = text::Paragraph::from_text(std::string(), *cell.text_style);
    paragraph.font_registry = cell.font_registry;
    return paragraph;
}

std::shared_ptr<const CellTextDrawing> cell_text_drawing(const TableCell& cell) {
    auto make = [&] {
        auto made = std::make_shared<CellTextDrawing>();
        made->style = cell.text_style;
        made->registry = cell.font_registry;
        made->paragraph = cell_text_paragraph(cell);
        if (cell.font_registry != nullptr)
            made->fonts = text::resolve_text_style_fonts(*cell.font_registry, *cell.text_style);
        return std::shared_ptr<const CellTextDrawing>(std::move(made));
    };
    if (cell.style_measures == nullptr) return make();
    std::shared_ptr<const CellTextDrawing> kept = cell.style_measures->drawing(make);
    if (kept->style == cell.text_style && kept->registry == cell.font_registry) return kept;
    return make();
}

void draw_table_cell_text(const text::Paragraph& paragraph, Canvas& canvas, Pt x, Pt y, std::string_view text,
                          const text::ResolvedFonts* fonts) {
    // A cell's line is drawn as a paragraph's line is: in visual order, tabs at their stops,
    // small capitals reduced, font runs with their fallback trace and spacing.
    text::bidi_reorder_runs(canvas, paragraph, x, y, text, fonts);
}

}  // namespace qm::layout
