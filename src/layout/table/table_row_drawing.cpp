#include "layout/table/table_row_drawing.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "base/numeric.h"
#include "css/value_length.h"
#include "layout/flowable.h"
#include "layout/nested_groups.h"
#include "layout/table/cell_text_drawing.h"
#include "layout/table/row_layout.h"
#include "layout/table/table_rows.h"
#include "paint/blurred_shadow.h"
#include "paint/image_layer.h"
#include "paint/border_dispatch.h"
#include "paint/border_sides.h"

namespace qm::layout {

namespace {

using css::resolve_length_to_pt;
using paint::BoxSide;

css::BorderStyle style_of(std::uint32_t packed, std::size_t side) {
    return static_cast<css::BorderStyle>((packed >> (8 * side)) & 0xFF);
}

paint::BorderStyles unpack_styles(std::uint32_t packed) {
    return {style_of(packed, 0), style_of(packed, 1), style_of(packed, 2), style_of(packed, 3)};
}

bool same_colour(const Color& a, const Color& b) { return a.r == b.r && a.g == b.g && a.b == b.b; }

bool uniform_box(const SideColors& colours, const std::array<float, 4>& opacities, std::uint32_t styles) {
    for (std::size_t s = 1; s < 4; ++s) {
        if (!same_colour(colours[s], colours[0])) return false;
        const float difference = std::fabs(opacities[s] - opacities[0]);
        if (!(difference <= 1e-6f)) return false;
    }
    return styles == 0;
}

// Sets the fill colour only when it differs in a component (a NaN always differs).
void fill_rect_in(Canvas& canvas, const Color& colour, const Rect& rect) {
    canvas::canvas_set_fill_color(canvas, colour);
    canvas::canvas_fill_rect(canvas, rect.x, rect.y, rect.width, rect.height);
}

// The per-cell values the passes share.
struct CellFrame {
    const TableCell* cell = nullptr;
    std::uint32_t index = 0;
    CellColumns columns;
    Rect box;
    EdgeInsets padding;
    // Border description: widths, colours, opacities, packed styles.
    std::array<Pt, 4> widths{};
    SideColors colours{};
    std::array<float, 4> opacities{1.0f, 1.0f, 1.0f, 1.0f};
    std::uint32_t styles = 0;
    EdgeInsets edges;
    // How far the content box reaches past the box on the left and the right, over the collapsed
    // columns the cell spans.
    Pt hidden_left;
    Pt hidden_right;
};

struct RowContext {
    Canvas& canvas;
    const TableFlowable& table;
    CollapsedBorderMemo& borders;
    ColumnWidthSpan widths;
    std::uint32_t count;
    std::uint32_t row_index;
    const std::vector<CellLines>* prepared_lines;
    Pt vertical_spacing;
    bool collapsed() const { return !table.separate_borders; }
    bool fixed() const { return table.fixed_layout; }
};

Rect cell_border_box(const RowContext& ctx, const CellFrame& f) {
    const Rect& b = f.box;
    if (!ctx.collapsed()) return b;
    if (ctx.fixed())
        return Rect{b.x, b.y, canvas::pt_add(b.width, f.widths[kRight]), canvas::pt_add(b.height, f.widths[kBottom])};
    const Pt hl = half_width(f.widths[kLeft]), hr = half_width(f.widths[kRight]);
    const Pt ht = half_width(f.widths[kTop]), hb = half_width(f.widths[kBottom]);
    return Rect{canvas::pt_sub(b.x, hl), canvas::pt_sub(b.y, ht), canvas::pt_add(canvas::pt_add(b.width, hl), hr),
                canvas::pt_add(canvas::pt_add(b.height, ht), hb)};
}

void paint_cell_background(const RowContext& ctx, const CellFrame& f) {
    const TableCell& cell = *f.cell;
    if (!cell.background) return;
    Rect rect = f.box;
    if (ctx.collapsed()) {
        const NeighbourBorderWidths n = ctx.borders.neighbours(ctx.row_index, f.columns.start, f.columns.span);
        if (!ctx.fixed()) {
            const Pt top = half_width(ctx.row_index == 0 ? f.widths[kTop] : n.above_bottom);
            rect.y = canvas::pt_add(f.box.y, top);
            rect.height = pt_nonneg(canvas::pt_sub(canvas::pt_sub(f.box.height, top), half_width(f.widths[kBottom])));
        } else {
            rect = Rect{canvas::pt_add(f.box.x, n.left_right), canvas::pt_add(f.box.y, n.above_bottom),
                        pt_nonneg(canvas::pt_sub(f.box.width, n.left_right)),
                        pt_nonneg(canvas::pt_sub(f.box.height, n.above_bottom))};
        }
    }
    fill_rect_in(ctx.canvas, *cell.background, rect);
}

void paint_cell_inset_shadow(const RowContext& ctx, const CellFrame& f) {
    const TableCell& cell = *f.cell;
    if (!cell.shadow || !cell.shadow->inset || cell.shadow->alpha <= 0.0f) return;
    const CellShadow& s = *cell.shadow;
    const Rect& b = f.box;
    auto resolve = [&](const CssLength& length, Pt base) {
        return resolve_length_to_pt(length, base, cell.font_size(), cell.root_font_size);
    };
    const Pt blur = pt_nonneg(resolve(s.blur, b.width));
    const Pt ox = resolve(s.offset_x, b.width);
    const Pt oy = resolve(s.offset_y, b.height);
    const Pt spread = pt_nonneg(resolve(s.spread, b.width));
    canvas::canvas_save_state(ctx.canvas);
    canvas::canvas_clip_rect(ctx.canvas, b.x, b.y, b.width, b.height);
    paint::paint_blurred_shadow(ctx.canvas, b, ox, oy, spread, blur, s.color, nan_min(1.0f, s.alpha));
    canvas::canvas_restore_state(ctx.canvas);
}

void repaint_side(Canvas& canvas, BoxSide side, const Rect& box, const EdgeInsets& widths, const Color& colour,
                  css::BorderStyle style) {
    paint::paint_border_side(canvas, side, box, widths, paint::BorderSideStyle{colour, 1.0f, side, style}, style, false,
                             std::nullopt);
}

void paint_cell_borders(const RowContext& ctx, const CellFrame& f) {
    if (std::all_of(f.widths.begin(), f.widths.end(), [](Pt w) { return w <= Pt{}; })) return;
    const Rect box = cell_border_box(ctx, f);
    const EdgeInsets widths{f.widths[kTop], f.widths[kRight], f.widths[kBottom], f.widths[kLeft]};
    draw_table_box_borders(ctx.canvas, box.x, box.y, box.width, box.height, widths, f.colours, f.opacities, f.styles,
                           ctx.table.separate_borders);
    if (!ctx.collapsed() || ctx.fixed()) return;
    const Pt widest_vertical = canvas::pt_max(f.widths[kRight], f.widths[kLeft]);
    if (f.widths[kTop] > widest_vertical) {
        if (style_of(f.styles, kTop) == css::BorderStyle::Solid)
            fill_rect_in(ctx.canvas, f.colours[kTop], Rect{box.x, box.y, box.width, f.widths[kTop]});
        else
            repaint_side(ctx.canvas, BoxSide::Top, box, widths, f.colours[kTop], style_of(f.styles, kTop));
    }
    if (f.widths[kBottom] > widest_vertical) {
        if (style_of(f.styles, kBottom) == css::BorderStyle::Solid)
            paint::paint_solid_border_side(ctx.canvas, BoxSide::Bottom, box, f.widths[kBottom], f.colours[kBottom]);
        else
            repaint_side(ctx.canvas, BoxSide::Bottom, box, widths, f.colours[kBottom], style_of(f.styles, kBottom));
    }
}

// The left neighbour's right border painted again along the cell's left edge, then the cell's
// own top and bottom where they are wider, so that the wider border lies on top at the corners.
void paint_collapsed_left_seam(const RowContext& ctx, const CellFrame& f) {
    if (!ctx.collapsed() || f.columns.start == 0) return;
    const std::optional<RenderedRow> row = rendered_row(ctx.table, ctx.row_index);
    if (!row || row->row->empty()) return;
    const std::optional<CoveringCell> left =
        cell_covering_column(ctx.table.data->shape(), *row, f.columns.start - 1, ctx.widths, ctx.count);
    if (!left) return;
    const CollapsedCellBorders n =
        ctx.borders.cell(ctx.row_index, left->columns.start, left->columns.span, *left->cell);
    const Pt r = n.widths[kRight];
    if (r <= Pt{}) return;
    const Rect& b = f.box;
    Rect rule;
    if (!ctx.fixed()) {
        const Pt nt = half_width(n.widths[kTop]);
        rule = Rect{canvas::pt_sub(b.x, half_width(r)), canvas::pt_sub(b.y, nt), r,
                    canvas::pt_add(canvas::pt_add(b.height, nt), half_width(n.widths[kBottom]))};
    } else {
        rule = Rect{b.x, b.y, r, canvas::pt_add(b.height, n.widths[kBottom])};
    }
    const Color colour = n.colors[kRight];
    const std::uint32_t style = n.styles[kRight];
    draw_table_box_borders(ctx.canvas, rule.x, rule.y, rule.width, rule.height, EdgeInsets{Pt{}, Pt{}, Pt{}, r},
                           SideColors{colour, colour, colour, colour}, {1.0f, 1.0f, 1.0f, 1.0f},
                           style | (style << 8) | (style << 16) | (style << 24), false);
    const Rect box = cell_border_box(ctx, f);
    const EdgeInsets widths{f.widths[kTop], f.widths[kRight], f.widths[kBottom], f.widths[kLeft]};
    if (f.widths[kTop] > r) repaint_side(ctx.canvas, BoxSide::Top, box, widths, f.colours[kTop], style_of(f.styles, kTop));
    if (f.widths[kBottom] > r)
        repaint_side(ctx.canvas, BoxSide::Bottom, box, widths, f.colours[kBottom], style_of(f.styles, kBottom));
}

// A cell's padding box and content box.
struct CellBoxes {
    Rect padding_box;
    CellContentBox content;
};

CellBoxes cell_boxes(const CellFrame& f) {
    const Rect& b = f.box;
    const EdgeInsets& e = f.edges;
    const EdgeInsets& p = f.padding;
    CellBoxes boxes;
    boxes.padding_box = Rect{canvas::pt_add(b.x, e.left), canvas::pt_add(b.y, e.top),
                             pt_nonneg(canvas::pt_sub(canvas::pt_sub(b.width, e.left), e.right)),
                             pt_nonneg(canvas::pt_sub(canvas::pt_sub(b.height, e.top), e.bottom))};
    CellContentBox& content = boxes.content;
    content.left = canvas::pt_sub(canvas::pt_add(boxes.padding_box.x, p.left), f.hidden_left);
    content.top = canvas::pt_add(boxes.padding_box.y, p.top);
    content.width = canvas::pt_add(
        pt_nonneg(canvas::pt_sub(canvas::pt_sub(canvas::pt_sub(canvas::pt_sub(b.width, e.left), e.right), p.left),
                                 p.right)),
        canvas::pt_add(f.hidden_left, f.hidden_right));
    content.height = pt_nonneg(canvas::pt_sub(
        canvas::pt_sub(canvas::pt_sub(canvas::pt_sub(b.height, e.top), e.bottom), p.top), p.bottom));
    return boxes;
}

// The cell's background image layers over its colour, positioned and clipped as a block's.
void paint_cell_background_layers(const RowContext& ctx, const CellFrame& f) {
    const TableCell& cell = *f.cell;
    if (!cell.background_layers) return;
    const CellContentBox content = cell_boxes(f).content;
    const paint::LayerBox box{f.box,           f.edges,         f.padding,        content.width,
                              content.height,  {},              content.height,   cell.font_size(),
                              cell.root_font_size};
    for_each_background_layer(*cell.background_layers, cell.background_layers->images, nullptr,
                              [&](const paint::ImageLayer& layer) {
                                  paint::paint_image_layer(ctx.canvas, box, layer, paint::LayerServices{});
                              });
}

// Block content holding a replaced element stands half a point above its aligned place.
Pt replaced_content_raise(const TableCell& cell) {
    return cell.content && cell.has_replaced_content ? canvas::pt_from_milli(500) : Pt{};
}

// Where a cell's block content stands: its top by the cell's vertical alignment, and the
// height it is drawn in.
struct PlacedCellContent {
    Pt y;
    Pt used;
};

// baseline_shift: how far a baseline-aligned cell's content moves down to its row's baseline.
PlacedCellContent place_cell_content(const TableFlowable& table, const TableCell& cell, const CellContentBox& content,
                                     Pt baseline_shift) {
    const WrapSize size = cell.content->wrap(content.width, content.height);
    const Pt used = std::clamp(size.height, Pt{}, content.height);
    const Pt offset = cell_content_offset(table, cell, content.height, used, baseline_shift);
    const Pt y = canvas::pt_sub(canvas::pt_add(content.top, offset), replaced_content_raise(cell));
    return PlacedCellContent{y, used};
}

// The content box, the clip to the padding box, and block content placed by its vertical
// alignment. Answers whether the cell held block content.
bool draw_cell_content(const RowContext& ctx, const CellFrame& f, const CellBoxes& boxes, Pt baseline_shift) {
    const TableCell& cell = *f.cell;
    const Rect& padding_box = boxes.padding_box;
    const CellContentBox& content = boxes.content;
    if (cell.overflow_clip) {
        canvas::canvas_save_state(ctx.canvas);
        canvas::canvas_clip_rect(ctx.canvas, padding_box.x, padding_box.y, padding_box.width, padding_box.height);
    }
    if (!cell.content) return false;
    const PlacedCellContent placed = place_cell_content(ctx.table, cell, content, baseline_shift);
    const std::size_t entry_mark = canvas::canvas_deferred_entry_count(ctx.canvas);
    if (cell.positioned) {
        const canvas::ContainingBlockGuard guard(ctx.canvas, padding_box);
        cell.content->draw(ctx.canvas, content.left, placed.y, content.width, placed.used);
    } else {
        cell.content->draw(ctx.canvas, content.left, placed.y, content.width, placed.used);
    }
    // The table paints as a whole: the floats and lines of a cell stay in it, inside its clip.
    canvas::canvas_gather_entries_since(ctx.canvas, entry_mark, canvas::PaintPhase::Floats, canvas::PaintPhase::Inline);
    return true;
}

// The first cell (in order) whose record gives the row a record.
TableSemanticsRef row_semantics(std::span<const TableCell> cells) {
    for (const TableCell& cell : cells)
        if (TableSemanticsRef record = parent_table_semantics(cell.owner, true)) return record;
    return nullptr;
}

}  // namespace

std::uint32_t pack_border_styles(const SideBytes& styles) {
    return std::uint32_t{styles[0]} | (std::uint32_t{styles[1]} << 8) | (std::uint32_t{styles[2]} << 16) |
           (std::uint32_t{styles[3]} << 24);
}

void draw_table_box_borders(Canvas& canvas, Pt x, Pt y, Pt width, Pt height, const EdgeInsets& widths,
                            const SideColors& colours, const std::array<float, 4>& opacities,
                            std::uint32_t styles_packed, bool single_pass) {
    const Rect box{x, y, width, height};
    if (single_pass || uniform_box(colours, opacities, styles_packed)) {
        paint::paint_box_borders(canvas, box, widths, colours, opacities, unpack_styles(styles_packed), std::nullopt);
        return;
    }
    const std::array<Pt, 4> side_widths{widths.top, widths.right, widths.bottom, widths.left};
    for (const std::size_t s : {kTop, kBottom, kLeft, kRight}) {
        if (opacities[s] <= 0.0f || side_widths[s] <= Pt{} || paint::is_unset_border_color(colours[s])) continue;
        canvas::canvas_save_state(canvas);
        if (opacities[s] < 1.0f) canvas::canvas_set_opacity(canvas, opacities[s], opacities[s]);
        const auto side = static_cast<BoxSide>(s);
        const css::BorderStyle style = style_of(styles_packed, s);
        if (style == css::BorderStyle::Solid)
            paint::paint_solid_border_side(canvas, side, box, side_widths[s], colours[s]);
        else
            paint::paint_border_side(canvas, side, box, widths, paint::BorderSideStyle{colours[s], 1.0f, side, style},
                                     style, false, std::nullopt);
        canvas::canvas_restore_state(canvas);
    }
}

TableSemanticsRef parent_table_semantics(const TableSemanticsRef& cell_record, bool keep_row_key) {
    if (!cell_record) return nullptr;
    auto copy = std::make_shared<canvas::TableSemanticNode>(*cell_record);
    copy->cell_key.reset();
    if (!keep_row_key) copy->row_key.reset();
    copy->headers.reset();
    copy->row_span_end.reset();
    return copy;
}

TableSemanticsRef cell_tag_semantics(const TableFlowable& table, const TableCell& cell, std::uint32_t row_index) {
    if (!cell.owner || cell.rowspan < 2) return cell.owner;
    const TableData& d = *table.data;
    const std::uint32_t h = rendered_header_count(table);
    const std::vector<TableRow>* list = &d.body_rows;
    std::uint64_t position = 0;
    if (table.header_included && row_index < h) {
        list = &d.header_rows;
        position = row_index;
    } else if (std::uint64_t{row_index} - h >= table.body_range.length()) {
        position = std::uint64_t{row_index} - h - table.body_range.length() + table.footer_range.start;
    } else {
        position = std::uint64_t{row_index} - h + table.body_range.start;
    }
    const std::uint64_t last = std::min<std::uint64_t>(position + cell.rowspan - 1, UINT32_MAX);
    std::optional<std::uint64_t> end_key;
    if (last < list->size()) {
        for (const TableCell& other : (*list)[last]) {
            if (other.owner && other.owner->row_key) {
                end_key = other.owner->row_key;
                break;
            }
        }
    }
    auto copy = std::make_shared<canvas::TableSemanticNode>(*cell.owner);
    copy->row_span_end = end_key;
    return copy;
}

std::uint32_t draw_logical_row_span(const TableFlowable& table, const TableCell& cell, std::uint32_t row_index,
                                    std::span<const Pt> row_heights) {
    if (cell.rowspan < 2) return 1;
    const std::uint64_t h = rendered_header_count(table);
    const std::uint64_t n = table.body_range.length();
    const std::uint64_t total = row_heights.size();
    const std::uint64_t section_end = row_index < h ? h : row_index < h + n ? h + n : total;
    const std::uint64_t end = std::min({std::uint64_t{row_index} + cell.rowspan, section_end, total});
    std::uint32_t count = 0;
    for (std::uint64_t r = row_index; r < end; ++r) {
        if (row_heights[r] <= Pt{}) continue;
        const std::optional<RenderedRow> found = rendered_row(table, static_cast<std::uint32_t>(r));
        if (!found || found->row->empty() || !found->row->front().collapsed_row) ++count;
    }
    return std::max<std::uint32_t>(count, 1);
}

namespace {

// Visits the frame of each cell of the row at rendered index row_index drawn in a visible
// column, in order, with the count of visible columns it spans; x is the row's left end, the
// first column starting one horizontal spacing to its right, and y its top.
template <typename Visit>
void for_each_cell_frame(const TableFlowable& table, CollapsedBorderMemo& borders_memo, Pt x, Pt y,
                         ColumnWidthSpan column_widths, Pt horizontal_spacing, std::span<const TableCell> cells,
                         Pt row_height, std::uint32_t row_index, std::span<const Pt> row_heights,
                         Pt vertical_spacing, Visit&& visit) {
    const auto count = static_cast<std::uint32_t>(column_widths.size());
    const TableData& d = *table.data;
    const std::uint32_t columns = std::max<std::uint32_t>(count, 1);
    auto hidden = [&](std::uint64_t k) { return k < d.collapsed_columns.size() && d.collapsed_columns[k] != 0; };
    std::uint32_t shown = 0;
    Pt shown_width{};
    for (std::uint32_t k = 0; k < columns; ++k) {
        if (hidden(k)) continue;
        ++shown;
        shown_width = canvas::pt_add(shown_width, column_width_at(column_widths, count, k));
    }
    const bool rtl = table.right_to_left();
    Pt cursor = shown > 0 ? canvas::pt_add(x, horizontal_spacing) : x;
    if (rtl && shown > 0)
        cursor = canvas::pt_add(cursor, canvas::pt_add(shown_width, pt_times(horizontal_spacing, shown - 1)));

    std::uint32_t next_column = 0;
    for (std::uint32_t index = 0; index < cells.size(); ++index) {
        const TableCell& cell = cells[index];
        CellFrame f;
        f.cell = &cell;
        f.index = index;
        f.columns = place_cell_columns(next_column, cell, column_widths, count);
        next_column = f.columns.end;
        std::uint32_t visible = 0;
        for (std::uint64_t k = f.columns.start; k < std::min<std::uint64_t>(f.columns.end, columns); ++k)
            visible += hidden(k) ? 0 : 1;
        if (visible == 0) continue;
        const Pt w = canvas::pt_add(f.columns.width, visible > 1 ? pt_times(horizontal_spacing, visible - 1) : Pt{});
        const Pt advance = canvas::pt_add(w, horizontal_spacing);
        auto move_on = [&] { cursor = rtl ? canvas::pt_sub(cursor, advance) : canvas::pt_add(cursor, advance); };
        if (cell.placeholder) {
            move_on();
            continue;
        }
        Pt h = row_height;
        if (cell.rowspan > 1) {
            const std::uint64_t end = std::min<std::uint64_t>(std::uint64_t{row_index} + cell.rowspan, row_heights.size());
            h = Pt{};
            // Spacing stands only between the spanned rows that are shown: a collapsed row takes
            // its spacing with it, so the cell ends where its last shown row does.
            bool row_shown_before = false;
            for (std::uint64_t r = row_index; r < end; ++r) {
                const std::optional<RenderedRow> spanned = rendered_row(table, static_cast<std::uint32_t>(r));
                const bool shown = !(spanned && is_collapsed_row(*spanned->row));
                if (shown && row_shown_before) h = canvas::pt_add(h, vertical_spacing);
                h = canvas::pt_add(h, row_heights[r]);
                row_shown_before = row_shown_before || shown;
            }
        }
        f.box = Rect{rtl ? canvas::pt_sub(cursor, w) : cursor, y, w, h};
        f.hidden_left = rtl ? f.columns.hidden_after : f.columns.hidden_before;
        f.hidden_right = rtl ? f.columns.hidden_before : f.columns.hidden_after;
        auto resolve = [&](const CssLength& length) {
            return resolve_length_to_pt(length, w, cell.font_size(), cell.root_font_size);
        };
        f.padding = EdgeInsets{resolve(cell.padding[0]), resolve(cell.padding[1]), resolve(cell.padding[2]),
                               resolve(cell.padding[3])};
        if (table.separate_borders) {
            for (std::size_t s = 0; s < 4; ++s) f.widths[s] = resolve(cell.border_widths[s]);
            f.colours = cell.border_look->colours;
            f.opacities = cell.border_look->alphas;
            f.styles = pack_border_styles(cell.border_look->styles);
            f.edges = EdgeInsets{f.widths[kTop], f.widths[kRight], f.widths[kBottom], f.widths[kLeft]};
        } else {
            const CollapsedCellBorders borders = borders_memo.cell(row_index, f.columns.start, f.columns.span, cell);
            f.widths = borders.widths;
            f.colours = borders.colors;
            f.styles = pack_border_styles(borders.styles);
            f.edges = borders_memo.edges(row_index, f.columns.start, f.columns.span, borders.widths);
        }
        visit(f, visible);
        move_on();
    }
}

// The lines of a row's text cells: those its row layout gives, else each laid out in the content
// box the draw places it in, as a row layout lays it out (none in columns of no width).
class RowCellLines {
public:
    RowCellLines(const std::vector<CellLines>* laid_out, std::size_t cell_count) : laid_out_(laid_out) {
        if (laid_out_ == nullptr) placed_.resize(cell_count);
    }
    // Before the cell's lines are read.
    void place(const CellFrame& f, const CellContentBox& content) {
        if (laid_out_ != nullptr || f.cell->content) return;
        placed_[f.index] = f.columns.width > Pt{} ? f.cell->lines(content.width)
                                                  : std::make_shared<const text::ParagraphLines>();
    }
    const std::vector<CellLines>* lines() const { return laid_out_ != nullptr ? laid_out_ : &placed_; }

private:
    const std::vector<CellLines>* laid_out_;
    std::vector<CellLines> placed_;
};

// A baseline-aligned cell's own baseline where its content box puts it, before the row moves it.
Pt own_cell_baseline(const CellFrame& f, const CellContentBox& content,
                     const std::vector<CellLines>* prepared_cell_lines, bool centered_collapsed) {
    const TableCell& cell = *f.cell;
    const CellLines lines =
        cell.content ? CellLines{} : cell_lines_at(cell, f.index, content.width, prepared_cell_lines);
    const Pt top = canvas::pt_sub(content.top, replaced_content_raise(cell));
    return canvas::pt_add(top, cell_baseline_offset(cell, content.width, lines.get(), centered_collapsed));
}

struct RowBaselines {
    // The lowest own baseline of the baseline-aligned cells: the row's baseline (CSS 2.1 §17.5.3).
    std::optional<Pt> aligned;
    std::optional<Pt> lowest_content_bottom;
};

RowBaselines row_baselines(const TableFlowable& table, CollapsedBorderMemo& borders, Pt x, Pt y,
                           ColumnWidthSpan column_widths, Pt horizontal_spacing, std::span<const TableCell> cells,
                           Pt row_height, std::uint32_t row_index, const std::vector<CellLines>* prepared_cell_lines,
                           std::span<const Pt> row_heights, Pt vertical_spacing) {
    const bool centered_collapsed = !table.separate_borders && !table.fixed_layout;
    RowBaselines out;
    RowCellLines lines(prepared_cell_lines, cells.size());
    for_each_cell_frame(table, borders, x, y, column_widths, horizontal_spacing, cells, row_height, row_index,
                        row_heights, vertical_spacing, [&](const CellFrame& f, std::uint32_t) {
        const CellContentBox content = cell_boxes(f).content;
        lines.place(f, content);
        const Pt content_bottom = canvas::pt_add(content.top, content.height);
        out.lowest_content_bottom =
            out.lowest_content_bottom ? canvas::pt_max(*out.lowest_content_bottom, content_bottom) : content_bottom;
        if (!aligns_on_row_baseline(*f.cell)) return;
        const Pt baseline = own_cell_baseline(f, content, lines.lines(), centered_collapsed);
        out.aligned = out.aligned ? canvas::pt_max(*out.aligned, baseline) : baseline;
    });
    return out;
}

Pt draw_row_cells(Canvas& canvas, const TableFlowable& table, CollapsedBorderMemo& borders_memo, Pt x, Pt y,
                  ColumnWidthSpan column_widths, Pt horizontal_spacing, std::span<const TableCell> cells,
                  Pt row_height, std::uint32_t row_index, const std::vector<CellLines>* prepared_cell_lines,
                  std::span<const Pt> row_heights, Pt vertical_spacing) {
    const auto count = static_cast<std::uint32_t>(column_widths.size());
    const RowContext ctx{canvas, table, borders_memo, column_widths, count, row_index, prepared_cell_lines,
                         vertical_spacing};
    const bool row_collapsed = !cells.empty() && cells.front().collapsed_row;
    const bool row_tag = table.has_table_semantics() && !row_collapsed;
    if (row_tag) {
        canvas::canvas_begin_tag(canvas, "TR", std::nullopt, table.lang, std::nullopt, table.id, std::nullopt, true);
        if (canvas::BeginTag* tag = canvas::canvas_tag_just_begun(canvas)) tag->table_semantics = row_semantics(cells);
    }
    const bool centered_collapsed = !table.separate_borders && !table.fixed_layout;
    // Each cell's frame, boxes and own baseline, worked out once for the row's baseline
    // (CSS 2.1 §17.5.3) and for drawing.
    struct PlacedCell {
        CellFrame frame;
        std::uint32_t visible = 0;
        CellBoxes boxes;
        std::optional<Pt> own_baseline;  // baseline-aligned cells only
    };
    std::vector<PlacedCell> placed_cells;
    placed_cells.reserve(cells.size());
    RowCellLines lines(prepared_cell_lines, cells.size());
    std::optional<Pt> row_baseline;
    for_each_cell_frame(table, borders_memo, x, y, column_widths, horizontal_spacing, cells, row_height, row_index,
                        row_heights, vertical_spacing, [&](const CellFrame& f, std::uint32_t visible) {
        PlacedCell& placed = placed_cells.emplace_back(PlacedCell{f, visible, cell_boxes(f), std::nullopt});
        lines.place(f, placed.boxes.content);
        if (!aligns_on_row_baseline(*f.cell)) return;
        const Pt own = own_cell_baseline(f, placed.boxes.content, lines.lines(), centered_collapsed);
        placed.own_baseline = own;
        row_baseline = row_baseline ? canvas::pt_max(*row_baseline, own) : own;
    });
    for (const PlacedCell& placed : placed_cells) {
        const CellFrame& f = placed.frame;
        const std::uint32_t visible = placed.visible;
        const TableCell& cell = *f.cell;
        const std::uint32_t index = f.index;
        const CellTagExtras& tag_extras = cell.tag_extras;
        const bool scope_open = tag_extras.owner_id != nullptr;
        if (scope_open) {
            canvas::canvas_meta(canvas, "__qm_diag_scope_begin", "table-cell");
            canvas::canvas_meta_owned(canvas, "qm.owner.source_id", *tag_extras.owner_id);
            canvas::canvas_mark_bbox(canvas, f.box.x, f.box.y, f.box.width, f.box.height);
        }
        const bool tag_open = cell.role != nullptr && !row_collapsed;
        if (tag_open) {
            const std::optional<std::uint16_t> col_index =
                f.columns.start < 65536 ? std::optional<std::uint16_t>(static_cast<std::uint16_t>(f.columns.start))
                                        : std::nullopt;
            const std::optional<std::string> scope =
                tag_extras.scope ? std::optional(*tag_extras.scope) : std::nullopt;
            // Block content tags its own parts, and so do lines that read as their text; marked
            // content of the cell around them would nest one structure element's content inside
            // another's, so such a cell only groups them.
            const bool groups_tagged_content = static_cast<bool>(cell.content) || cell_lines_read_as_text(canvas, cell);
            canvas::canvas_begin_tag(canvas, *cell.role, std::nullopt, tag_extras.lang, scope, table.id, col_index,
                                     groups_tagged_content);
            if (canvas::BeginTag* tag = canvas::canvas_tag_just_begun(canvas)) {
                tag->column_span = visible;
                tag->row_span = draw_logical_row_span(table, cell, row_index, row_heights);
                tag->table_semantics = cell_tag_semantics(table, cell, row_index);
            }
        }
        const bool hidden_empty = table.separate_borders && cell.empty_cells == 1 && !cell.content && cell.text.empty();
        if (!hidden_empty) {
            if (cell.visible) {
                paint_cell_background(ctx, f);
                paint_cell_background_layers(ctx, f);
                paint_cell_inset_shadow(ctx, f);
                paint_cell_borders(ctx, f);
                paint_collapsed_left_seam(ctx, f);
            }
            Pt baseline_shift{};
            if (row_baseline && placed.own_baseline)
                baseline_shift = pt_nonneg(canvas::pt_sub(*row_baseline, *placed.own_baseline));
            const CellContentBox& content = placed.boxes.content;
            if (!draw_cell_content(ctx, f, placed.boxes, baseline_shift)) {
                const AlignedCellText text =
                    align_cell_text(table, cell, index, row_index, content, lines.lines(), baseline_shift);
                const CellTextFrame frame{f.box.y,
                                          f.box.height,
                                          canvas::pt_add(f.padding.top, f.edges.top),
                                          canvas::pt_add(f.padding.bottom, f.edges.bottom),
                                          content,
                                          centered_collapsed,
                                          row_index,
                                          index};
                draw_cell_text(canvas, table, cell, text, frame);
            }
            if (cell.overflow_clip) canvas::canvas_restore_state(canvas);
        }
        if (tag_open) canvas::canvas_end_tag(canvas);
        if (scope_open) canvas::canvas_meta(canvas, "__qm_diag_scope_end", "table-cell");
    }
    if (row_tag) canvas::canvas_end_tag(canvas);
    return row_height;
}
}  // namespace

Pt draw_table(Canvas& canvas, const TableFlowable& table, CollapsedBorderMemo& borders, Pt x, Pt y,
              ColumnWidthSpan column_widths, Pt horizontal_spacing, std::span<const TableCell> cells,
              Pt row_height, std::uint32_t row_index, const std::vector<CellLines>* prepared_cell_lines,
              std::span<const Pt> row_heights, Pt vertical_spacing) {
    auto draw = [&](Canvas& target) {
        return draw_row_cells(target, table, borders, x, y, column_widths, horizontal_spacing, cells, row_height,
                              row_index, prepared_cell_lines, row_heights, vertical_spacing);
    };
    // NaN counts as opaque, as it does for any box.
    const float opacity = cells.empty() ? 1.0f : cells.front().row_opacity;
    if (!(opacity < kOpaqueThreshold)) return draw(canvas);
    draw_isolated_group(canvas, "table-row", x, y, GroupCompositing{std::max(opacity, 0.0f)},
                        [&](Canvas& nested) { draw(nested); });
    return row_height;
}

std::optional<Pt> table_row_baseline(const TableFlowable& table, CollapsedBorderMemo& borders, Pt x, Pt y,
                                     ColumnWidthSpan column_widths, Pt horizontal_spacing,
                                     std::span<const TableCell> cells, Pt row_height, std::uint32_t row_index,
                                     const std::vector<CellLines>* prepared_cell_lines,
                                     std::span<const Pt> row_heights, Pt vertical_spacing) {
    const RowBaselines baselines = row_baselines(table, borders, x, y, column_widths, horizontal_spacing, cells,
                                                 row_height, row_index, prepared_cell_lines, row_heights,
                                                 vertical_spacing);
    return baselines.aligned ? baselines.aligned : baselines.lowest_content_bottom;
}

bool cell_may_overflow(const TableCell& cell) { return cell.content && !cell.overflow_clip; }

std::optional<Pt> table_row_overflow_end(const TableFlowable& table, CollapsedBorderMemo& borders, Pt x, Pt y,
                                         ColumnWidthSpan column_widths, Pt horizontal_spacing,
                                         std::span<const TableCell> cells, Pt row_height, std::uint32_t row_index,
                                         const std::vector<CellLines>* prepared_cell_lines,
                                         std::span<const Pt> row_heights, Pt vertical_spacing) {
    if (std::none_of(cells.begin(), cells.end(), cell_may_overflow)) return std::nullopt;
    const RowBaselines baselines = row_baselines(table, borders, x, y, column_widths, horizontal_spacing, cells,
                                                 row_height, row_index, prepared_cell_lines, row_heights,
                                                 vertical_spacing);
    const bool centered_collapsed = !table.separate_borders && !table.fixed_layout;
    std::optional<Pt> end;
    for_each_cell_frame(table, borders, x, y, column_widths, horizontal_spacing, cells, row_height, row_index,
                        row_heights, vertical_spacing, [&](const CellFrame& f, std::uint32_t) {
        const TableCell& cell = *f.cell;
        if (!cell_may_overflow(cell)) return;
        const CellContentBox content = cell_boxes(f).content;
        Pt baseline_shift{};
        if (baselines.aligned && aligns_on_row_baseline(cell)) {
            baseline_shift = pt_nonneg(canvas::pt_sub(
                *baselines.aligned, own_cell_baseline(f, content, prepared_cell_lines, centered_collapsed)));
        }
        const PlacedCellContent placed = place_cell_content(table, cell, content, baseline_shift);
        const std::optional<Pt> content_end = cell.content->overflow_end(content.width, content.height);
        if (!content_end) return;
        const Pt cell_end = canvas::pt_add(placed.y, *content_end);
        end = end ? canvas::pt_max(*end, cell_end) : cell_end;
    });
    return end;
}

}  // namespace qm::layout
