#include "canvas/command_walk.h"

#include <utility>

namespace qm::canvas {

namespace {

// The form definition with the same id and size and an empty list.
CanvasCommand empty_form_like(const CanvasCommand& command) {
    if (const auto* form = command.get_if<DefineForm>()) return DefineForm{form->resource_id, form->width, form->height, {}};
    const auto& isolated = command.get<DefineIsolatedForm>();
    return DefineIsolatedForm{isolated.resource_id, isolated.width, isolated.height, {}};
}

std::vector<CanvasCommand>& form_commands(CanvasCommand& command) {
    if (auto* form = command.get_if<DefineForm>()) return form->commands;
    return command.get<DefineIsolatedForm>().commands;
}

}  // namespace

std::optional<FormDefinitionView> form_definition(const CanvasCommand& command) {
    if (const auto* form = command.get_if<DefineForm>())
        return FormDefinitionView{form->resource_id, form->width, form->height, form->commands, false};
    if (const auto* isolated = command.get_if<DefineIsolatedForm>())
        return FormDefinitionView{isolated->resource_id, isolated->width, isolated->height, isolated->commands, true};
    return std::nullopt;
}

const std::string* drawn_form_id(const CanvasCommand& command) {
    if (const auto* form = command.get_if<DrawForm>()) return &form->resource_id;
    if (const auto* filtered = command.get_if<DrawFilteredForm>()) return &filtered->resource_id;
    if (const auto* masked = command.get_if<DrawMaskedForm>()) return &masked->resource_id;
    return nullptr;
}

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
        if (const auto form = form_definition(command)) stack.emplace_back(form->commands);
    }
}

void change_commands_deep(std::span<CanvasCommand> commands, const std::function<void(CanvasCommand&)>& change) {
    std::vector<std::span<CanvasCommand>> stack{commands};
    while (!stack.empty()) {
        std::span<CanvasCommand>& rest = stack.back();
        if (rest.empty()) {
            stack.pop_back();
            continue;
        }
        CanvasCommand& command = rest.front();
        rest = rest.subspan(1);
        change(command);
        if (auto* form = command.get_if<DefineForm>()) {
            stack.emplace_back(form->commands);
        } else if (auto* isolated = command.get_if<DefineIsolatedForm>()) {
            stack.emplace_back(isolated->commands);
        }
    }
}

void for_each_command_list(std::span<const std::span<const CanvasCommand>> lists,
                           const std::function<void(std::span<const CanvasCommand>)>& read) {
    std::vector<std::span<const CanvasCommand>> pending(lists.rbegin(), lists.rend());
    while (!pending.empty()) {
        const std::span<const CanvasCommand> list = pending.back();
        pending.pop_back();
        read(list);
        for (const CanvasCommand& command : list)
            if (const auto form = form_definition(command)) pending.push_back(form->commands);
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
        if (const auto form = form_definition(command)) {
            level.out.push_back(empty_form_like(command));
            stack.push_back(Level{form->commands, {}});
        } else if (std::optional<CanvasCommand> mapped = map(command)) {
            level.out.push_back(std::move(*mapped));
        }
    }
}

}  // namespace qm::canvas
