// TableFlowable::draw: column widths and row heights settled (from the prepared layout where
// it may be used), then every rendered row handed to draw_table inside the table's structure
// marks: the table's group element, a THead, TBody or TFoot element per row group, and an
// artifact section around header and footer rows that only repeat the table's own. Collapsed
// borders centred on the grid lines end with the table's outer border where it wins outright.

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>

#include "canvas/canvas.h"
#include "css/value_length.h"
#include "layout/table/body_row_metrics.h"
#include "layout/table/collapsed_borders.h"
#include "layout/table/fragment_measure.h"
#include "layout/table/row_layout.h"
#include "layout/table/table_debug.h"
#include "layout/table/table_flowable.h"
#include "layout/table/table_row_drawing.h"
#include "layout/table/table_rows.h"
#include "text/layout_timer.h"

namespace qm::layout {

namespace {

enum class SectionKind : std::uint8_t { Header, Footer };

struct OpenSection {
    bool artifact = false;
    bool tagged = false;
};

void begin_row_group_tag(Canvas& canvas, const TableFlowable& table, std::string_view role,
                         std::span<const TableRow> rows) {
    canvas::canvas_begin_tag(canvas, role, std::nullopt, table.lang, std::nullopt, table.id, std::nullopt, true);
    canvas::BeginTag* tag = canvas::canvas_tag_just_begun(canvas);
    if (tag == nullptr) return;
    for (const TableRow& row : rows) {
        for (const TableCell& cell : row) {
            if (cell.owner) {
                tag->table_semantics = parent_table_semantics(cell.owner, false);
                return;
            }
        }
    }
}

OpenSection begin_row_section(Canvas& canvas, const TableFlowable& table, SectionKind kind) {
    OpenSection section;
    const bool repeat = kind == SectionKind::Header ? !table.header_first : !table.footer_first;
    section.artifact = table.owner != nullptr && repeat;
    if (section.artifact) canvas::canvas_begin_artifact(canvas, std::nullopt);
    section.tagged = table.has_table_semantics();
    if (section.tagged) {
        const TableData& d = *table.data;
        if (kind == SectionKind::Header) {
            begin_row_group_tag(canvas, table, "THead", d.header_rows);
        } else {
            const RowRange footer = clamped_range(d, table.footer_range);
            begin_row_group_tag(canvas, table, "TFoot",
                                std::span<const TableRow>(d.body_rows).subspan(footer.start, footer.length()));
        }
    }
    return section;
}

void end_row_section(Canvas& canvas, const OpenSection& section) {
    if (section.tagged) canvas::canvas_end_tag(canvas);
    if (section.artifact) canvas::canvas_end_marked_content(canvas);
}

// The TBody elements of the body rows: a new one opens at the first drawn row that is not
// collapsed after a row that starts a group.
class BodyGroupTracker {
public:
    void on_row(Canvas& canvas, const TableFlowable& table, const TableRow& row, bool drawn) {
        if (!row.empty() && row.front().first_row_of_group) pending_ = true;
        if (!drawn || !table.has_table_semantics() || !pending_) return;
        if (is_collapsed_row(row)) return;
        if (open_) canvas::canvas_end_tag(canvas);
        begin_row_group_tag(canvas, table, "TBody", std::span<const TableRow>(&row, 1));
        pending_ = false;
        open_ = true;
    }
    void finish(Canvas& canvas) {
        if (open_) canvas::canvas_end_tag(canvas);
        open_ = false;
    }

private:
    bool pending_ = true;
    bool open_ = false;
};

// The index of the last content row of rows [start, end), or none.
std::optional<std::uint32_t> last_content_row(std::span<const TableRow> rows, std::uint32_t start, std::uint32_t end) {
    for (std::uint32_t r = end; r-- > start;)
        if (is_content_row(rows[r])) return r;
    return std::nullopt;
}

// A content row of [start, end) lies after row r.
bool content_after(const std::optional<std::uint32_t>& last, std::uint32_t r) { return last && *last > r; }

bool holds_out_of_flow(const TableRow& row) {
    return std::any_of(row.begin(), row.end(),
                       [](const TableCell& cell) { return cell.content && cell.content->contains_out_of_flow(); });
}

// A rendered row's height and its cells' lines: the prepared layout's, or laid out afresh, or
// none, for the draw to lay out.
struct RenderedRowLayout {
    Pt height;
    const std::vector<CellLines>* prepared_lines = nullptr;
    RowLayout fresh;
    bool fresh_lines = false;
    const std::vector<CellLines>* lines() const { return fresh_lines ? &fresh.cell_lines : prepared_lines; }
};

RenderedRowLayout lay_out_rendered_row(const TableFlowable& table, const FragmentLayout& layout,
                                       CollapsedBorderMemo& borders, const TableRow& row, RowSection section,
                                       std::uint32_t index, std::uint32_t position, ColumnWidthSpan widths,
                                       std::uint32_t count) {
    RenderedRowLayout out;
    if (layout.prepared != nullptr) {
        const PreparedTableLayout& p = *layout.prepared;
        const bool header = section == RowSection::Header;
        const auto& lines = header ? p.header_row_lines : p.body_row_lines;
        const auto& heights = header ? p.header_row_heights : p.body_row_heights;
        if (index < lines.size()) out.prepared_lines = &lines[index];
        if (index < heights.size()) {
            out.height = heights[index];
        } else {
            out.fresh = layout_rows_for_draw(table, position, row, widths, count, &borders);
            out.height = out.fresh.height;
            out.fresh_lines = out.prepared_lines == nullptr;
        }
    } else if (!table.separate_borders && position < layout.row_heights.size() && !is_collapsed_row(row)) {
        // The height is known, and the draw lays each cell's lines out in the box it places the
        // cell in, which with no spacing between the columns is the box a row layout gives it.
        out.height = layout.row_heights[position];
    } else {
        out.fresh = layout_rows_for_draw(table, position, row, widths, count, &borders);
        out.fresh_lines = true;
        out.height = position < layout.row_heights.size() ? layout.row_heights[position] : out.fresh.height;
    }
    return out;
}

// What a draw of the table at width w settles before its rows: the geometry, the column widths
// and row heights, the collapsed-border memo and the table's outer border.
struct TableFrame {
    TableFrame(const TableFlowable& table, Pt w)
        : geometry(fragment_geometry(table, w)),
          layout(measure_fragment(table, geometry, FragmentDetail::ColumnWidths)),
          widths(layout.column_widths()),
          borders(table, widths, geometry.column_count) {
        if (layout.prepared == nullptr)
            layout.row_heights =
                fragment_row_heights(table, widths, geometry.column_count, geometry.vertical_spacing, &borders);
        outer = !table.separate_borders && !table.fixed_layout ? borders.outer() : EdgeInsets{};
    }
    TableFrame(const TableFrame&) = delete;
    TableFrame& operator=(const TableFrame&) = delete;

