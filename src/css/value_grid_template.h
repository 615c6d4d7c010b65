#pragma once
// The grid-template shorthand (rows / columns, with optional area strings), line names and area
// strings.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "css/value_grid.h"
#include "css/value_types.h"

namespace qm::css {

struct GridTemplate {
    std::vector<GridTrackSize> columns;
    LineNameLists column_names;
    std::vector<GridTrackSize> rows;
    LineNameLists row_names;
    std::optional<GridAreaRows> areas;
    friend bool operator==(const GridTemplate&, const GridTemplate&) = default;
};

// One entry per line of the track list (the bracketed names before each line), repeat()
// expanded; tokens that are no track size are skipped. Empty for a malformed repeat() or one
// nested too deeply. At most kMaxGridTracks + 1 lines and about kMaxGridTracks names are kept.
[[nodiscard]] LineNameLists parse_grid_line_names(std::string_view text);
// "none" is the empty list; otherwise quoted rows of cells ("." runs are unnamed cells), all of
// one width, each named area a rectangle.
[[nodiscard]] std::optional<GridAreaRows> parse_grid_area_strings(std::string_view text);
[[nodiscard]] std::optional<GridTemplate> parse_grid_template_shorthand(std::string_view text);

}  // namespace qm::css
