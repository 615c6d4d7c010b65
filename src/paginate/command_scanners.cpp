#include "paginate/command_scanners.h"

#include "canvas/canvas.h"
#include "canvas/command_walk.h"
#include "trace/pagination_marks.h"

namespace qm::paginate {

namespace {

using canvas::CanvasCommand;

// Folds the parsable values of the Meta markers with `key` through `fold`.
template <class Fold>
void fold_markers(std::span<const CanvasCommand> commands, std::string_view key, Fold fold) {
    canvas::visit_commands_deep(commands, [&](const CanvasCommand& command) {
        const auto* meta = command.get_if<canvas::Meta>();
        if (meta == nullptr || meta->key != key) return;
        if (const auto value = trace::parse_marker_integer(meta->value)) fold(*value);
    });
}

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

void min_scrollable_top_in_commands(std::span<const CanvasCommand> commands,
                                    std::optional<std::int64_t>& top) {
    fold_markers(commands, canvas::kMetaScrollableTop, [&](std::int64_t value) {
        top = top ? std::min(*top, value) : value;
    });
}

void max_scrollable_right_in_commands(std::span<const CanvasCommand> commands,
                                      std::int64_t& right) {
    fold_markers(commands, canvas::kMetaScrollableRight,
                 [&](std::int64_t value) { right = std::max(right, value); });
}

void max_scrollable_bottom_in_commands(std::span<const CanvasCommand> commands,
                                       std::optional<std::int64_t>& bottom) {
    fold_markers(commands, canvas::kMetaScrollableBottom, [&](std::int64_t value) {
        bottom = bottom ? std::max(*bottom, value) : value;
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