    // A row of the frame laid out where the draw lays it out.
    RenderedRowLayout row_layout(const TableFlowable& table, const TableRow& row, RowSection section,
                                 std::uint32_t index, std::uint32_t position) {
        return lay_out_rendered_row(table, layout, borders, row, section, index, position, widths,
                                    geometry.column_count);
    }
    // Its height alone: the one the frame holds, else the row laid out.
    Pt row_height(const TableFlowable& table, const TableRow& row, RowSection section, std::uint32_t index,
                  std::uint32_t position) {
        if (layout.prepared != nullptr) {
            const auto& heights =
                section == RowSection::Header ? layout.prepared->header_row_heights : layout.prepared->body_row_heights;
            if (index < heights.size()) return heights[index];
        } else if (position < layout.row_heights.size()) {
            return layout.row_heights[position];
        }
        return row_layout(table, row, section, index, position).height;
    }

    FragmentGeometry geometry;
    FragmentLayout layout;
    ColumnWidthSpan widths;
    CollapsedBorderMemo borders;
    EdgeInsets outer;
};

// The rows of one draw of the table, top to bottom, with the column widths and borders they
// share and the cursor below the last row drawn.
class TableRowPainter {
public:
    TableRowPainter(Canvas& canvas, const TableFlowable& table, Pt x, Pt y, Pt w);
    TableRowPainter(const TableRowPainter&) = delete;
    TableRowPainter& operator=(const TableRowPainter&) = delete;

