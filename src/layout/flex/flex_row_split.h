#pragma once
// The fragments of a grid or flex row container cut inside a row: one item cut (a row-spanning
// item, or an item in a row of fixed height), or every item of a grid row cut. The cut row gets
// a fixed row track in each fragment, and the fragments number their rows from 0.

#include <cstdint>
#include <vector>

#include "layout/flex/flex_flowable.h"

namespace qm::layout {

// Item `index`, spanning `span` rows from row `rows_before`, cut into first_part (first_height
// tall) and remainder (remaining_height tall). The items the span covers after it are dropped.
SplitResult flex_split_row_items(const FlexFlowable& flex, Pt avail_w, std::uint32_t index,
                                 std::uint32_t rows_before, std::uint32_t span, FlowableBox first_part,
                                 FlowableBox remainder, Pt first_height, Pt remaining_height);

// Every item of one row (consecutive indices) cut; the k-th parts belong to row_items[k].
SplitResult flex_split_rows(const FlexFlowable& flex, Pt avail_w, std::vector<std::uint32_t> row_items,
                            std::uint32_t rows_before, std::vector<Pt> column_widths,
                            std::vector<FlowableBox> first_parts, std::vector<FlowableBox> remainders,
                            Pt first_height);

// Rows start to end - 1 of the container (from its row_track_offset), empty past the list.
std::vector<GridTrackRecord> flex_row_tracks_range(const FlexFlowable& flex, std::uint32_t start,
                                                   std::uint32_t end);

}  // namespace qm::layout
