#pragma once
// Reading back what a flowable recorded on a fresh canvas: the commands, their kind names and
// the commands of one kind.

#include <string>
#include <vector>

#include "canvas/canvas.h"
#include "canvas/display_list.h"

namespace qm::layout::test {

inline canvas::Canvas blank_canvas() { return canvas::canvas_new(canvas::pt_from_milli(600000), canvas::pt_from_milli(800000)); }

inline std::vector<std::string> kind_names(const std::vector<canvas::CanvasCommand>& commands) {
    std::vector<std::string> names;
    for (const canvas::CanvasCommand& command : commands) names.emplace_back(canvas::command_kind_name(command.kind()));
    return names;
}

template <typename Command>
std::vector<Command> commands_of(const std::vector<canvas::CanvasCommand>& commands) {
    std::vector<Command> out;
    for (const canvas::CanvasCommand& command : commands) {
        if (const auto* c = command.get_if<Command>()) out.push_back(*c);
    }
    return out;
}

}  // namespace qm::layout::test