    void draw_header_rows();
    void draw_body_rows();
    void draw_footer_rows();
    // Collapsed borders: the table's outer border where it wins outright over every cell's.
    void draw_outer_border();
    // Columns that could not narrow to the width offered reach past it; the page fitting reads
    // the drawn right edge so that those pages shrink to show them.
    void mark_overflowing_columns();

private:
    // One row: markers, shading, the row itself, then the cursor.
    void draw_row(const TableRow& row, RowSection section, std::uint32_t index, bool content_follows);
    void write_debug_line() const;
    // The widest border each side of the drawn cells asks for.
    std::array<Pt, 4> widest_cell_borders() const;

    Canvas& canvas_;
    const TableFlowable& table_;
    const TableData& data_;
    Pt x_, y_, w_;
    TableFrame frame_;
    const FragmentGeometry& geometry_;
    const FragmentLayout& layout_;
    ColumnWidthSpan widths_;
    CollapsedBorderMemo& borders_;
    const EdgeInsets& outer_;
    Pt cells_x_;
    RowRange body_;
    RowRange footer_;
    std::uint32_t body_content_ = 0;
    std::uint32_t footer_content_ = 0;
    Pt cursor_;
    std::uint32_t position_ = 0;
    BodyGroupTracker groups_;
};

TableRowPainter::TableRowPainter(Canvas& canvas, const TableFlowable& table, Pt x, Pt y, Pt w)
    : canvas_(canvas),
      table_(table),
      data_(*table.data),
      x_(x),
      y_(y),
      w_(w),
      frame_(table, w),
      geometry_(frame_.geometry),
      layout_(frame_.layout),
      widths_(frame_.widths),
      borders_(frame_.borders),
      outer_(frame_.outer) {
    cells_x_ = canvas::pt_add(x, half_width(outer_.left));
    body_ = clamped_range(data_, table.body_range);
    footer_ = clamped_range(data_, table.footer_range);
    body_content_ = count_content_rows(data_, body_);
    footer_content_ = table.footer_included ? count_content_rows(data_, footer_) : 0;
    write_debug_line();
    const Pt vs = geometry_.vertical_spacing;
    cursor_ = table.has_content_rows() ? canvas::pt_add(canvas::pt_add(y, vs), half_width(outer_.top)) : y;
}

void TableRowPainter::write_debug_line() const {
    if (!table_debug_enabled()) return;
    std::string list;
    for (std::size_t i = 0; i < widths_.size(); ++i) {
        if (i > 0) list += ",";
        list += debug_points(widths_[i]);
    }
    std::fprintf(stderr,
                 "[table.debug.draw] id=%u data_ptr=%s cols=%u avail_width_pt=%s col_widths_pt=[%s] body_rows=%u "
                 "include_header=%s x_pt=%s y_pt=%s\n",
                 table_.id, table_identity_text(data_).c_str(), geometry_.column_count, debug_points(w_).c_str(),
                 list.c_str(), table_.body_range.length(), debug_bool(table_.header_included),
                 debug_points(x_).c_str(), debug_points(y_).c_str());
}

void TableRowPainter::draw_row(const TableRow& row, RowSection section, std::uint32_t index, bool content_follows) {
    const RenderedRowLayout measure = frame_.row_layout(table_, row, section, index, position_);
    const bool has_height = measure.height > Pt{};
    if (section == RowSection::Body) groups_.on_row(canvas_, table_, row, has_height);
    // A row of no height still draws the floats and positioned boxes its cells hold: they stand
    // outside it. It takes no room, so the cursor stays.
    if (has_height || holds_out_of_flow(row)) {
        if (section != RowSection::Header && index < data_.row_attributes.size())
            for (const auto& [key, value] : data_.row_attributes[index]) canvas::canvas_meta(canvas_, key, value);
        if (has_height && table_.row_shading() && (section == RowSection::Header || position_ % 2 == 0)) {
            const float grey = section == RowSection::Header ? 0.9f : 0.95f;
            canvas::canvas_set_fill_color(canvas_, Color{grey, grey, grey});
            canvas::canvas_fill_rect(canvas_, x_, cursor_, w_, measure.height);
        }
        draw_table(canvas_, table_, borders_, cells_x_, cursor_, widths_, geometry_.horizontal_spacing, row,
                   measure.height, position_, measure.lines(), layout_.row_heights, geometry_.vertical_spacing);
    }
    if (has_height) {
        cursor_ = canvas::pt_add(cursor_, measure.height);
        if (!is_collapsed_row(row) && content_follows) cursor_ = canvas::pt_add(cursor_, geometry_.vertical_spacing);
    }
    ++position_;
}

void TableRowPainter::draw_header_rows() {
    if (!table_.header_included || data_.header_rows.empty()) return;
    const OpenSection section = begin_row_section(canvas_, table_, SectionKind::Header);
    const auto header_count = static_cast<std::uint32_t>(data_.header_rows.size());
    const std::optional<std::uint32_t> last = last_content_row(data_.header_rows, 0, header_count);
    for (std::uint32_t i = 0; i < header_count; ++i) {
        const bool follows = content_after(last, i) || body_content_ > 0 || footer_content_ > 0;
        draw_row(data_.header_rows[i], RowSection::Header, i, follows);
    }
    end_row_section(canvas_, section);
}

void TableRowPainter::draw_body_rows() {
    position_ = rendered_header_count(table_);
    if (body_.start >= body_.end) return;
    const std::optional<std::uint32_t> last = last_content_row(data_.body_rows, body_.start, body_.end);
    for (std::uint32_t r = body_.start; r < body_.end; ++r) {
        const bool follows = content_after(last, r) || footer_content_ > 0;
        draw_row(data_.body_rows[r], RowSection::Body, r, follows);
    }
    groups_.finish(canvas_);
    // A body row is drawn on one page only: what its cells and the prepared layout cached for
    // measuring goes now rather than with the table, so a long table holds only the rows still
    // to come.
    for (std::uint32_t r = body_.start; r < body_.end; ++r) {
        for (const TableCell& cell : data_.body_rows[r]) cell.release_line_cache();
        if (layout_.prepared != nullptr) data_.release_prepared_row_lines(r);
    }
}

void TableRowPainter::draw_footer_rows() {
    position_ = rendered_header_count(table_) + table_.body_range.length();
    if (!table_.footer_included || footer_.start >= footer_.end) return;
    cursor_ = canvas::pt_add(cursor_, table_.footer_drop);
    const OpenSection section = begin_row_section(canvas_, table_, SectionKind::Footer);
    const std::optional<std::uint32_t> last = last_content_row(data_.body_rows, footer_.start, footer_.end);
    for (std::uint32_t r = footer_.start; r < footer_.end; ++r) {
        draw_row(data_.body_rows[r], RowSection::Footer, r, content_after(last, r));
    }
    end_row_section(canvas_, section);
}

std::array<Pt, 4> TableRowPainter::widest_cell_borders() const {
    std::array<Pt, 4> widest{};
    const auto visit = [&](std::span<const TableRow> rows) {
        for (const TableRow& row : rows)
            for (const TableCell& cell : row)
                for (std::size_t s = 0; s < 4; ++s)
                    widest[s] = canvas::pt_max(widest[s], css::resolve_length_to_pt(cell.border_widths[s], w_,
                                                                                    cell.font_size(),
                                                                                    cell.root_font_size));
    };
    visit(data_.header_rows);
    visit(std::span<const TableRow>(data_.body_rows).subspan(body_.start, body_.length()));
    if (table_.footer_included) visit(std::span<const TableRow>(data_.body_rows).subspan(footer_.start, footer_.length()));
    return widest;
}

void TableRowPainter::mark_overflowing_columns() {
    Pt columns{};
    for (const Pt width : widths_) columns = canvas::pt_add(columns, width);
    if (columns <= geometry_.columns_width) return;
    canvas::canvas_mark_scrollable_right(
        canvas_, canvas::pt_add(canvas::pt_add(x_, w_), canvas::pt_sub(columns, geometry_.columns_width)));
}

void TableRowPainter::draw_outer_border() {
    if (table_.separate_borders || table_.fixed_layout) return;
    std::array<Pt, 4> table_widths{};
    for (std::size_t s = 0; s < 4; ++s)
        table_widths[s] = css::resolve_length_to_pt(table_.border_widths[s], w_, table_.font_size, table_.root_font_size);
    const std::array<Pt, 4> cell_widths = widest_cell_borders();
    const std::array<Pt, 4> outer_widths{outer_.top, outer_.right, outer_.bottom, outer_.left};
    EdgeInsets paint_widths{};
    std::array<Pt*, 4> sides{&paint_widths.top, &paint_widths.right, &paint_widths.bottom, &paint_widths.left};
    bool any = false;
    for (std::size_t s = 0; s < 4; ++s) {
        if (outer_widths[s] == table_widths[s] && cell_widths[s] < table_widths[s]) {
            *sides[s] = table_widths[s];
            any = any || table_widths[s] > Pt{};
        }
    }
    if (!any) return;
    SideBytes styles = table_.side_border_styles;
    for (std::uint8_t& style : styles) {
        if (style == 6) style = 5;
        else if (style == 7) style = 4;
    }
    const Pt height = pt_nonneg(canvas::pt_add(canvas::pt_sub(cursor_, y_), half_width(outer_.bottom)));
    draw_table_box_borders(canvas_, x_, y_, w_, height, paint_widths, table_.side_border_colours,
                           {1.0f, 1.0f, 1.0f, 1.0f}, pack_border_styles(styles), false);
}

}  // namespace

void TableFlowable::draw(Canvas& canvas, Pt x, Pt y, Pt w, Pt) const {
    const text::LayoutTimerStart timer = text::start_layout_timer();
    // The text a cell holds itself is marked as the cell, with its background: the whole table
    // paints with the lines of its stacking context, in the order it is drawn.
    const canvas::InlineContentGuard inline_content(canvas);
    if (role) {
        canvas::canvas_begin_tag(canvas, *role, std::nullopt, lang, std::nullopt, std::nullopt, std::nullopt, true);
        if (canvas::BeginTag* tag = canvas::canvas_tag_just_begun(canvas)) tag->table_semantics = owner;
    }
    TableRowPainter rows(canvas, *this, x, y, w);
    rows.draw_header_rows();
    rows.draw_body_rows();
    rows.draw_footer_rows();
    rows.draw_outer_border();
    rows.mark_overflowing_columns();
    if (role) canvas::canvas_end_tag(canvas);
    text::finish_layout_timer("layout.table.draw", timer);
}

namespace {

// Visits the rows a draw renders, in order, with their section, their index in their list and
// their rendered position, until visit answers true.
template <typename Visit>
void visit_rendered_rows(const TableFlowable& table, Visit&& visit) {
    const TableData& d = *table.data;
    std::uint32_t position = 0;
    if (table.header_included)
        for (std::uint32_t i = 0; i < d.header_rows.size(); ++i, ++position)
            if (visit(d.header_rows[i], RowSection::Header, i, position)) return;
    const RowRange body = clamped_range(d, table.body_range);
    position = rendered_header_count(table);
    for (std::uint32_t r = body.start; r < body.end; ++r, ++position)
        if (visit(d.body_rows[r], RowSection::Body, r, position)) return;
    const RowRange footer = clamped_range(d, table.footer_range);
    position = rendered_header_count(table) + table.body_range.length();
    if (table.footer_included)
        for (std::uint32_t r = footer.start; r < footer.end; ++r, ++position)
            if (visit(d.body_rows[r], RowSection::Footer, r, position)) return;
}

// The baseline of a row drawn with its top at y.
std::optional<Pt> rendered_row_baseline(const TableFlowable& table, TableFrame& frame, const TableRow& row,
                                        const RenderedRowLayout& laid_out, std::uint32_t position, Pt y) {
    const FragmentGeometry& geometry = frame.geometry;
    return table_row_baseline(table, frame.borders, half_width(frame.outer.left), y, frame.widths,
                              geometry.horizontal_spacing, row, laid_out.height, position, laid_out.lines(),
                              frame.layout.row_heights, geometry.vertical_spacing);
}

// Visits the rendered rows that take room with the top draw gives each and their height, until
// visit answers true. Each row moves the cursor by its height, then by a spacing unless it is
// collapsed (no content row follows the last one, whose top and height are all that is wanted).
template <typename Visit>
void visit_row_tops(const TableFlowable& table, TableFrame& frame, Visit&& visit) {
    const Pt spacing = frame.geometry.vertical_spacing;
    Pt cursor = canvas::pt_add(spacing, half_width(frame.outer.top));
    visit_rendered_rows(table, [&](const TableRow& row, RowSection section, std::uint32_t index,
                                   std::uint32_t position) {
        const Pt height = frame.row_height(table, row, section, index, position);
        if (!(height > Pt{})) return false;
        if (visit(row, section, index, position, cursor, height)) return true;
        cursor = canvas::pt_add(cursor, height);
        if (!is_collapsed_row(row)) cursor = canvas::pt_add(cursor, spacing);
        return false;
    });
}

// Visits the rendered rows whose cells' content overflows a box of its own height, with how
// far below the table's top it reaches, until visit answers true.
template <typename Visit>
void visit_row_overflow_ends(const TableFlowable& table, Pt avail_w, Visit&& visit) {
    // Most tables hold no such content: they are not laid out for it.
    bool any = false;
    visit_rendered_rows(table, [&](const TableRow& row, RowSection, std::uint32_t, std::uint32_t) {
        any = std::any_of(row.begin(), row.end(), cell_may_overflow);
        return any;
    });
    if (!any) return;
    TableFrame frame(table, avail_w);
    const FragmentGeometry& geometry = frame.geometry;
    visit_row_tops(table, frame, [&](const TableRow& row, RowSection section, std::uint32_t index,
                                     std::uint32_t position, Pt top, Pt) {
        if (std::none_of(row.begin(), row.end(), cell_may_overflow)) return false;
        const RenderedRowLayout laid_out = frame.row_layout(table, row, section, index, position);
        const std::optional<Pt> end = table_row_overflow_end(
            table, frame.borders, half_width(frame.outer.left), top, frame.widths, geometry.horizontal_spacing, row,
            laid_out.height, position, laid_out.lines(), frame.layout.row_heights, geometry.vertical_spacing);
        return end && visit(section, index, *end);
    });
}

}  // namespace

std::optional<Pt> TableFlowable::first_baseline(Pt avail_w) const {
    if (!has_content_rows()) return std::nullopt;
    TableFrame frame(*this, avail_w);
    const Pt top = canvas::pt_add(frame.geometry.vertical_spacing, half_width(frame.outer.top));
    // The first row drawn, where draw puts it.
    std::optional<Pt> found;
    visit_rendered_rows(*this, [&](const TableRow& row, RowSection section, std::uint32_t index,
                                   std::uint32_t position) {
        const RenderedRowLayout laid_out = frame.row_layout(*this, row, section, index, position);
        if (!(laid_out.height > Pt{})) return false;
        found = rendered_row_baseline(*this, frame, row, laid_out, position, top);
        return true;
    });
    return found;
}

BodyRowsExtent TableFlowable::body_rows_extent(Pt avail_w) const {
    BodyRowsExtent extent;
    if (!has_content_rows()) return extent;
    TableFrame frame(*this, avail_w);
    // The widest room the cells starting in a rendered row hold for the borders above and below it.
    auto border_room = [&](const TableRow& row, std::uint32_t position) {
        EdgeInsets room{};
        if (separate_borders) return room;
        std::uint32_t c = 0;
        for (const TableCell& cell : row) {
            const CellColumns placed = place_cell_columns(c, cell, frame.widths, frame.geometry.column_count);
            c = placed.end;
            if (cell.placeholder) continue;
            const CollapsedCellBorders borders = frame.borders.cell(position, placed.start, placed.span, cell);
            const EdgeInsets edges = frame.borders.edges(position, placed.start, placed.span, borders.widths);
            room.top = canvas::pt_max(room.top, edges.top);
            room.bottom = canvas::pt_max(room.bottom, edges.bottom);
        }
        return room;
    };
    const TableRow* last = nullptr;
    std::uint32_t last_position = 0;
    bool in_body = false;
    visit_row_tops(*this, frame, [&](const TableRow& row, RowSection section, std::uint32_t, std::uint32_t position,
                                     Pt top, Pt height) {
        const bool body = section == RowSection::Body;
        if (!body && in_body) return true;
        if (body && !in_body) {
            const Pt room = border_room(row, position).top;
            extent.top = canvas::pt_add(top, room);
            const Pt held_above =
                last == nullptr ? half_width(frame.outer.top) : border_room(*last, last_position).bottom;
            // Apart, the spacing above the row is what the rows above share with it.
            extent.border_above = separate_borders ? (last == nullptr ? Pt{} : frame.geometry.vertical_spacing)
                                                   : canvas::pt_add(room, held_above);
        }
        in_body = in_body || body;
        last = &row;
        last_position = position;
        if (body) extent.bottom = canvas::pt_add(top, height);
        return false;
    });
    if (in_body) extent.bottom = canvas::pt_sub(extent.bottom, border_room(*last, last_position).bottom);
    return extent;
}

std::vector<Pt> TableFlowable::later_body_row_tops(Pt avail_w) const {
    std::vector<Pt> tops;
    TableFrame frame(*this, avail_w);
    bool first = true;
    visit_row_tops(*this, frame, [&](const TableRow&, RowSection section, std::uint32_t, std::uint32_t, Pt top, Pt) {
        if (section != RowSection::Body) return false;
        if (!first) tops.push_back(top);
        first = false;
        return false;
    });
    return tops;
}

std::optional<Pt> TableFlowable::last_baseline(Pt avail_w) const {
    if (!has_content_rows()) return std::nullopt;
    TableFrame frame(*this, avail_w);
    struct LastRow {
        const TableRow* row;
        RowSection section;
        std::uint32_t index;
        std::uint32_t position;
        Pt top;
    };
    std::optional<LastRow> last;
    visit_row_tops(*this, frame, [&](const TableRow& row, RowSection section, std::uint32_t index,
                                     std::uint32_t position, Pt top, Pt) {
        if (is_content_row(row)) last = LastRow{&row, section, index, position, top};
        return false;
    });
    if (!last) return std::nullopt;
    const RenderedRowLayout laid_out = frame.row_layout(*this, *last->row, last->section, last->index, last->position);
    return rendered_row_baseline(*this, frame, *last->row, laid_out, last->position, last->top);
}

std::optional<Pt> TableFlowable::overflow_end(Pt avail_w, Pt) const {
    const Pt height = wrap(avail_w, canvas::kPtUnbounded).height;
    Pt end = height;
    visit_row_overflow_ends(*this, avail_w, [&](RowSection, std::uint32_t, Pt row_end) {
        end = canvas::pt_max(end, row_end);
        return false;
    });
    if (end > height) return end;
    return std::nullopt;
}

std::optional<std::uint32_t> TableFlowable::first_row_overflowing(Pt avail_w, Pt limit) const {
    std::optional<std::uint32_t> found;
    visit_row_overflow_ends(*this, avail_w, [&](RowSection section, std::uint32_t index, Pt row_end) {
        if (section != RowSection::Body) return section == RowSection::Footer;
        if (row_end > limit) found = index;
        return found.has_value();
    });
    return found;
}

}  // namespace qm::layout
