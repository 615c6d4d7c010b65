#include "pipeline/layout_stage.h"

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <utility>

#include "base/free_memory.h"
#include "base/panic.h"
#include "base/siphash.h"
#include "canvas/debug_text.h"
#include "canvas/page_info.h"
#include "html/tokenizer.h"
#include "page_analysis/lost_text.h"
#include "paginate/canvas_background_painter.h"
#include "paginate/command_scanners.h"
#include "paginate/overlay_html.h"
#include "paginate/page_fitting.h"
#include "paginate/pagination.h"
#include "pdf/conformance_profile.h"
#include "base/elapsed_time.h"
#include "story/document_title.h"
#include "story/story_builder.h"
#include "trace/event_log.h"
#include "trace/json_line.h"

namespace qm::pipeline {

namespace {

constexpr std::uint32_t kTargetCounterPasses = 4;
constexpr std::uint32_t kTargetCounterPassCeiling = 5;

// The tree of a text this long is freed in the parsing thread's malloc arena, where the layout
// caches made on workers cannot reuse it: its memory goes back before pagination, or a long
// document would hold the tree's peak beside every layout.
constexpr std::size_t kReturnFreedTreeFromBytes = 256 * 1024;

// The registry as one render holds it. Every paragraph, cell and leader of a story keeps a
// copy, so the count is written box after box: on the engine's own count every worker of a
// batch would write one cache line, which also holds the start of the registry. The render's
// copies count on a holder of the render's own, which keeps the engine's once.
std::shared_ptr<const fonts::FontRegistry> held_for_render(const std::shared_ptr<const fonts::FontRegistry>& registry) {
    if (!registry) return nullptr;
    auto holder = std::make_shared<const std::shared_ptr<const fonts::FontRegistry>>(registry);
    return std::shared_ptr<const fonts::FontRegistry>(holder, holder->get());
}

std::optional<std::string> unless_empty(std::optional<std::string> text) {
    if (text && text->empty()) return std::nullopt;
    return text;
}

canvas::DocumentDeclarations declarations_of(const html::NodeRef& document) {
    story::DocumentTitleAndLang found = story::document_title_and_lang(document);
    return {unless_empty(std::move(found.lang)), unless_empty(std::move(found.title))};
}

// The width of the page templates' content frames, when they all have the same.
std::optional<canvas::Pt> common_frame_width(const std::vector<paginate::PageTemplate>& templates) {
    std::optional<canvas::Pt> width;
    for (const paginate::PageTemplate& page : templates) {
        for (const canvas::Rect& frame : page.frames) {
            if (width && *width != frame.width) return std::nullopt;
            width = frame.width;
        }
    }
    return width;
}

story::Story build_story(const engine::PdfEngine& engine, std::size_t doc_id, const SourceTree& source, bool first_pass,
                         bool structure_tags, const PreparedStyles& styles, fonts::GlyphReport* glyph_report,
                         std::shared_ptr<const story::CrossReferencePages> target_pages,
                         std::shared_ptr<story::CounterTargets> counter_targets,
                         const std::shared_ptr<assets::AssetTable>& assets, story::BuildLosses& losses,
                         std::optional<canvas::Pt> page_content_width) {
    story::BuildInputs inputs = story_build_inputs(engine, styles, glyph_report, doc_id, assets);
    inputs.counter_targets = std::move(counter_targets);
    inputs.page_content_width = page_content_width;
    inputs.losses = &losses;
    inputs.structure_tags = structure_tags;
    if (source.parse_ms && inputs.event_log != nullptr) {
        story::log_document_parse(*inputs.event_log, doc_id, source.document, first_pass ? *source.parse_ms : 0.0);
    }
    return story::build_story_from_html(source.document, inputs, std::move(target_pages));
}

std::shared_ptr<story::CrossReferencePages> owner_pages(const canvas::Document& document) {
    paginate::OwnerIdPages found;
    for (std::size_t i = 0; i < document.pages.size(); ++i) {
        paginate::collect_owner_ids_in_commands(document.pages[i].commands, static_cast<std::uint32_t>(i + 1), found);
    }
    auto pages = std::make_shared<story::CrossReferencePages>();
    pages->reserve(found.size());
    for (auto& [owner, page] : found) {
        pages->emplace(owner, static_cast<std::int32_t>(std::min<std::uint32_t>(page, INT32_MAX)));
    }
    return pages;
}

// Every target of the previous pass sits on the same page in this one.
bool same_targets(const story::CrossReferencePages& previous, const story::CrossReferencePages& current) {
    if (previous.size() != current.size()) return false;
    return std::all_of(previous.begin(), previous.end(), [&](const auto& entry) {
        const auto found = current.find(entry.first);
        return found != current.end() && found->second == entry.second;
    });
}

// Text the finished pages lose past their edges or under a clip, one known-loss record a page
// that loses any: a render must not drop words without saying so.
void report_lost_text(trace::EventLog& jit, std::size_t doc_id, const canvas::Document& document,
                      const fonts::FontRegistry* fonts) {
    for (std::size_t i = 0; i < document.pages.size(); ++i) {
        const canvas::PageInfo info =
            canvas::page_info_from_commands(document.pages[i], document.page_size.width, document.page_size.height);
        const page_analysis::LostText lost =
            page_analysis::lost_text_of_page(document.pages[i].commands, canvas::Size{info.width, info.height}, fonts);
        if (lost == page_analysis::LostText{}) continue;
        jit.write_line(trace::JsonLine("jit.known_loss")
                           .number("doc_id", doc_id)
                           .text("code", "TEXT_LOST")
                           .number("page", i + 1)
                           .number("outside_page", lost.outside_page)
                           .number("clipped", lost.clipped)
                           .finish());
        if (lost.outside_page > 0) jit.add_count("jit.known_loss.text_outside_page", lost.outside_page);
        if (lost.clipped > 0) jit.add_count("jit.known_loss.text_clipped", lost.clipped);
    }
}

struct PassOutcome {
    bool converged = false;
    bool budget_hit = false;
    std::uint32_t passes = 0;
};

}  // namespace

SourceTree parse_source(const DocumentSource& source) {
    if (const auto* document = std::get_if<html::NodeRef>(&source)) return {*document, std::nullopt};
    const SteadyClock::time_point start = SteadyClock::now();
    const std::string_view text = std::get<std::string_view>(source);
    html::NodeRef document = html::parse_html_document(text);
    return {std::move(document), ms_since(start), text.size()};
}

story::BuildInputs story_build_inputs(const engine::PdfEngine& engine, const PreparedStyles& styles,
                                      fonts::GlyphReport* glyph_report, std::optional<std::size_t> doc_id,
                                      std::shared_ptr<assets::AssetTable> assets) {
    story::BuildInputs inputs;
    inputs.cascade = &styles.cascade;
    inputs.fonts = held_for_render(styles.font_registry);
    inputs.assets = std::move(assets);
    inputs.glyph_report = glyph_report;
    inputs.svg_fragments = engine.built.settings.engine_flag_a;
    inputs.raster_fallback = engine.built.settings.engine_flag_b;
    inputs.word_spaces = pdf::emits_tagged_structure(engine.built.settings.document_options.pdf_profile);
    inputs.event_log = engine.built.perf_log.get();
    inputs.loss_log = engine.built.jit_log.get();
    inputs.doc_id = doc_id;
    inputs.footnote_area = styles.footnote_area;
    return inputs;
}

std::vector<canvas::CanvasCommand> render_overlay_html(const engine::PdfEngine& engine, const PreparedStyles& styles,
                                                       std::string_view html, canvas::Size frame, canvas::Size page,
                                                       fonts::GlyphReport* glyph_report,
                                                       std::shared_ptr<assets::AssetTable> assets) {
    const story::BuildInputs inputs = story_build_inputs(engine, styles, glyph_report, std::nullopt, std::move(assets));
    story::Story story = story::parse_html_and_build_story(paginate::overlay_document_text(html, true), inputs);
    return paginate::render_overlay_story(std::move(story), page.width, page.height, frame.width, frame.height);
}

std::uint32_t layout_pass_limit(const engine::EngineSettings& settings, bool uses_target_counter) {
    std::uint32_t limit = settings.layout_lazy ? std::max<std::uint32_t>(settings.layout_max_passes, 1) : 1;
    if (uses_target_counter && limit < kTargetCounterPassCeiling) limit = kTargetCounterPasses;
    return limit;
}

std::uint64_t layout_signature(const canvas::Document& document) {
    // An image drawn on every page is read once, not quoted into the text per page.
    const canvas::SharedTextDigests digests;
    return hash_str_siphash13(canvas::debug_text(document));
}

engine::EngineError engine_error(const paginate::PaginationError& error) {
    switch (error.kind) {
        case paginate::PaginationError::Kind::NoPageTemplate: return engine::EngineError{engine::NoPageTemplate{}};
        case paginate::PaginationError::Kind::FlowableTooLarge:
            return engine::EngineError{engine::FlowableTooLarge{error.description}};
    }
    QM_PANIC("unknown pagination error");
}

bool reads_structure_tags(const engine::PdfEngine& engine, PageReaders readers) {
    if (readers == PageReaders::Any) return true;
    const engine::EngineSettings& settings = engine.built.settings;
    return pdf::emits_tagged_structure(settings.document_options.pdf_profile) || engine.built.jit_log ||
           engine.built.perf_log || settings.layout_lazy || settings.jit_mode != engine::JitMode::Off;
}

Result<LayoutOutcome, engine::EngineError> run_layout_stage(const engine::PdfEngine& engine, std::size_t doc_id,
                                                           SourceTree source,
                                                           const std::vector<paginate::PageTemplate>& page_templates,
                                                           const PreparedStyles& styles,
                                                           fonts::GlyphReport* glyph_report,
                                                           const std::shared_ptr<assets::AssetTable>& assets,
                                                           PageReaders readers) {
    const SteadyClock::time_point start = SteadyClock::now();
    const engine::EngineSettings& settings = engine.built.settings;
    const bool lazy = settings.layout_lazy;
    const bool targets = styles.uses_target_counter;
    const std::uint32_t pass_limit = layout_pass_limit(settings, targets);
    const bool budget_applies = lazy && !targets;
    const bool structure_tags = reads_structure_tags(engine, readers);

    std::vector<paginate::PageTemplate> templates = page_templates;
    // The html element's background, else the body's, when one shows.
    if (const auto background = story::html_canvas_background(source.document, styles.cascade)) {
        templates = paginate::with_canvas_background(
            templates, css::CssColor{background->color.r, background->color.g, background->color.b, background->alpha});
    }
    canvas::DocumentDeclarations declared = declarations_of(source.document);
    const std::optional<canvas::Pt> page_content_width = common_frame_width(templates);

    LayoutOutcome outcome;
    // The story stage's time includes the parse of its source.
    outcome.story_ms = source.parse_ms.value_or(0.0);
    PassOutcome passes;
    std::shared_ptr<const story::CrossReferencePages> previous_targets;
    // Counter values do not depend on the layout: after the first pass every forward reference
    // to a named counter has its value.
    std::shared_ptr<const story::CounterValuesById> previous_counters;
    std::optional<std::uint64_t> previous_signature;
    std::optional<fonts::GlyphReport> kept_report;
    for (std::uint32_t pass = 1;; ++pass) {
        if (pass > 1 && budget_applies && ms_since(start) >= settings.layout_budget_ms) {
            passes.budget_hit = true;
            break;
        }
        passes.passes = pass;
        std::optional<fonts::GlyphReport> pass_report;
        if (glyph_report != nullptr) pass_report.emplace();

        std::shared_ptr<story::CounterTargets> counter_targets;
        if (!styles.target_counter_names.empty()) {
            counter_targets = std::make_shared<story::CounterTargets>();
            counter_targets->names = styles.target_counter_names;
            counter_targets->earlier = previous_counters;
        }
        const SteadyClock::time_point story_start = SteadyClock::now();
        outcome.story_losses = story::BuildLosses{};
        story::Story story =
            build_story(engine, doc_id, source, pass == 1, structure_tags, styles, pass_report ? &*pass_report : nullptr,
                        targets ? previous_targets : nullptr, counter_targets, assets, outcome.story_losses,
                        page_content_width);
        outcome.story_ms += ms_since(story_start);
        // No later pass reads the DOM: a tree this render parsed goes before pagination, which
        // holds the whole story and every layout besides.
        if (pass == pass_limit) {
            const bool large_tree = source.parsed_bytes >= kReturnFreedTreeFromBytes;
            source = {};
            if (large_tree) return_free_heap_pages();
        }
        if (counter_targets)
            previous_counters = std::make_shared<const story::CounterValuesById>(std::move(counter_targets->recorded));

        const SteadyClock::time_point layout_start = SteadyClock::now();
        Result<paginate::PaginationResult, paginate::PaginationError> paginated = [&] {
            const trace::PerfContext::Scope context(doc_id, engine.built.perf_log);
            return paginate::run_pagination(paginate::PaginationInput{
                static_cast<std::uint32_t>(std::min<std::size_t>(doc_id, UINT32_MAX)), templates, std::move(story),
                engine.built.jit_log, structure_tags,
                pdf::emits_tagged_structure(settings.document_options.pdf_profile)});
        }();
        if (paginated.is_err()) return make_err(engine_error(paginated.error()));
        TRY(engine::unless_stopped());
        paginate::PaginationResult result = std::move(paginated).value();
        paginate::fit_html_pages_to_page_area(result.document);
        paginate::paint_margin_boxes(result.document, templates, result.timings,
                                     pdf::emits_tagged_structure(settings.document_options.pdf_profile));
        outcome.layout_ms += ms_since(layout_start);

        // Only a lazy layout compares passes.
        const std::uint64_t signature = lazy ? layout_signature(result.document) : 0;
        std::shared_ptr<const story::CrossReferencePages> current_targets = owner_pages(result.document);
        const bool anchors_stable =
            !targets || (pass > 1 && previous_targets && same_targets(*previous_targets, *current_targets));
        outcome.document = std::move(result.document);
        if (pass_report) kept_report = std::move(pass_report);
        previous_targets = std::move(current_targets);

        if (anchors_stable && (!lazy || (pass > 1 && previous_signature == signature))) {
            passes.converged = true;
            break;
        }
        if (pass == pass_limit) break;
        previous_signature = signature;
    }

    const double elapsed_ms = ms_since(start);
    if (trace::EventLog* jit = engine.built.jit_log.get()) {
        report_lost_text(*jit, doc_id, outcome.document, styles.font_registry.get());
        jit->write_line(trace::JsonLine("jit.layout_strategy")
                            .number("doc_id", doc_id)
                            .text("strategy", lazy ? "lazy" : "eager")
                            .number("pass_limit", pass_limit)
                            .number("passes", passes.passes)
                            .boolean("converged", passes.converged)
                            .milliseconds("budget_ms", settings.layout_budget_ms)
                            .milliseconds("elapsed_ms", elapsed_ms)
                            .boolean("budget_hit", passes.budget_hit)
                            .finish());
        jit->add_count("jit.layout.strategy", 1);
        if (lazy && !passes.converged) jit->add_count("jit.known_loss.lazy_layout_no_convergence", 1);
    }
    if (trace::EventLog* perf = engine.built.perf_log.get()) {
        perf->log_span("layout.strategy", doc_id, elapsed_ms);
        perf->log_counts("layout.strategy", doc_id,
                         {{"passes", passes.passes},
                          {"pass_limit", pass_limit},
                          {"converged", passes.converged ? 1u : 0u},
                          {"budget_hit", passes.budget_hit ? 1u : 0u}});
    }
    if (glyph_report != nullptr && kept_report) *glyph_report = std::move(*kept_report);
    outcome.document.declared = std::move(declared);
    return outcome;
}

}  // namespace qm::pipeline
