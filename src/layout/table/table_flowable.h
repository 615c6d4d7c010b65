#pragma once
// TableFlowable: one fragment of a table. Every fragment of a table shares its TableData and
// differs only in its body row range, the header and footer flags and two break values; a
// split makes two new fragments and leaves the one it cut unchanged. The fragment renders, in
// order, the header rows (when included), its body range and the footer range (when
// included); those are its rendered rows.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "layout/flowable.h"
#include "layout/table/table_model.h"

namespace qm::layout {

struct BodyRowsExtent {
    Pt top;
    Pt bottom;
    // How far what the first body row shares with the rows above it reaches above `top`: the
    // collapsed border between them, or the spacing between separate borders.
    Pt border_above;
};

class TableFlowable final : public Flowable {
public:
    // The table element's own fragmentation settings (break_hints() answers a copy).
    BreakHints own_break_hints;
    std::array<CssLength, 2> border_spacing{CssLength::absolute(Pt{}), CssLength::absolute(Pt{})};  // h, v
    SideLengths border_widths = kZeroSideLengths;
    SideBytes side_hidden_flags{};
    SideBytes side_border_styles{};
    std::shared_ptr<TableData> data;
    RowRange body_range;
    RowRange footer_range;
    SharedText role;  // "Table", or "Div" for a table that only lays out its content, once set
    // The table element's language where it differs from the document's; its row groups and rows
    // speak it too.
    SharedString lang;
    std::uint32_t id = 0;
    TableSemanticsRef owner;
    SideColors side_border_colours{};
    Pt font_size;
    Pt root_font_size;
    // The CSS height (percentage base 0, at least 0), used as the table's minimum height.
    Pt height;
    bool header_included = true;
    // A split's rest shows the header rows.
    bool header_repeat = false;
    bool footer_included = true;
    // A split's first part keeps the footer rows (the table has some, and they repeat).
    bool footer_present = false;
    // Grey bands under the rows.
    bool fragment_flag = false;
    // The header (footer) rows drawn here are the table's own, not a repeat.
    bool header_first = true;
    bool footer_first = true;
    bool separate_borders = true;
    // table-layout: fixed; with collapsed borders each border lies whole right of and below
    // the grid line instead of centred on it.
    bool fixed_layout = false;
    std::uint8_t direction = 0;  // 0 ltr, 1 rtl
    // The height of the pages rows drawn to be cut across them run over.
    std::optional<Pt> cut_page_height;
    // Room the draw leaves above the footer rows for the content overflowing the body rows' cells,
    // which such a drawing shows on the pages below the rows.
    Pt footer_drop;
    // With collapsed borders, the body row another part of the table draws right above (below)
    // this fragment's first (last) body row on the same page, where no header (footer) row
    // stands between them: that edge has the border the two rows resolve to, not the table's.
    std::optional<std::uint32_t> joined_row_above;
    std::optional<std::uint32_t> joined_row_below;

    // A first fragment over a new TableData holding the rows as body rows; ids count from 1.
    static TableFlowable make(std::vector<TableRow> body_rows);

    // Copy-on-write setters: the list goes into this fragment's TableData, copied first when
    // another fragment shares it; the prepared layout is emptied either way.
    [[nodiscard]] TableFlowable with_header_rows(std::vector<TableRow> rows) &&;
    // Cut or padded with empty lists to the body row count.
    [[nodiscard]] TableFlowable with_row_attributes(std::vector<RowAttributes> attributes) &&;
    // Cut or padded with default entries to the body row count.
    [[nodiscard]] TableFlowable with_row_break_hints(std::vector<BreakHints> hints) &&;
    [[nodiscard]] TableFlowable with_row_keep_ranges(std::vector<std::optional<RowRange>> ranges) &&;
    [[nodiscard]] TableFlowable with_column_widths(std::vector<ColumnWidthSpec> widths) &&;
    [[nodiscard]] TableFlowable with_column_borders(std::vector<std::optional<BoxBorderSpec>> borders) &&;
    [[nodiscard]] TableFlowable with_column_group_borders(std::vector<std::optional<GroupBorderSpec>> borders) &&;
    [[nodiscard]] TableFlowable with_collapsed_columns(std::vector<std::uint8_t> collapsed) &&;
    // role := "Table"; without table semantics "Div": its rows and cells then tag nothing of their
    // own beyond their content.
    [[nodiscard]] TableFlowable with_table_role(bool table_semantics) &&;
    // The role is "Table": row groups, rows and cells are tagged as such.
    [[nodiscard]] bool has_table_semantics() const { return role != nullptr && *role == "Table"; }

