#include "pdf/drawn_text_runs.h"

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
    // Forms wait on a stack, each list read from its own fresh state.
    std::vector<const std::vector<canvas::CanvasCommand>*> pending;
    for (auto page = pages.rbegin(); page != pages.rend(); ++page) pending.push_back(&page->commands);
    while (!pending.empty()) {
        const std::vector<canvas::CanvasCommand>& commands = *pending.back();
        pending.pop_back();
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
            } else if (const auto* form = command.get_if<canvas::DefineForm>()) {
                pending.push_back(&form->commands);
            } else if (const auto* isolated = command.get_if<canvas::DefineIsolatedForm>()) {
                pending.push_back(&isolated->commands);
            }
        }
    }
    return out;
}

}  // namespace qm::pdf
