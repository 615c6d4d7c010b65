#include "pipeline/render_pipeline.h"

#include <chrono>
#include <utility>

#include "pipeline/html_resource_warnings.h"
#include "pipeline/plan_step.h"
#include "pipeline/render_summary.h"
#include "trace/event_log.h"

namespace qm::pipeline {

namespace {

using Clock = std::chrono::steady_clock;

double ms_since(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

std::uint64_t command_count(const canvas::Document& document) {
    std::uint64_t count = 0;
    for (const canvas::Page& page : document.pages) count += page.commands.size();
    return count;
}

std::uint64_t page_data_entries(const PageData& data) {
    std::uint64_t entries = data.document_totals.size();
    for (const auto& page : data.per_page) entries += page.size();
    return entries;
}

}  // namespace

Result<PipelineOutput, engine::EngineError> render_document_pipeline(const engine::PdfEngine& engine,
                                                                    std::size_t doc_id, const DocumentSource& source,
                                                                    const PreparedDocument& prepared,
                                                                    fonts::GlyphReport* glyph_report) {
    const engine::BuiltEngine& built = engine.built;
    const engine::EngineSettings& settings = built.settings;
    if (const auto* html = std::get_if<std::string_view>(&source)) {
        check_html_resources(built.jit_log.get(), doc_id, *html);
    }

    LayoutOutcome laid_out = TRY(run_layout_stage(engine, doc_id, source, *prepared.page_templates, *prepared.styles,
                                                  glyph_report));

    std::optional<PageData> page_data;
    if (!settings.paginated_context.empty()) {
        page_data = paginate::collect_page_data_totals(laid_out.document.pages, settings.paginated_context);
    }
    const Clock::time_point plan_start = Clock::now();
    const PageLayers layers = add_page_data_layers(engine, laid_out.document, *prepared.styles,
                                                   page_data ? &*page_data : nullptr, glyph_report);
    const double plan_ms = ms_since(plan_start);

    std::optional<Clock::time_point> finalize_start;
    if (built.jit_log) finalize_start = Clock::now();
    canvas::Document document = std::move(laid_out.document);
    merge_page_layers(document, layers);

    StageTimings timings{laid_out.story_ms, laid_out.layout_ms, plan_ms, std::nullopt};
    if (built.jit_log) {
        timings.finalize_ms = ms_since(*finalize_start);
        RenderSummary summary;
        summary.jit_mode = settings.jit_mode;
        summary.pdf_version = settings.document_options.pdf_version;
        summary.pdf_profile = settings.document_options.pdf_profile;
        summary.doc_id = doc_id;
        summary.timings = timings;
        summary.pages = document.pages;
        summary.overlay = layers.overlay ? &*layers.overlay : nullptr;
        summary.page_data_entries = page_data ? page_data_entries(*page_data) : 0;
        summarize_page_commands(*built.jit_log, summary);
    }
    if (trace::EventLog* perf = built.perf_log.get()) {
        perf->log_span("story", doc_id, timings.story_ms);
        perf->log_span("layout", doc_id, timings.layout_ms);
        perf->log_span("plan", doc_id, timings.plan_ms);
        if (timings.finalize_ms) perf->log_span("finalize", doc_id, *timings.finalize_ms);
        perf->log_counts("doc", doc_id,
                         {{"pages", document.pages.size()}, {"commands", command_count(document)}, {"template_bindings", 0}});
    }
    return PipelineOutput{std::move(document), std::move(page_data)};
}

}  // namespace qm::pipeline
