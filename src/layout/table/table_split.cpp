// TableFlowable::split: the fragment is cut at the first body row that does not fit (or at a
// forced break between body rows), moved back to the first row of a keep-together group or of
// rows a cell spans. A lone body row (or such rows) taller than the space, or one taller than the
// page wherever it stands, becomes a compiled surface cut at the available height under the rows
// above it, its header and footer rows shown again above and below each piece where they repeat
// and leave it room; the rows after it follow its last piece.

#include <string>
#include <vector>

#include "layout/balanced_search.h"
#include "layout/compiled_fragment_surface.h"
#include "layout/table/collapsed_borders.h"
#include "base/numeric.h"
#include "layout/table/fragment_measure.h"
#include "layout/table/row_layout.h"
#include "layout/table/table_flowable.h"
#include "layout/table/table_group_rest.h"
#include "layout/table/table_rows.h"

namespace qm::layout {

namespace {

// The header, footer and body row heights of the fragment and its edge allowance.
class FragmentHeights {
public:
    FragmentHeights(const TableFlowable& table, const FragmentGeometry& geometry, const FragmentLayout& layout)
        : table_(table),
          geometry_(geometry),
          layout_(layout),
          borders_(table, layout.column_widths(), geometry.column_count) {
        const std::uint32_t h = rendered_header_count(table);
        const std::uint32_t body_length = table.body_range.length();
        if (layout.prepared != nullptr) {
            if (table.header_included) header_ = layout.prepared->header_height;
            if (table.footer_included) footer_ = prepared_range_height(*layout.prepared, table.footer_range);
            return;
        }
        const std::uint32_t total = rendered_row_count(table);
        for (std::uint32_t r = 0; r < h; ++r) header_ = canvas::pt_add(header_, row_height(r));
        for (std::uint32_t r = h + body_length; r < total; ++r) footer_ = canvas::pt_add(footer_, row_height(r));
        allowance_ = collapsed_edge_allowance(table, layout.column_widths(), geometry.column_count, &borders_);
    }

    Pt header() const { return header_; }
    Pt footer() const { return footer_; }
    Pt allowance() const { return allowance_; }

    // Body row i of the fragment.
    Pt body(std::uint32_t i) {
        if (layout_.prepared != nullptr) {
            const auto& heights = layout_.prepared->body_row_heights;
            return i < heights.size() ? heights[i] : Pt{};
        }
        if (layout_.metrics)
            return fragment_body_row_height(table_, *layout_.metrics, layout_.column_widths(), geometry_.column_count, i,
                                            &borders_);
        return layout_.row_heights[rendered_header_count(table_) + (i - table_.body_range.start)];
    }

private:
    Pt row_height(std::uint32_t r) {
        if (layout_.metrics)
            return table_row_own_height(table_, r, layout_.column_widths(), geometry_.column_count, &borders_);
        return layout_.row_heights[r];
    }

