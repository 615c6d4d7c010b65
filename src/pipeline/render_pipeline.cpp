#include "pipeline/render_pipeline.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <map>
#include <string>
#include <utility>

#include "base/elapsed_time.h"
#include "base/free_memory.h"
#include "html/dom_arena.h"
#include "pipeline/html_resource_warnings.h"
#include "pipeline/plan_step.h"
#include "pipeline/render_summary.h"
#include "trace/event_log.h"

namespace qm::pipeline {

namespace {

std::uint32_t doc_id_32(std::size_t doc_id) { return static_cast<std::uint32_t>(std::min<std::size_t>(doc_id, UINT32_MAX)); }

std::uint64_t page_data_entries(const PageData& data) {
    std::uint64_t entries = data.document_totals.size();
    for (const auto& page : data.per_page) entries += page.size();
    return entries;
}

// The engine's paginated_context option as the page totals read it.
paginate::PageTotalConfig page_total_config(const std::map<std::string, engine::PaginatedContextOp>& context) {
    paginate::PageTotalConfig config;
    for (const auto& [key, op] : context) {
        paginate::PageTotalOp total{paginate::PageTotalOp::Kind::Every, op.scale};
        switch (op.kind) {
            case engine::PaginatedContextOp::Kind::Every: break;
            case engine::PaginatedContextOp::Kind::Count: total.kind = paginate::PageTotalOp::Kind::Count; break;
            case engine::PaginatedContextOp::Kind::Sum: total.kind = paginate::PageTotalOp::Kind::Sum; break;
        }
        config.emplace_hint(config.end(), key, total);
    }
    return config;
}

// Below this many pages the story and the DOM freed too little to be worth a walk of the heap.
constexpr std::size_t kReturnFreedMemoryFromPages = 16;

// Once a long document is laid out, its story and DOM are freed; the allocator keeps those pages
// resident unless asked, and the writer's workers allocate from their own arenas, so it would not
// reuse them. Giving them back keeps the peak at what the writer holds, not the sum of both. The
// DOM's pool chunks kept for the next parse go too: they would stay beside every page written.
void return_freed_memory(const canvas::Document& laid_out) {
    if (laid_out.pages.size() < kReturnFreedMemoryFromPages) return;
    (void)html::NodeArena::release_cached_chunks();
    return_free_heap_pages();
}

CompiledOutputCounts compiled_counts(const JitPlan& plan) {
    CompiledOutputCounts counts{plan.paintables.size(), 0};
    for (const JitPlanPage& page : plan.pages) counts.placements += page.placements.size();
    return counts;
}

// What the stages up to the compiled output leave for the plan step or the caller.
struct Stages {
    LayoutOutcome laid_out;
    std::optional<PageData> page_data;
    std::optional<TemplateBindings> bindings;
    PageLayers layers;
    std::optional<JitPlan> compiled;
    double plan_ms = 0.0;

