#include "pipeline/plan_step.h"

#include <iterator>
#include <string>
#include <utility>

#include "trace/event_log.h"
#include "trace/json_line.h"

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

JitPlan plan_render(const engine::PdfEngine& engine, std::uint32_t doc_id, const canvas::Document& laid_out,
                    const PageLayers& layers, const paginate::PageDataTotals* page_data) {
    const JitLayerLists lists{layers.background ? &*layers.background : nullptr,
                              layers.overlay ? &*layers.overlay : nullptr};
    return emit_jit_events(doc_id, laid_out, lists, page_data, engine.built.jit_log,
                           engine.built.font_registry.get());
}

canvas::Document run_plan_step(const engine::PdfEngine& engine, std::uint32_t doc_id, canvas::Document laid_out,
                               const PageLayers& layers, const paginate::PageDataTotals* page_data,
                               std::optional<JitPlan> compiled) {
    const engine::JitMode mode = engine.built.settings.jit_mode;
    if (mode != engine::JitMode::Off && !compiled) compiled = plan_render(engine, doc_id, laid_out, layers, page_data);
    if (mode != engine::JitMode::Replay) {
        merge_page_layers(laid_out, layers);
        return laid_out;
    }
    canvas::Document replayed = replay_jit_plan(*compiled);
    replayed.declared = std::move(laid_out.declared);
    write_jit_paint_lines(engine, doc_id, replayed);
    return replayed;
}

void write_jit_paint_lines(const engine::PdfEngine& engine, std::uint32_t doc_id, const canvas::Document& replayed) {
    trace::EventLog* jit = engine.built.jit_log.get();
    if (jit == nullptr) return;
    for (std::size_t i = 0; i < replayed.pages.size(); ++i) {
        jit->write_line(trace::JsonLine("jit.paint")
                            .number("doc_id", doc_id)
                            .number("page", i + 1)
                            .number("commands", replayed.pages[i].commands.size())
                            .finish());
    }
}

}  // namespace qm::pipeline
