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

// Fold the parsable scroll markers into the accumulator: minimum for the top, maximum for the
// right (started at the page area's right edge) and the bottom.
void min_scrollable_top_in_commands(std::span<const canvas::CanvasCommand> commands,
                                    std::optional<std::int64_t>& top);
void max_scrollable_right_in_commands(std::span<const canvas::CanvasCommand> commands,
                                      std::int64_t& right);
void max_scrollable_bottom_in_commands(std::span<const canvas::CanvasCommand> commands,
                                       std::optional<std::int64_t>& bottom);

// Nothing for Meta, BeginTag, BeginTagActualText and EndTag; a form with its list copied the
// same way; a copy of any other command.
[[nodiscard]] std::optional<canvas::CanvasCommand> copy_command_without_markers(
    const canvas::CanvasCommand& command);
[[nodiscard]] std::vector<canvas::CanvasCommand> copy_commands_without_markers(
    std::span<const canvas::CanvasCommand> commands);

}  // namespace qm::paginate
