#include "pipeline/plan_step.h"

#include <iterator>

namespace qm::pipeline {

void merge_page_layers(canvas::Document& document, const PageLayers& layers) {
    std::vector<canvas::Page>& pages = document.pages;
    if (layers.background && layers.background->size() == pages.size()) {
        for (std::size_t i = 0; i < pages.size(); ++i) {
            const CommandList& background = (*layers.background)[i];
            if (background.empty()) continue;
            CommandList merged;
            merged.reserve(background.size() + pages[i].commands.size());
            merged.insert(merged.end(), background.begin(), background.end());
            merged.insert(merged.end(), std::make_move_iterator(pages[i].commands.begin()),
                          std::make_move_iterator(pages[i].commands.end()));
            pages[i].commands = std::move(merged);
        }
    }
    if (layers.overlay && layers.overlay->size() == pages.size()) {
        for (std::size_t i = 0; i < pages.size(); ++i) {
            const CommandList& overlay = (*layers.overlay)[i];
            pages[i].commands.insert(pages[i].commands.end(), overlay.begin(), overlay.end());
        }
    }
}

}  // namespace qm::pipeline
