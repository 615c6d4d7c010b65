// A paragraph in a vertical writing mode. Its lines, broken for the height, are columns; those
// that do not fit side by side within the width go on in bands below, between which pages cut.
// A column is drawn along its centre line, each upright character placed by its vertical
// metrics and each sideways run drawn as horizontal text turned about its start.

#include <numbers>

#include "fonts/font_text.h"
#include "layout/balanced_search.h"
#include "layout/flowable_records.h"
#include "layout/paragraph_flowable.h"
#include "text/bidi_reorder.h"
#include "text/line_metrics.h"
#include "text/run_drawing.h"
#include "text/text_measure.h"
#include "text/upright_metrics.h"
#include "text/upright_runs.h"

namespace qm::layout {
namespace {

bool columns_from_the_right(style::WritingMode mode) {
    return mode == style::WritingMode::VerticalRl || mode == style::WritingMode::SidewaysRl;
}

}  // namespace

Pt ParagraphFlowable::column_length_limit(Pt avail_h) const {
    if (fragment().column_limit) return *fragment().column_limit;
    // Columns run no longer than a page area holds, whatever room a box of automatic or greater
    // height leaves them.
    const std::optional<Pt> page_area = shortest_page_area();
    return page_area ? canvas::pt_min(avail_h, *page_area) : avail_h;
}

std::vector<ParagraphFlowable::ColumnBand> ParagraphFlowable::column_bands(const LineView& lines, std::size_t n,
                                                                            Pt avail_w, Pt length) const {
    std::vector<ColumnBand> bands;
    for (std::size_t i = 0; i < n; ++i) {
        const Pt thickness = text::paragraph_line_box_height(paragraph_, i);
        if (bands.empty() || canvas::pt_add(bands.back().thickness, thickness) > avail_w) {
            if (!bands.empty() && is_bounded(length)) bands.back().length = pt_max(bands.back().length, length);
            bands.push_back(ColumnBand{i, i, Pt{}, Pt{}});
        }
        ColumnBand& band = bands.back();
        band.end = i + 1;
        band.thickness = canvas::pt_add(band.thickness, thickness);
        band.length = pt_max(band.length, column_length(lines[i].text));
    }
    return bands;
}

WrapSize ParagraphFlowable::wrap_vertical(Pt avail_w, Pt avail_h) const {
    const Pt length = column_length_limit(avail_h);
    const LineView lines = lines_at(length);
    WrapSize size;
    for (const ColumnBand& band : column_bands(lines, line_count(lines), avail_w, length)) {
        size.width = pt_max(size.width, band.thickness);
        size.height = canvas::pt_add(size.height, band.length);
    }
    return size;
}

SplitResult ParagraphFlowable::split_vertical(Pt avail_w, Pt avail_h) const {
    // A part already cut keeps its columns: broken again, its line limit would count other text.
    const Pt length = fragment().column_limit ? *fragment().column_limit : canvas::pt_min(column_length_limit(avail_h), avail_h);
    const LineView lines = lines_at(length);
    const std::size_t n = line_count(lines);
    std::size_t kept = 0;
    Pt used{};
    for (const ColumnBand& band : column_bands(lines, n, avail_w, length)) {
        used = canvas::pt_add(used, band.length);
        if (used > avail_h) break;
        kept = band.end;
    }
    if (kept == 0 || kept >= n) return std::nullopt;
    ParagraphFlowable cut(*this);
    cut.fragment_.mut().column_limit = length;
    return cut.split_after(lines, kept, length);
}

void ParagraphFlowable::draw_vertical(Canvas& canvas, Pt x, Pt y, Pt w, Pt h) const {
    const text::ParagraphStyle& style = paragraph_.style;
    const bool upward = style.writing_mode == style::WritingMode::SidewaysLr;
    const Pt length = column_length_limit(h);
    const LineView lines = lines_at(length);
    canvas::canvas_set_fill_color(canvas, style.color);
    canvas::canvas_set_font_size(canvas, style.font_size);
    Pt band_top = y;
    for (const ColumnBand& band : column_bands(lines, line_count(lines), w, length)) {
        // Without a height of its own the box is as long as its columns (its wrapped height), so
        // they are aligned within that, not within the room they were broken in.
        const Pt band_length = is_bounded(h) ? length : band.length;
        Pt across{};  // the thickness of the band's columns before this one
        for (std::size_t i = band.first; i < band.end; ++i) {
            const text::ParagraphLine& line = lines[i];
            const Pt thickness = text::paragraph_line_box_height(paragraph_, i);
            const Pt left = columns_from_the_right(style.writing_mode)
                                ? canvas::pt_sub(canvas::pt_add(x, w), canvas::pt_add(across, thickness))
                                : canvas::pt_add(x, across);
            across = canvas::pt_add(across, thickness);
            const Pt room = canvas::pt_sub(band_length, line.offset);
            const Pt from_start = canvas::pt_add(
                line.offset, text::aligned_line_offset(room, line_alignment(lines, i), column_length(line.text)));
            const Pt start = upward ? canvas::pt_sub(canvas::pt_add(band_top, band_length), from_start)
                                    : canvas::pt_add(band_top, from_start);
            draw_column(canvas, line.text, canvas::pt_add(left, canvas::pt_half_milli(thickness)), start);
        }
        band_top = canvas::pt_add(band_top, band.length);
    }
}

void ParagraphFlowable::draw_column(Canvas& canvas, std::string_view column, Pt center_x, Pt start) const {
    const text::ParagraphStyle& style = paragraph_.style;
    const bool upward = style.writing_mode == style::WritingMode::SidewaysLr;
    // A turned run's text top sits so that the middle of its ascent and descent lies on the
    // column's centre line.
    const text::ScaledVerticalMetrics metrics = text::text_style_font_metrics(paragraph_.font_registry.get(), style);
    const Pt turned_top =
        canvas::pt_sub(canvas::pt_half_milli(canvas::pt_sub(metrics.ascent, metrics.descent)), style.font_size);
    Pt pen = start;
    for (const text::OrientationRun& run : text::split_upright_runs(style.text_orientation, style.writing_mode, column)) {
        if (!run.upright) {
            canvas::canvas_save_state(canvas);
            canvas::canvas_css_transform_origin(canvas, center_x, pen, false);
            canvas::canvas_rotate(canvas, upward ? -std::numbers::pi_v<float> / 2 : std::numbers::pi_v<float> / 2);
            canvas::canvas_css_transform_origin(canvas, center_x, pen, true);
            text::bidi_reorder_runs(canvas, paragraph_, center_x, canvas::pt_add(pen, turned_top), run.text);
            canvas::canvas_restore_state(canvas);
            const Pt length = text::measure_text_segment(paragraph_, run.text);
            pen = upward ? canvas::pt_sub(pen, length) : canvas::pt_add(pen, length);
            continue;
        }
        // Upright: centred across the column; the vertical origin at the pen, the baseline
        // below it by the origin distance, moved so the run font's centre line meets the
        // primary font's.
        fonts::for_each_char(run.text, [&](char32_t c, std::size_t at, std::size_t length) {
            const std::string_view glyph = std::string_view(run.text).substr(at, length);
            const text::UprightCharMetrics m = text::upright_char_metrics(paragraph_, c);
            const Pt glyph_x = canvas::pt_sub(center_x, canvas::pt_half_milli(text::measure_text_segment(paragraph_, glyph)));
            const Pt glyph_y = canvas::pt_add(canvas::pt_add(pen, m.origin_shift), m.center_shift);
            text::draw_runs_with_font_fallback(canvas, paragraph_, glyph_x, glyph_y, glyph, text::DrawDirection::None);
            pen = canvas::pt_add(pen, m.advance);
        });
    }
}

}  // namespace qm::layout