    TableLayoutMode layout_mode() const { return fixed_layout ? TableLayoutMode::Fixed : TableLayoutMode::Auto; }
    bool right_to_left() const { return direction == 1; }
    bool row_shading() const { return fragment_flag; }

    // Some rendered row is a content row (no cells, or a first cell of a row not collapsed).
    bool has_content_rows() const;
    // Exactly one rendered row is a content row.
    bool has_single_row() const;

    [[nodiscard]] FlowableBox clone_box() const override;
    // (avail_w, the height of every rendered row with spacing, outer borders and forced
    // page breaks); never cut to avail_h.
    WrapSize wrap(Pt avail_w, Pt avail_h) const override;
    // At a body row boundary that no cell spans; a lone body row (or rows bound by cells
    // spanning them) taller than the space, or such rows taller than the page, go through a
    // compiled fragment surface, and the rows after them follow it (TableGroupRestFlowable).
    SplitResult split(Pt avail_w, Pt avail_h) const override;
    // The first body rows cut so, with header and footer rows drawn once above and below them
    // where repeating them would leave the rows no room.
    SplitResult split_overflowing_first(Pt avail_w, Pt avail_h) const override;
    // What the content of its cells overflowing a box of its own height reaches below the
    // table's top; h is not read.
    std::optional<Pt> overflow_end(Pt avail_w, Pt avail_h) const override;
    // The first body row whose cells' overflowing content reaches below `limit`.
    std::optional<std::uint32_t> first_row_overflowing(Pt avail_w, Pt limit) const;
    // w is the width the fragment was laid out for; h is not read.
    void draw(Canvas& canvas, Pt x, Pt y, Pt w, Pt h) const override;
    // Always present, never negative. The max-content width is the natural width; the
    // min-content width that of the columns at their narrowest.
    std::optional<Pt> natural_width() const override;
    std::optional<Pt> min_content_width(Pt avail_w) const override;
    std::optional<Pt> max_content_width(Pt avail_w) const override;
    // The baseline of the first row drawn (CSS 2.1 §17.4, §17.5.3); none without content rows.
    std::optional<Pt> first_baseline(Pt avail_w) const override;
    // The baseline of the last content row drawn (CSS Box Alignment 3 §9.1): what a block
    // ending in the table takes as its last baseline; none without content rows.
    std::optional<Pt> last_baseline(Pt avail_w) const override;
    // The top and the bottom of the fragment's body rows where draw puts them, from the table's
    // top, inside the widest room the first (last) row's cells hold for the collapsed border
    // above (below) it; both 0 when no body row takes room.
    BodyRowsExtent body_rows_extent(Pt avail_w) const;
    // The tops of the fragment's body rows after its first that take room, where draw puts them
    // from the table's top, in order.
    std::vector<Pt> later_body_row_tops(Pt avail_w) const;
    // In a line the table stands on its first row's baseline, as an inline table does
    // (CSS 2.1 §10.8.1).
    std::optional<Pt> inline_baseline(Pt avail_w) const override { return first_baseline(avail_w); }
    bool is_atomic() const override { return has_single_row(); }
    BreakHints break_hints() const override { return own_break_hints; }
    // The footnotes of the cells of the rows this fragment renders, row by row; a repeated
    // header or footer gives none, its notes went with the rows' first rendering.
    std::vector<FootnoteEntry> footnotes() const override;
    std::string_view type_name() const override;

    TableFlowable(const TableFlowable&) = default;
    TableFlowable(TableFlowable&&) = default;
    TableFlowable& operator=(const TableFlowable&) = default;
    TableFlowable& operator=(TableFlowable&&) = default;

private:
    TableFlowable() = default;
    // This fragment's TableData, copied first when another fragment shares it, with its
    // prepared layout emptied.
    TableData& own_data();
    // The table's width around columns `total` wide that come out as `columns` (read only by
    // the collapsing model's outer borders).
    Pt grid_width(Pt total, const std::vector<Pt>& columns) const;
};

}  // namespace qm::layout
