#include "layout/table/table_group_rest.h"

#include <utility>
#include <vector>

#include "base/panic.h"
#include "layout/container_flowable.h"
#include "layout/flowable_kinds.h"

namespace qm::layout {

namespace {

// The pieces of a surface are surfaces.
std::unique_ptr<CompiledFragmentSurfaceFlowable> surface_piece(FlowableBox piece) {
    return std::unique_ptr<CompiledFragmentSurfaceFlowable>(
        static_cast<CompiledFragmentSurfaceFlowable*>(piece.release()));
}

}  // namespace

FlowableBox stacked_table_parts(FlowableBox above, FlowableBox below, const TableFlowable& table) {
    std::vector<FlowableBox> parts;
    parts.push_back(std::move(above));
    parts.push_back(std::move(below));
    return std::make_unique<ContainerFlowable>(std::move(parts), table.font_size, table.root_font_size);
}

TableGroupRestFlowable::TableGroupRestFlowable(std::unique_ptr<CompiledFragmentSurfaceFlowable> group,
                                               std::unique_ptr<TableFlowable> rows_after, Pt room_below)
    : group_(std::move(group)), rows_after_(std::move(rows_after)), room_below_(room_below) {
    QM_VERIFY(group_ != nullptr && rows_after_ != nullptr);
}

FlowableBox TableGroupRestFlowable::clone_box() const {
    return std::make_unique<TableGroupRestFlowable>(surface_piece(group_->clone_box()),
                                                    std::make_unique<TableFlowable>(*rows_after_), room_below_);
}

SplitResult TableGroupRestFlowable::followed_by(SplitResult group_pieces, const TableFlowable& rows_after,
                                                Pt room_below) {
    if (!group_pieces || !group_pieces->first || !group_pieces->rest) return std::nullopt;
    return SplitPair{std::move(group_pieces->first),
                     std::make_unique<TableGroupRestFlowable>(surface_piece(std::move(group_pieces->rest)),
                                                              std::make_unique<TableFlowable>(rows_after), room_below)};
}

std::string_view TableGroupRestFlowable::type_name() const { return flowable_type_name(FlowableKind::Table); }

std::unique_ptr<CompiledFragmentSurfaceFlowable> TableGroupRestFlowable::last_piece() const {
    return group_->showing_bands(true, false)->window_trimmed(Pt{}, room_below_);
}

TableFlowable TableGroupRestFlowable::rows_under_last_piece() const {
    TableFlowable rows(*rows_after_);
    rows.header_included = false;
    rows.joined_row_above = rows.body_range.start - 1;
    return rows;
}

WrapSize TableGroupRestFlowable::wrap(Pt avail_w, Pt avail_h) const {
    const WrapSize piece = last_piece()->wrap(avail_w, avail_h);
    const WrapSize rows = rows_under_last_piece().wrap(avail_w, canvas::pt_sub(avail_h, piece.height));
    return WrapSize{canvas::pt_max(piece.width, rows.width), canvas::pt_add(piece.height, rows.height)};
}

SplitResult TableGroupRestFlowable::split(Pt avail_w, Pt avail_h) const {
    if (group_->wrap(avail_w, avail_h).height > avail_h)
        return followed_by(group_->split(avail_w, avail_h), *rows_after_, room_below_);
    std::unique_ptr<CompiledFragmentSurfaceFlowable> piece = last_piece();
    const Pt below = canvas::pt_sub(avail_h, piece->wrap(avail_w, avail_h).height);
    if (below > Pt{}) {
        SplitResult rows = rows_under_last_piece().split(avail_w, below);
        if (rows && rows->first && rows->rest && rows->first->wrap(avail_w, below).height <= below) {
            return SplitPair{stacked_table_parts(std::move(piece), std::move(rows->first), *rows_after_),
                             std::move(rows->rest)};
        }
    }
    // No row fits under the last piece: it ends its page with the footer, and the rows go on.
    return SplitPair{group_->clone_box(), std::make_unique<TableFlowable>(*rows_after_)};
}

SplitResult TableGroupRestFlowable::split_overflowing_first(Pt avail_w, Pt avail_h) const {
    if (group_->wrap(avail_w, avail_h).height <= avail_h) return std::nullopt;
    return followed_by(group_->showing_bands(false, false)->split(avail_w, avail_h), *rows_after_, room_below_);
}

void TableGroupRestFlowable::draw(Canvas& canvas, Pt x, Pt y, Pt w, Pt h) const {
    const std::unique_ptr<CompiledFragmentSurfaceFlowable> piece = last_piece();
    const Pt height = piece->wrap(w, h).height;
    piece->draw(canvas, x, y, w, height);
    rows_under_last_piece().draw(canvas, x, canvas::pt_add(y, height), w, canvas::pt_sub(h, height));
}

std::optional<Pt> TableGroupRestFlowable::natural_width() const {
    return canvas::pt_max(group_->width(), rows_after_->natural_width().value_or(Pt{}));
}

std::vector<FootnoteEntry> TableGroupRestFlowable::footnotes() const {
    std::vector<FootnoteEntry> entries = group_->footnotes();
    for (FootnoteEntry& entry : rows_after_->footnotes()) entries.push_back(std::move(entry));
    return entries;
}

}  // namespace qm::layout
