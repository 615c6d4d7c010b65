#pragma once
// Facts read back from finished page commands, forms included: on which page each owner id was
// drawn, how far the scrollable HTML content reaches, and copies of commands without their
// markers and structure tags.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "canvas/display_list.h"

namespace qm::paginate {

inline constexpr std::string_view kMetaOwnerId = "qm.owner.id";

// Owner id text to the number of the first page it was drawn on.
using OwnerIdPages = std::unordered_map<std::string, std::uint32_t>;

// Adds every non-empty owner id not yet in `pages` with `page_number`.
void collect_owner_ids_in_commands(std::span<const canvas::CanvasCommand> commands,
                                   std::uint32_t page_number, OwnerIdPages& pages);

// What the parsable scroll markers of a list of commands (forms included) give: the least top,
// the greatest right (started where the caller sets it, at the page area's right edge) and the
// greatest bottom.
struct ScrollExtents {
    std::optional<std::int64_t> top;
    std::int64_t right = 0;
    std::optional<std::int64_t> bottom;
};

// Folds the scroll markers into `extents` in one walk of the commands.
void fold_scroll_markers(std::span<const canvas::CanvasCommand> commands, ScrollExtents& extents);

// Nothing for Meta, BeginTag, BeginTagActualText and EndTag; a form with its list copied the
// same way; a copy of any other command.
[[nodiscard]] std::optional<canvas::CanvasCommand> copy_command_without_markers(
    const canvas::CanvasCommand& command);
[[nodiscard]] std::vector<canvas::CanvasCommand> copy_commands_without_markers(
    std::span<const canvas::CanvasCommand> commands);

}  // namespace qm::paginate
