#pragma once
// TableGroupRestFlowable: what is left of a table after a cut inside a body group taller than
// the page (a row, or rows a cell spans): the group's pieces still to show, then the table of
// the rows after it. The group's last piece and the rows after it that fit under it share its
// page as one table does: the header once above the piece, the footer once below the rows.

#include <memory>

#include "layout/compiled_fragment_surface.h"
#include "layout/table/table_flowable.h"

namespace qm::layout {

// Two parts of one table drawn one above the other on a page.
[[nodiscard]] FlowableBox stacked_table_parts(FlowableBox above, FlowableBox below, const TableFlowable& table);

class TableGroupRestFlowable final : public Flowable {
public:
    // rows_after shows the header rows where they repeat; group and rows_after are not null.
    // The group's last piece leaves out `room_below` at its end when rows stand under it: the
    // rows draw the border they share with it.
    TableGroupRestFlowable(std::unique_ptr<CompiledFragmentSurfaceFlowable> group,
                           std::unique_ptr<TableFlowable> rows_after, Pt room_below);

    // The first piece of a cut of a group's surface, its rest followed by rows_after; none
    // without both pieces.
    static SplitResult followed_by(SplitResult group_pieces, const TableFlowable& rows_after, Pt room_below);

    const CompiledFragmentSurfaceFlowable& group() const { return *group_; }
    const TableFlowable& rows_after() const { return *rows_after_; }

    [[nodiscard]] FlowableBox clone_box() const override;
    // The group's last piece and every row after it on one page.
    WrapSize wrap(Pt avail_w, Pt avail_h) const override;
    // A group too tall for the space is cut, its rest still followed by the rows; otherwise its
    // last piece is drawn with the rows after it that fit below, or alone when none does.
    SplitResult split(Pt avail_w, Pt avail_h) const override;
    // At the top of a page whose header and footer rows leave the group no room, the group's
    // piece is cut without them.
    SplitResult split_overflowing_first(Pt avail_w, Pt avail_h) const override;
    void draw(Canvas& canvas, Pt x, Pt y, Pt w, Pt h) const override;
    std::optional<Pt> natural_width() const override;
    BreakHints break_hints() const override { return rows_after_->break_hints(); }
    std::vector<FootnoteEntry> footnotes() const override;
    std::string_view type_name() const override;

private:
    // The group's last piece without the footer, and the rows after it without the header.
    std::unique_ptr<CompiledFragmentSurfaceFlowable> last_piece() const;
    TableFlowable rows_under_last_piece() const;

    std::unique_ptr<CompiledFragmentSurfaceFlowable> group_;
    std::unique_ptr<TableFlowable> rows_after_;
    Pt room_below_;
};

}  // namespace qm::layout
