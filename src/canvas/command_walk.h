#pragma once
// The reader kit of command lists: the form definition a command is, whichever of its two kinds,
// and walks that descend into the nested lists of DefineForm and DefineIsolatedForm where those
// commands stand, to any depth, with an explicit stack so that deeply nested forms never deepen
// the call stack. Other form kinds (DrawForm, filtered and masked forms) hold no commands and
// are not entered.

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "canvas/display_list.h"

namespace qm::canvas {

// A DefineForm or a DefineIsolatedForm, read alike; valid while the command lives.
struct FormDefinitionView {
    std::string_view resource_id;
    Pt width, height;
    std::span<const CanvasCommand> commands;
    bool isolated = false;
};

// The form that `command` defines; none for every other command.
[[nodiscard]] std::optional<FormDefinitionView> form_definition(const CanvasCommand& command);

// The id of the form that `command` draws (DrawForm, DrawFilteredForm or DrawMaskedForm); null
// for every other command. Valid while the command lives.
[[nodiscard]] const std::string* drawn_form_id(const CanvasCommand& command);

// Calls `visit` for every command in document order: a form definition, then its contents.
void visit_commands_deep(std::span<const CanvasCommand> commands,
                         const std::function<void(const CanvasCommand&)>& visit);

// Calls `change` for every command in document order, as visit_commands_deep visits them.
void change_commands_deep(std::span<CanvasCommand> commands, const std::function<void(CanvasCommand&)>& change);

// Calls `read` once for every list: the given lists in order, each followed by the lists of the
// forms it defines, last defined first, to any depth. For readers that start each list from a
// fresh state.
void for_each_command_list(std::span<const std::span<const CanvasCommand>> lists,
                           const std::function<void(std::span<const CanvasCommand>)>& read);

// A copy in which every command other than a form definition is replaced by what `map` gives
// (nothing drops it); a form definition is kept with its id and size and its list mapped alike.
[[nodiscard]] std::vector<CanvasCommand> map_commands_deep(
    std::span<const CanvasCommand> commands,
    const std::function<std::optional<CanvasCommand>(const CanvasCommand&)>& map);

}  // namespace qm::canvas
