#include "paginate/command_scanners.h"

#include "canvas/canvas.h"
#include "canvas/command_walk.h"
#include "trace/pagination_marks.h"

namespace qm::paginate {

namespace {

using canvas::CanvasCommand;

bool is_marker(const CanvasCommand& command) {
    return command.is<canvas::Meta>() || command.is<canvas::BeginTag>() ||
           command.is<canvas::BeginTagActualText>() || command.is<canvas::EndTag>();
}

}  // namespace

void collect_owner_ids_in_commands(std::span<const CanvasCommand> commands,
                                   std::uint32_t page_number, OwnerIdPages& pages) {
    canvas::visit_commands_deep(commands, [&](const CanvasCommand& command) {
        const auto* meta = command.get_if<canvas::Meta>();
        if (meta == nullptr || meta->key != kMetaOwnerId || meta->value.empty()) return;
        pages.try_emplace(meta->value, page_number);
    });
}

void fold_scroll_markers(std::span<const CanvasCommand> commands, ScrollExtents& extents) {
    canvas::visit_commands_deep(commands, [&](const CanvasCommand& command) {
        const auto* meta = command.get_if<canvas::Meta>();
        if (meta == nullptr) return;
        const bool top = meta->key == canvas::kMetaScrollableTop;
        const bool right = !top && meta->key == canvas::kMetaScrollableRight;
        if (!top && !right && meta->key != canvas::kMetaScrollableBottom) return;
        const std::optional<std::int64_t> value = trace::parse_marker_integer(meta->value);
        if (!value) return;
        if (top) {
            extents.top = extents.top ? std::min(*extents.top, *value) : *value;
        } else if (right) {
            extents.right = std::max(extents.right, *value);
        } else {
            extents.bottom = extents.bottom ? std::max(*extents.bottom, *value) : *value;
        }
    });
}

std::optional<CanvasCommand> copy_command_without_markers(const CanvasCommand& command) {
    if (is_marker(command)) return std::nullopt;
    if (canvas::form_definition(command)) {
        std::vector<CanvasCommand> copy =
            copy_commands_without_markers(std::span<const CanvasCommand>(&command, 1));
        return std::move(copy.front());
    }
    return command;
}

std::vector<CanvasCommand> copy_commands_without_markers(std::span<const CanvasCommand> commands) {
    return canvas::map_commands_deep(commands, [](const CanvasCommand& command) {
        return is_marker(command) ? std::nullopt : std::optional<CanvasCommand>(command);
    });
}

}  // namespace qm::paginate