    const TableFlowable& table_;
    const FragmentGeometry& geometry_;
    const FragmentLayout& layout_;
    // The collapsed borders of the rows measured here and of the edge allowance.
    CollapsedBorderMemo borders_;
    Pt header_;
    Pt footer_;
    Pt allowance_;
};

bool forced_break_between(const TableData& data, std::uint32_t b) {
    const auto& hints = data.row_break_hints;
    return (b < hints.size() && forces_page_break(hints[b].break_before)) ||
           (b - 1 < hints.size() && forces_page_break(hints[b - 1].break_after));
}

std::string surface_label(std::uint32_t id, Pt avail_w, Pt height) {
    return "table-row-fragment:" + std::to_string(id) + ":" + std::to_string(canvas::pt_to_milli(avail_w)) + ":" +
           std::to_string(canvas::pt_to_milli(height));
}

bool continues_above(const TableData& data, std::uint32_t r) {
    return r < data.body_rows.size() && continues_rows_above(data.body_rows[r]);
}

// The fragment's body rows break nowhere between them: one row, or rows bound together by cells
// spanning them.
bool lone_body_group(const TableFlowable& table) {
    for (std::uint32_t r = table.body_range.start + 1; r < table.body_range.end; ++r)
        if (!continues_above(*table.data, r)) return false;
    return table.body_range.length() > 0;
}

std::uint32_t header_content_rows(const TableFlowable& table) {
    std::uint32_t count = 0;
    if (table.header_included)
        for (const TableRow& row : table.data->header_rows) count += is_content_row(row) ? 1 : 0;
    return count;
}

// Whether the header and the footer rows repeat on the pages the body rows run over.
struct BandRepeats {
    bool header = false;
    bool footer = false;
};

// CSS 2.1 §17.2: header and footer row groups may repeat on every page the table spans; here
// they do where they leave the body rows room on the tallest page (when one is known).
BandRepeats band_repeats(const TableFlowable& table, const FragmentHeights& heights) {
    BandRepeats repeats{table.header_repeat, table.footer_present};
    const std::optional<Pt> page = tallest_page();
    if (!page) return repeats;
    repeats.header = repeats.header && heights.header() < *page;
    const Pt head = repeats.header ? heights.header() : Pt{};
    repeats.footer = repeats.footer && canvas::pt_add(head, heights.footer()) < *page;
    return repeats;
}

RepeatedBands repeated_bands(const TableFlowable& table, const BodyRowsExtent& rows, Pt full_height,
                             BandRepeats repeats) {
    // Each band holds the whole collapsed border between its rows and the body's: half of it
    // lies in the body rows.
    RepeatedBands bands;
    if (repeats.header && header_content_rows(table) > 0) bands.head = rows.top;
    const bool footer = table.footer_included && count_content_rows(*table.data, table.footer_range) > 0;
    if (repeats.footer && footer) bands.tail = canvas::pt_sub(full_height, rows.bottom);
    return bands;
}

// The end of the body group starting at row `start`: the rows a cell spans from it.
std::uint32_t group_end_from(const TableFlowable& table, std::uint32_t start) {
    std::uint32_t end = start + 1;
    while (end < table.body_range.end && continues_above(*table.data, end)) ++end;
    return end;
}

// The header rows are drawn at the top of the group's first piece.
bool header_above_group(const TableFlowable& table, RowRange group) {
    return group.start == table.body_range.start && table.header_included;
}

// The group with the header and footer rows drawn with it cannot fit on any page.
bool group_taller_than_page(const TableFlowable& table, FragmentHeights& heights, RowRange group,
                            BandRepeats repeats) {
    const std::optional<Pt> page = tallest_page();
    if (!page) return false;
    Pt height = header_above_group(table, group) || repeats.header ? heights.header() : Pt{};
    if (repeats.footer || group.end == table.body_range.end) height = canvas::pt_add(height, heights.footer());
    for (std::uint32_t r = group.start; r < group.end && height <= *page; ++r)
        height = canvas::pt_add(height, heights.body(r));
    return height > *page;
}

// The fragment a group's surface draws: the group's rows, the header rows where they are drawn
// above it or repeat, the footer rows where they repeat or end the table under it.
TableFlowable group_drawing(const TableFlowable& table, RowRange group, BandRepeats repeats) {
    const bool last = group.end == table.body_range.end;
    TableFlowable drawn(table);
    drawn.body_range = group;
    drawn.header_included = header_above_group(table, group) || repeats.header;
    drawn.header_first = header_above_group(table, group) && table.header_first;
    drawn.footer_included = table.footer_included && (repeats.footer || last);
    drawn.footer_first = last && table.footer_first;
    drawn.own_break_hints = BreakHints{};
    // The rows above the group in the fragment are drawn as a part of their own.
    if (group.start != table.body_range.start) drawn.joined_row_above.reset();
    return drawn;
}

// Where the first piece of a group's drawing may end: only between lines, keeping the orphans and
// widows of the paragraphs of its cells (else the group is not cut here: a break before it can
// be taken), or, for a group that must start here, through them where nothing else fits.
enum class FirstPiece : std::uint8_t { BetweenLines, Forced };

// The body group starting at row `start`, taller than the space, cut where it starts: the rows
// above it in the fragment are drawn over its first piece, and its other pieces are followed by
// the rows after it. Its drawing is cut at the available height, the bands that repeat shown
// again above and below each piece.
SplitResult cut_group(const TableFlowable& table, std::uint32_t start, Pt avail_w, Pt avail_h, BandRepeats repeats,
                      FirstPiece first_piece) {
    const RowRange group{start, group_end_from(table, start)};
    const bool last = group.end == table.body_range.end;
    auto drawn = std::make_unique<TableFlowable>(group_drawing(table, group, repeats));
    drawn->cut_page_height = tallest_page().value_or(avail_h);
    const Pt table_height = drawn->wrap(avail_w, canvas::kPtUnbounded).height;
    const BodyRowsExtent rows = drawn->body_rows_extent(avail_w);
    std::vector<Pt> joins = drawn->later_body_row_tops(avail_w);
    const RepeatedBands bands = repeated_bands(*drawn, rows, table_height, repeats);
    // Content overflowing the cells goes on in the pieces below the rows, the footer rows drawn
    // under it.
    TableFlowable rows_only(*drawn);
    rows_only.footer_included = false;
    Pt full_height = table_height;
    if (const std::optional<Pt> overflow = rows_only.overflow_end(avail_w, canvas::kPtUnbounded)) {
        if (drawn->footer_included) {
            drawn->footer_drop = canvas::pt_sub(*overflow, rows_only.wrap(avail_w, canvas::kPtUnbounded).height);
            full_height = canvas::pt_add(table_height, drawn->footer_drop);
        } else {
            full_height = *overflow;
        }
    }
    // The rows drawn above and below the group draw the border or the spacing they share with it,
    // so its window leaves out the room its own rows hold there (below them only where no overflow
    // of the cells goes on past them).
    const Pt room_above = canvas::pt_sub(rows.top, bands.head);
    const Pt room_below = full_height == table_height
                              ? canvas::pt_sub(canvas::pt_sub(full_height, bands.tail), rows.bottom)
                              : Pt{};
    // The table draws its own structure into the surface, whose every band keeps its part.
    const bool tagged = drawn->role != nullptr;
    BreakHints hints = table.own_break_hints;
    if (!last) hints.break_after = BreakValue::Auto;
    const CompiledFragmentSurfaceFlowable surface = CompiledFragmentSurfaceFlowable::make(
        std::move(drawn), avail_w, full_height, surface_label(table.id, avail_w, full_height), tagged, hints, bands);

    std::unique_ptr<TableFlowable> above;
    Pt room = avail_h;
    if (group.start > table.body_range.start) {
        above = std::make_unique<TableFlowable>(table);
        above->body_range = RowRange{table.body_range.start, group.start};
        above->footer_included = false;
        above->joined_row_below = group.start;
        above->own_break_hints.break_after = BreakValue::Auto;
        room = canvas::pt_sub(avail_h, above->wrap(avail_w, avail_h).height);
    }
    // The rows are parted between them where the one a cut would pass through fits on a page.
    const std::unique_ptr<CompiledFragmentSurfaceFlowable> cut_at_rows =
        surface.keeping_orphans_and_widows()->cutting_at_joins(std::move(joins));
    std::unique_ptr<CompiledFragmentSurfaceFlowable> shown =
        cut_at_rows->filling_cut_room()->showing_bands(header_above_group(table, group), true);
    if (above) {
        shown = shown->window_trimmed(room_above, Pt{})->ending_on_grid_at(canvas::pt_sub(avail_h, room));
    } else if (table.joined_row_above && bands.head > Pt{} && !header_above_group(table, group)) {
        // Right under the last piece of a group whose window ends inside its rows, with the header
        // band left out: the window starts with the border or the spacing under the header instead.
        shown = shown->window_trimmed(canvas::pt_sub(Pt{}, rows.border_above), Pt{});
    }
    SplitResult pieces =
        first_piece == FirstPiece::BetweenLines ? shown->split_between_lines(room) : shown->split(avail_w, room);
    if (!pieces || !pieces->first || !pieces->rest) return std::nullopt;
    if (!last) {
        TableFlowable rows_after(table);
        rows_after.body_range = RowRange{group.end, table.body_range.end};
        rows_after.header_included = rows_after.header_repeat = repeats.header;
        rows_after.header_first = false;
        rows_after.footer_present = repeats.footer;
        rows_after.joined_row_above.reset();
        rows_after.own_break_hints.break_before = BreakValue::Auto;
        pieces = TableGroupRestFlowable::followed_by(std::move(pieces), rows_after, room_below);
    }
    if (above) pieces->first = stacked_table_parts(std::move(above), std::move(pieces->first), table);
    return pieces;
}

}  // namespace

SplitResult TableFlowable::split(Pt avail_w, Pt avail_h) const {
    if (body_range.start >= body_range.end) return std::nullopt;
    const TableData& d = *data;
    const FragmentGeometry geometry = fragment_geometry(*this, avail_w);
    const Pt vs = geometry.vertical_spacing;
    const FragmentLayout layout = measure_fragment(*this, geometry, FragmentDetail::Summary);
    FragmentHeights heights(*this, geometry, layout);
    const BandRepeats repeats = band_repeats(*this, heights);

    const std::uint32_t header_content = header_content_rows(*this);
    const std::uint32_t footer_content = footer_included ? count_content_rows(d, footer_range) : 0;

    // The first forced break between two body rows of the fragment ends the first part.
    std::uint32_t limit = body_range.end;
    bool forced = false;
    const bool any_forced = count_forced_breaks(d, body_range) > 0;
    for (std::uint32_t b = body_range.start + 1; any_forced && b < body_range.end; ++b) {
        if (forced_break_between(d, b)) {
            limit = b;
            forced = true;
            break;
        }
    }

    const Pt outer = has_content_rows() ? pt_times(vs, 2) : Pt{};
    const std::uint32_t rows = saturating_u32(d.body_rows.size());
    std::uint32_t break_row = limit;
    Pt body_sum{};
    std::uint64_t body_content = 0;
    for (std::uint32_t r = body_range.start; r < limit; ++r) {
        body_sum = canvas::pt_add(body_sum, heights.body(r));
        if (r < rows && is_content_row(d.body_rows[r])) ++body_content;
        // A footer that does not repeat is drawn under the last body row alone.
        const bool footer_below = repeats.footer || r + 1 == body_range.end;
        const std::uint64_t counted =
            std::uint64_t{header_content} + (footer_below ? footer_content : 0) + body_content;
        const std::uint64_t gaps = counted > 0 ? counted - 1 : 0;
        Pt total = canvas::pt_add(heights.header(), footer_below ? heights.footer() : Pt{});
        total = canvas::pt_add(total, outer);
        total = canvas::pt_add(total, body_sum);
        total = canvas::pt_add(total, pt_times(vs, gaps));
        total = canvas::pt_add(total, heights.allowance());
        if (avail_h < total) {
            break_row = r;
            break;
        }
    }

    bool remainder_without_header = false;
    if (!(forced && break_row == limit) && body_range.start < break_row && break_row < body_range.end &&
        break_row < d.row_keep_ranges.size() && d.row_keep_ranges[break_row]) {
        const RowRange group = *d.row_keep_ranges[break_row];
        if (body_range.start <= group.start && group.start < break_row && break_row < group.end) {
            if (group.start > body_range.start) {
                break_row = group.start;
            } else if (header_content > 0) {
                break_row = body_range.start;
                remainder_without_header = true;
            }
        }
    }

    // Rows bound together by a cell spanning them are not parted: the break moves up to the first.
    if (!(forced && break_row == limit)) {
        while (body_range.start < break_row && break_row < body_range.end && continues_above(d, break_row))
            --break_row;
    }

    // A row placed here whose cells' content overflows below the space is cut with it across
    // pages, the rows after it following its last piece.
    TableFlowable placed_rows(*this);
    placed_rows.body_range = RowRange{body_range.start, break_row};
    placed_rows.footer_included = false;
    if (std::optional<std::uint32_t> row = placed_rows.first_row_overflowing(avail_w, avail_h)) {
        while (*row > body_range.start && continues_above(d, *row)) --*row;
        if (SplitResult parts = cut_group(*this, *row, avail_w, avail_h, repeats, FirstPiece::Forced)) return parts;
    }

    if (break_row >= body_range.end) return std::nullopt;
    // A group taller than the page is cut anyway: it starts where it is rather than on the next page.
    const bool lone_group = lone_body_group(*this);
    const bool at_forced_break = forced && break_row == limit;
    if (!lone_group && !at_forced_break &&
        group_taller_than_page(*this, heights, RowRange{break_row, group_end_from(*this, break_row)}, repeats)) {
        if (SplitResult parts = cut_group(*this, break_row, avail_w, avail_h, repeats, FirstPiece::BetweenLines))
            return parts;
    }

    // A lone body group that does not fit between the header and the footer is cut itself below:
    // a first part of the header and footer alone would leave it as tall on the next page.
    const bool cut = break_row > body_range.start ||
                     (!lone_group && (header_content > 0 || (repeats.footer && footer_content > 0)));
    if (cut) {
        auto first = std::make_unique<TableFlowable>(*this);
        auto rest = std::make_unique<TableFlowable>(*this);
        first->body_range = RowRange{body_range.start, break_row};
        rest->body_range = RowRange{break_row, body_range.end};
        rest->header_included = repeats.header && !remainder_without_header;
        rest->header_repeat = repeats.header;
        rest->footer_present = repeats.footer;
        first->footer_included = footer_included && repeats.footer;
        rest->header_first = false;
        first->footer_first = false;
        // The cut parts the rows on either side of it onto different pages.
        rest->joined_row_above.reset();
        first->joined_row_below.reset();
        first->own_break_hints.break_before = BreakValue::Auto;
        first->own_break_hints.break_after = BreakValue::Auto;
        rest->own_break_hints.break_before = BreakValue::Auto;
        return SplitPair{std::move(first), std::move(rest)};
    }

    // A lone body group taller than the space: its drawing is cut at the available height.
    if (!lone_group) return std::nullopt;
    return cut_group(*this, body_range.start, avail_w, avail_h, repeats, FirstPiece::BetweenLines);
}

SplitResult TableFlowable::split_overflowing_first(Pt avail_w, Pt avail_h) const {
    // At the top of a page, header and footer rows that leave a body group no room there do not
    // repeat: they are drawn once, cut with the rows. A first group taller than the page with rows
    // after it is cut alone, its bands repeating where they leave it room, and the rows follow.
    const BandRepeats drawn_once{};
    constexpr FirstPiece forced = FirstPiece::Forced;
    if (lone_body_group(*this)) return cut_group(*this, body_range.start, avail_w, avail_h, drawn_once, forced);
    if (SplitResult parts =
            cut_group(*this, body_range.start, avail_w, avail_h, {header_repeat, footer_present}, forced))
        return parts;
    return cut_group(*this, body_range.start, avail_w, avail_h, drawn_once, forced);
}

}  // namespace qm::layout
