#pragma once
// The track record of a grid container's columns and rows as the flex layout reads it: a
// minimum and a maximum sizing, each of which may be absent. An absent minimum marks a column
// that defines nothing; a row past the end of the list, and the rows that a split leaves
// unsized, read as two absent entries.

#include <memory>
#include <optional>
#include <vector>

#include "canvas/pt.h"
#include "css/value_types.h"
#include "layout/length_context.h"

namespace qm::layout {

using css::GridTrackSize;
using css::TrackBreadth;

struct GridTrackRecord {
    std::optional<TrackBreadth> min;
    std::optional<TrackBreadth> max;

    // The record of a track of the style's track list.
    static GridTrackRecord from(const GridTrackSize& track);
    // A track of exactly h: an absolute length in both entries.
    static GridTrackRecord fixed(canvas::Pt h);
    // Two absent entries.
    static GridTrackRecord empty() { return {}; }

    friend bool operator==(const GridTrackRecord&, const GridTrackRecord&) = default;
};

// A container's track records, shared by its copies and fragments: a fragment of a grid with a
// track per row takes the list without copying it.
class GridTrackList {
public:
    GridTrackList() = default;
    GridTrackList(std::vector<GridTrackRecord> tracks);

    std::size_t size() const { return records().size(); }
    bool empty() const { return records().empty(); }
    const GridTrackRecord& operator[](std::size_t i) const { return records()[i]; }
    std::vector<GridTrackRecord>::const_iterator begin() const { return records().begin(); }
    std::vector<GridTrackRecord>::const_iterator end() const { return records().end(); }
    const std::vector<GridTrackRecord>& records() const;
    // Every track leaves its rows to their content (so does an empty list). Worked out once, as
    // every item's draw asks it.
    bool all_auto() const { return all_auto_; }

private:
    std::shared_ptr<const std::vector<GridTrackRecord>> tracks_;
    bool all_auto_ = true;
};

// The maximum's length when the maximum is a length; otherwise nothing.
std::optional<css::CssLength> length_pair_second(const GridTrackRecord& track);
// Every entry is absent or auto.
bool track_is_auto(const GridTrackRecord& track);
// The maximum's fr factor when it is finite and above 0.
std::optional<float> track_fr(const GridTrackRecord& track);

// The height a row track fixes, resolved against avail_h and floored at 0. A length with a
// percentage part fixes a height only against a bounded avail_h: against an unbounded or
// indefinite height it would make a row half a billion points tall, so the row is then sized
// by its content.
std::optional<canvas::Pt> row_track_fixed_height(const GridTrackRecord& track, canvas::Pt avail_h,
                                                 const LengthContext& lengths);

}  // namespace qm::layout
