#include "layout/flex/flex_row_split.h"

#include "base/numeric.h"
#include "layout/debug_lines.h"
#include "layout/flex/flex_debug.h"
#include "layout/flex/flex_split.h"
#include "layout/flex/flex_wrap.h"

namespace qm::layout {

namespace {

using canvas::pt_add;
using canvas::pt_sub;

// The container's tracks from index `from` of row_tracks to its end.
std::vector<GridTrackRecord> tracks_from(const FlexFlowable& flex, std::uint32_t from) {
    if (from >= flex.row_tracks.size()) return {};
    return {flex.row_tracks.begin() + from, flex.row_tracks.end()};
}

std::unique_ptr<FlexFlowable> fragment(const FlexFlowable& flex, FlexItems items, bool first,
                                       std::vector<GridTrackRecord> tracks) {
    std::unique_ptr<FlexFlowable> part = flex_copy_line_items(flex, std::move(items), first);
    part->row_tracks = std::move(tracks);
    part->row_track_offset = 0;
    return part;
}

}  // namespace

std::vector<GridTrackRecord> flex_row_tracks_range(const FlexFlowable& flex, std::uint32_t start,
                                                   std::uint32_t end) {
    std::vector<GridTrackRecord> tracks;
    if (end <= start) return tracks;
    tracks.reserve(end - start);
    for (std::uint32_t k = start; k < end; ++k) {
        const std::uint32_t index = saturating_u32(std::uint64_t{flex.row_track_offset} + k);
        tracks.push_back(index < flex.row_tracks.size() ? flex.row_tracks[index] : GridTrackRecord::empty());
    }
    return tracks;
}

SplitResult flex_split_row_items(const FlexFlowable& flex, Pt avail_w, std::uint32_t index,
                                 std::uint32_t rows_before, std::uint32_t span, FlowableBox first_part,
                                 FlowableBox remainder, Pt first_height, Pt remaining_height) {
    if (!(Pt{} < first_height) || !(Pt{} < remaining_height) || index >= flex.items.size()) return std::nullopt;
    const FlexItem& item = flex.items[index];
    // A stretched item spanning rows fills both fragments' rows, its top and bottom margins set.
    if (span >= 2 && flex.item_alignment(index) == kAlignStretch && item.child->has_auto_height()) {
        const std::optional<MarginSet> margins = item.child->margins(avail_w);
        if (!margins || (margins->top && margins->bottom)) {
            const Pt h1 = first_part->wrap(avail_w, first_height).height;
            const Pt h2 = remainder->wrap(avail_w, remaining_height).height;
            const Pt extra = pt_sub(pt_add(first_height, remaining_height), pt_add(h1, h2));
            if (Pt{} < extra) {
                first_part = first_part->with_extent(extra);
                remainder = remainder->with_extent(extra);
            }
        }
    }
    const std::size_t n = flex.items.size();
    const std::size_t end = std::min<std::uint64_t>(std::uint64_t{index} + span, n);
    FlexItems first_items = flex.items.slice(0, index).followed_by(std::vector{item.with_child(std::move(first_part))});
    FlexItems second_items =
        FlexItems(std::vector{item.with_child(std::move(remainder))}).followed_by(flex.items.slice(end, n));

    std::vector<GridTrackRecord> first_tracks = flex_row_tracks_range(flex, 0, rows_before);
    first_tracks.push_back(GridTrackRecord::fixed(first_height));
    std::vector<GridTrackRecord> second_tracks{GridTrackRecord::fixed(remaining_height)};
    const std::uint32_t rest_from = saturating_u32(std::uint64_t{flex.row_track_offset} + rows_before + span);
    for (GridTrackRecord& track : tracks_from(flex, rest_from)) second_tracks.push_back(std::move(track));

    return SplitPair{fragment(flex, std::move(first_items), true, std::move(first_tracks)),
                     fragment(flex, std::move(second_items), false, std::move(second_tracks))};
}

SplitResult flex_split_rows(const FlexFlowable& flex, Pt avail_w, std::vector<std::uint32_t> row_items,
                            std::uint32_t rows_before, std::vector<Pt> column_widths,
                            std::vector<FlowableBox> first_parts, std::vector<FlowableBox> remainders,
                            Pt first_height) {
    if (row_items.empty() || first_parts.size() != row_items.size() || remainders.size() != row_items.size() ||
        !(Pt{} < first_height)) {
        return std::nullopt;
    }
    for (std::size_t k = 1; k < row_items.size(); ++k) {
        if (std::uint64_t{row_items[k]} != std::uint64_t{row_items[k - 1]} + 1) return std::nullopt;
    }
    const std::uint64_t end = std::uint64_t{row_items.back()} + 1;
    const std::size_t n = flex.items.size();
    if (end > n || row_items.back() == UINT32_MAX) return std::nullopt;
    const std::uint32_t start = row_items.front();

    std::vector<FlexItem> first_row;
    std::vector<FlexItem> second_row;
    for (std::size_t k = 0; k < row_items.size(); ++k) {
        const FlexItem& item = flex.items[row_items[k]];
        first_row.push_back(item.with_child(std::move(first_parts[k])));
        second_row.push_back(item.with_child(std::move(remainders[k])));
    }
    FlexItems first_items = flex.items.slice(0, start).followed_by(std::move(first_row));
    FlexItems second_items = FlexItems(std::move(second_row)).followed_by(flex.items.slice(end, n));

    std::vector<GridTrackRecord> first_tracks = flex_row_tracks_range(flex, 0, rows_before);
    first_tracks.push_back(GridTrackRecord::fixed(first_height));
    std::vector<GridTrackRecord> second_tracks{GridTrackRecord::empty()};
    const std::uint32_t rest_from = saturating_u32(std::uint64_t{flex.row_track_offset} + rows_before + 1);
    for (GridTrackRecord& track : tracks_from(flex, rest_from)) second_tracks.push_back(std::move(track));

    std::unique_ptr<FlexFlowable> first = fragment(flex, std::move(first_items), true, std::move(first_tracks));
    std::unique_ptr<FlexFlowable> second = fragment(flex, std::move(second_items), false, std::move(second_tracks));
    if (flex.is_grid() && *flex.grid_columns == column_widths.size()) {
        first->column_widths = column_widths;
        second->column_widths = column_widths;
    }
    if (split_debug_enabled()) {
        write_debug_line("flex grid-row fragments first=" + debug_text(flex_wrap(*first, avail_w, canvas::kPtUnbounded)) +
                         " second=" + debug_text(flex_wrap(*second, avail_w, canvas::kPtUnbounded)) +
                         " first_tracks=" + std::to_string(first->row_tracks.size()) +
                         " second_tracks=" + std::to_string(second->row_tracks.size()) +
                         " columns=" + debug_list(column_widths));
    }
    return SplitPair{std::move(first), std::move(second)};
}

}  // namespace qm::layout
