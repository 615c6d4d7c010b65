#pragma once
// Grid track lists (CSS Grid Layout 1): track breadths, minmax(), fit-content() and repeat(),
// with counted repetitions expanded flat.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "css/value_types.h"

namespace qm::css {

// At most this many tracks in one list after repeat() expansion.
inline constexpr std::size_t kMaxGridTracks = 10000;
inline constexpr int kMaxRepeatNesting = 8;
inline constexpr unsigned kMaxRepeatCount = 4096;

// Keywords and function names are matched case-sensitively (callers lower-case first).
[[nodiscard]] std::optional<TrackBreadth> parse_track_breadth(std::string_view token);
[[nodiscard]] std::optional<GridTrackSize> parse_grid_track_size(std::string_view token);
// Appends the tracks of `text` to `out`; false when the text is no valid track list.
[[nodiscard]] bool parse_grid_track_list(std::string_view text, int depth, std::vector<GridTrackSize>& out);
// "none" is the empty list; otherwise a valid list with at least one track.
[[nodiscard]] std::optional<std::vector<GridTrackSize>> parse_grid_track_list_or_none(std::string_view text);

// One side of the grid shorthand written with "auto-flow".
struct GridAutoFlowSide {
    std::uint8_t dense = 0;  // 2 when "dense" is given
    std::vector<GridTrackSize> tracks;
    friend bool operator==(const GridAutoFlowSide&, const GridAutoFlowSide&) = default;
};
[[nodiscard]] std::optional<GridAutoFlowSide> parse_grid_auto_flow_side(std::string_view text);

}  // namespace qm::css
