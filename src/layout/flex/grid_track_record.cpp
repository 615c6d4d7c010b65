#include "layout/flex/grid_track_record.h"

#include <algorithm>
#include <cmath>

#include "layout/flowable_records.h"
#include "layout/length_kinds.h"

namespace qm::layout {

namespace {

bool breadth_is_auto(const std::optional<TrackBreadth>& breadth) {
    return !breadth || breadth->kind == TrackBreadth::Kind::Auto;
}

}  // namespace

GridTrackRecord GridTrackRecord::from(const GridTrackSize& track) { return {track.min, track.max}; }

GridTrackRecord GridTrackRecord::fixed(canvas::Pt h) {
    TrackBreadth length{TrackBreadth::Kind::Length, css::CssLength::absolute(h), 0.0f};
    return {length, length};
}

GridTrackList::GridTrackList(std::vector<GridTrackRecord> tracks)
    : all_auto_(std::all_of(tracks.begin(), tracks.end(), track_is_auto)) {
    if (!tracks.empty()) tracks_ = std::make_shared<const std::vector<GridTrackRecord>>(std::move(tracks));
}

const std::vector<GridTrackRecord>& GridTrackList::records() const {
    static const std::vector<GridTrackRecord> kNone;
    return tracks_ ? *tracks_ : kNone;
}

std::optional<css::CssLength> length_pair_second(const GridTrackRecord& track) {
    if (!track.max || track.max->kind != TrackBreadth::Kind::Length) return std::nullopt;
    return track.max->length;
}

bool track_is_auto(const GridTrackRecord& track) {
    return breadth_is_auto(track.min) && breadth_is_auto(track.max);
}

std::optional<float> track_fr(const GridTrackRecord& track) {
    if (!track.max || track.max->kind != TrackBreadth::Kind::Flex) return std::nullopt;
    const float fr = track.max->fr;
    if (!std::isfinite(fr) || !(fr > 0.0f)) return std::nullopt;
    return fr;
}

std::optional<canvas::Pt> row_track_fixed_height(const GridTrackRecord& track, canvas::Pt avail_h,
                                                 const LengthContext& lengths) {
    const std::optional<css::CssLength> length = length_pair_second(track);
    if (!length) return std::nullopt;
    const bool percentage = length->is(css::CssLength::Kind::Percent) || has_percentage_part(*length);
    if (percentage && !is_fillable(avail_h)) return std::nullopt;
    return pt_nonneg(lengths.resolve(*length, avail_h));
}

}  // namespace qm::layout
