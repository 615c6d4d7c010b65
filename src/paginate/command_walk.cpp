#include "paginate/command_walk.h"

#include <utility>

namespace qm::paginate {

namespace {

using canvas::CanvasCommand;

// The nested list of a form definition, or none for any other command.
const std::vector<CanvasCommand>* nested_commands(const CanvasCommand& command) {
    if (const auto* form = command.get_if<canvas::DefineForm>()) return &form->commands;
    if (const auto* isolated = command.get_if<canvas::DefineIsolatedForm>()) {
        return &isolated->commands;
    }
    return nullptr;
}

// The form definition with the same id and size and an empty list.
CanvasCommand empty_form_like(const CanvasCommand& command) {
    if (const auto* form = command.get_if<canvas::DefineForm>()) {
        return canvas::DefineForm{form->resource_id, form->width, form->height, {}};
    }
    const auto& isolated = command.get<canvas::DefineIsolatedForm>();
    return canvas::DefineIsolatedForm{isolated.resource_id, isolated.width, isolated.height, {}};
}

std::vector<CanvasCommand>& form_commands(CanvasCommand& command) {
    if (auto* form = command.get_if<canvas::DefineForm>()) return form->commands;
    return command.get<canvas::DefineIsolatedForm>().commands;
}

}  // namespace

void visit_commands_deep(std::span<const CanvasCommand> commands,
                         const std::function<void(const CanvasCommand&)>& visit) {
    std::vector<std::span<const CanvasCommand>> stack{commands};
    while (!stack.empty()) {
        std::span<const CanvasCommand>& rest = stack.back();
        if (rest.empty()) {
            stack.pop_back();
            continue;
        }
        const CanvasCommand& command = rest.front();
        rest = rest.subspan(1);
        visit(command);
        if (const auto* nested = nested_commands(command)) stack.emplace_back(*nested);
    }
}

std::vector<CanvasCommand> map_commands_deep(
    std::span<const CanvasCommand> commands,
    const std::function<std::optional<CanvasCommand>(const CanvasCommand&)>& map) {
    struct Level {
        std::span<const CanvasCommand> rest;
        std::vector<CanvasCommand> out;
    };
    std::vector<Level> stack;
    stack.push_back(Level{commands, {}});
    stack.back().out.reserve(commands.size());
    for (;;) {
        if (stack.back().rest.empty()) {
            if (stack.size() == 1) return std::move(stack.back().out);
            std::vector<CanvasCommand> finished = std::move(stack.back().out);
            stack.pop_back();
            form_commands(stack.back().out.back()) = std::move(finished);
            continue;
        }
        Level& level = stack.back();
        const CanvasCommand& command = level.rest.front();
        level.rest = level.rest.subspan(1);
        if (const auto* nested = nested_commands(command)) {
            level.out.push_back(empty_form_like(command));
            stack.push_back(Level{*nested, {}});
        } else if (std::optional<CanvasCommand> mapped = map(command)) {
            level.out.push_back(std::move(*mapped));
        }
    }
}

}  // namespace qm::paginate
