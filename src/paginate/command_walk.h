#pragma once
// Walks over command lists that descend into the nested lists of DefineForm and
// DefineIsolatedForm where those commands stand, to any depth, with an explicit stack so that
// deeply nested forms never deepen the call stack. Other form kinds (DrawForm, filtered and
// masked forms) hold no commands and are not entered.

#include <functional>
#include <optional>
#include <span>
#include <vector>

#include "canvas/display_list.h"

namespace qm::paginate {

// Calls `visit` for every command in document order: a form definition, then its contents.
void visit_commands_deep(std::span<const canvas::CanvasCommand> commands,
                         const std::function<void(const canvas::CanvasCommand&)>& visit);

// A copy in which every command other than a form definition is replaced by what `map` gives
// (nothing drops it); a form definition is kept with its id and size and its list mapped alike.
[[nodiscard]] std::vector<canvas::CanvasCommand> map_commands_deep(
    std::span<const canvas::CanvasCommand> commands,
    const std::function<std::optional<canvas::CanvasCommand>(const canvas::CanvasCommand&)>& map);

}  // namespace qm::paginate