    const PageData* page_data_ptr() const { return page_data ? &*page_data : nullptr; }
};

Result<Stages, engine::EngineError> run_stages(const engine::PdfEngine& engine, std::size_t doc_id,
                                               SourceTree source, const PreparedDocument& prepared,
                                               fonts::GlyphReport* glyph_report,
                                               const std::shared_ptr<assets::AssetTable>& assets,
                                               PageReaders readers) {
    const engine::EngineSettings& settings = engine.built.settings;
    Stages stages;
    // The layout stage takes the DOM, so that a tree this render parsed is gone before the memory
    // is given back.
    stages.laid_out = TRY(run_layout_stage(engine, doc_id, std::move(source), *prepared.page_templates,
                                           *prepared.styles, glyph_report, assets, readers));
    const canvas::Document& laid_out = stages.laid_out.document;
    return_freed_memory(laid_out);
    if (!settings.paginated_context.empty()) {
        stages.page_data = paginate::collect_page_data_totals(laid_out.pages, page_total_config(settings.paginated_context));
    }
    const SteadyClock::time_point plan_start = SteadyClock::now();
    if (settings.template_binding) {
        stages.bindings = TRY(apply_page_template_overlay(laid_out, *settings.template_binding));
    }
    stages.layers =
        add_page_data_layers(engine, laid_out, *prepared.styles, stages.page_data_ptr(), glyph_report, assets);
    if (settings.jit_mode != engine::JitMode::Off) {
        stages.compiled = plan_render(engine, doc_id_32(doc_id), laid_out, stages.layers, stages.page_data_ptr());
    }
    stages.plan_ms = ms_since(plan_start);
    return stages;
}

// The image references that gave no image on standard error; the render summary, preceded by
// them, in the JIT log; the stage spans and counts in the performance log.
void log_render(const engine::PdfEngine& engine, std::size_t doc_id, const Stages& stages,
                std::span<const canvas::Page> pages, std::optional<CompiledOutputCounts> compiled,
                std::optional<double> finalize_ms, const assets::AssetTable& assets) {
    const engine::BuiltEngine& built = engine.built;
    const StageTimings timings{stages.laid_out.story_ms, stages.laid_out.layout_ms, stages.plan_ms, finalize_ms};
    const std::vector<assets::AssetProblem> problems = assets.problems();
    assets::warn_asset_problems(problems, doc_id);
    if (built.jit_log) {
        assets::report_asset_problems(problems, *built.jit_log, doc_id);
        RenderSummary summary;
        summary.jit_mode = built.settings.jit_mode;
        summary.pdf_version = built.settings.document_options.pdf_version;
        summary.pdf_profile = built.settings.document_options.pdf_profile;
        summary.doc_id = doc_id;
        summary.timings = timings;
        summary.pages = pages;
        summary.overlay = stages.layers.overlay ? &*stages.layers.overlay : nullptr;
        summary.compiled = compiled;
        summary.page_data_entries = stages.page_data ? page_data_entries(*stages.page_data) : 0;
        summary.flattened_elements = stages.laid_out.story_losses.flattened_elements;
        summarize_page_commands(*built.jit_log, summary);
    }
    if (trace::EventLog* perf = built.perf_log.get()) {
        perf->log_span("story", doc_id, timings.story_ms);
        perf->log_span("layout", doc_id, timings.layout_ms);
        perf->log_span("plan", doc_id, timings.plan_ms);
        if (timings.finalize_ms) perf->log_span("finalize", doc_id, *timings.finalize_ms);
        perf->log_counts("doc", doc_id,
                         {{"pages", pages.size()},
                          {"commands", command_count(pages)},
                          {"template_bindings", stages.bindings ? stages.bindings->size() : 0}});
    }
}

}  // namespace

Result<PipelineOutput, engine::EngineError> render_document_pipeline(const engine::PdfEngine& engine,
                                                                    std::size_t doc_id, const DocumentSource& source,
                                                                    const PreparedDocument& prepared,
                                                                    fonts::GlyphReport* glyph_report,
                                                                    const std::shared_ptr<assets::AssetTable>& assets,
                                                                    PageReaders readers) {
    SourceTree tree = parse_source(source);
    // Only HTML text is checked here: a caller that parsed its own document checks it itself.
    if (tree.parse_ms) check_html_resources(engine.built.jit_log.get(), doc_id, tree.document, prepared.caller_css);
    Stages stages = TRY(run_stages(engine, doc_id, std::move(tree), prepared, glyph_report, assets, readers));

    std::optional<SteadyClock::time_point> finalize_start;
    if (engine.built.jit_log) finalize_start = SteadyClock::now();
    std::optional<CompiledOutputCounts> compiled;
    if (stages.compiled) compiled = compiled_counts(*stages.compiled);
    canvas::Document document = run_plan_step(engine, doc_id_32(doc_id), std::move(stages.laid_out.document),
                                              stages.layers, stages.page_data_ptr(), std::move(stages.compiled));
    std::optional<double> finalize_ms;
    if (finalize_start) finalize_ms = ms_since(*finalize_start);

    log_render(engine, doc_id, stages, document.pages, compiled, finalize_ms, *assets);
    return PipelineOutput{std::move(document), std::move(stages.page_data), std::move(stages.bindings)};
}

Result<TemplateBindingRender, engine::EngineError> render_with_template_bindings(const engine::PdfEngine& engine,
                                                                                std::size_t doc_id,
                                                                                const DocumentSource& source,
                                                                                const PreparedDocument& prepared,
                                                                                fonts::GlyphReport* glyph_report,
                                                                                const std::shared_ptr<assets::AssetTable>& assets) {
    Stages stages =
        TRY(run_stages(engine, doc_id, parse_source(source), prepared, glyph_report, assets, PageReaders::Any));
    std::optional<CompiledOutputCounts> compiled;
    if (stages.compiled) compiled = compiled_counts(*stages.compiled);
    log_render(engine, doc_id, stages, stages.laid_out.document.pages, compiled, std::nullopt, *assets);
    return TemplateBindingRender{std::move(stages.laid_out.document), std::move(stages.layers),
                                 std::move(stages.page_data), std::move(stages.bindings), std::move(stages.compiled)};
}

}  // namespace qm::pipeline
