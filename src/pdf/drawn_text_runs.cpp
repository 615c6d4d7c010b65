#include "pdf/drawn_text_runs.h"

#include "canvas/command_walk.h"
#include "pdf/font_names.h"

namespace qm::pdf {

namespace {

struct FontState {
    std::string_view name = kDefaultFontName;
    canvas::I32F32 size = kDefaultFontSize;
};

}  // namespace

std::vector<DrawnTextRun> drawn_text_runs(std::span<const canvas::Page> pages) {
    std::vector<DrawnTextRun> out;
    // Each list, a page's or a form's, is read from its own fresh state.
    std::vector<std::span<const canvas::CanvasCommand>> page_lists;
    page_lists.reserve(pages.size());
    for (const canvas::Page& page : pages) page_lists.emplace_back(page.commands);
    canvas::for_each_command_list(page_lists, [&](std::span<const canvas::CanvasCommand> commands) {
        FontState font;
        std::vector<FontState> saved;
        for (const canvas::CanvasCommand& command : commands) {
            if (command.is<canvas::SaveState>()) {
                saved.push_back(font);
            } else if (command.is<canvas::RestoreState>()) {
                if (saved.empty()) continue;
                font = saved.back();
                saved.pop_back();
            } else if (const auto* name = command.get_if<canvas::SetFontName>()) {
                font.name = name->name;
            } else if (const auto* size = command.get_if<canvas::SetFontSize>()) {
                font.size = size->size.value;
            } else if (const auto* plain = command.get_if<canvas::DrawString>()) {
                out.push_back({font.name, font.size, plain->text});
            } else if (const auto* transformed = command.get_if<canvas::DrawStringTransformed>()) {
                out.push_back({font.name, font.size, transformed->text});
            }
        }
    });
    return out;
}

}  // namespace qm::pdf
