#include "batch/reflow_batch.h"

#include <algorithm>
#include <chrono>
#include <memory>
#include <utility>

#include "base/elapsed_time.h"
#include "base/parallel.h"
#include "batch/compiled_writer.h"
#include "batch/document_writing.h"
#include "batch/flow_program_cache.h"
#include "batch/parallel_pipeline.h"
#include "batch/text_slots.h"
#include "fonts/layout_coverage.h"
#include "html/template_binding.h"
#include "pdf/compiled_flow.h"
#include "text/text_constraint.h"

namespace qm::batch {

namespace {

// What a worker keeps from one record to the next, so that buffers each record needs are not
// allocated again for every record. Nothing in them outlives the record's call.
struct RecordBuffers {
    std::vector<std::size_t> next_on_page;
    // The glyph texts of the font being merged and the glyphs listed for it.
    pdf::GlyphTextList font_texts;
    fonts::GlyphSet listed;
    pdf::CompiledPageBuffers pages;
};

// The glyphs the composite-font slot texts of the record draw, in page and command order:
// overrides come one per patch, in the patches' order. The texts of slots in a row that name one
// font are merged here on the worker into one list holding each glyph once with its first text,
// which links the same glyphs with the same texts as the slots one by one, so that the writer
// walks each glyph once.
std::vector<pdf::SlotFontUse> slot_font_uses(const CompiledFlowProgram& program, const PageOverrides& overrides,
                                             RecordBuffers& buffers) {
    std::vector<pdf::SlotFontUse> uses;
    {
        std::size_t fonts = 0;
        const std::string* previous = nullptr;
        for (const TextPatch& patch : program.patches) {
            if (previous == nullptr || *previous != patch.font_name) ++fonts;
            previous = &patch.font_name;
        }
        uses.reserve(fonts);
    }
    std::vector<std::size_t>& next_on_page = buffers.next_on_page;
    next_on_page.assign(overrides.size(), 0);
    const std::string* font = nullptr;
    pdf::GlyphTextList& texts = buffers.font_texts;
    texts.clear();
    // The glyphs listed for the current font: a glyph's later texts are never copied.
    fonts::GlyphSet& listed = buffers.listed;
    listed.clear();
    const auto end_font = [&] {
        if (font == nullptr) return;
        uses.push_back({*font, std::make_shared<const pdf::GlyphTextList>(pdf::take_sorted_glyph_texts(texts))});
        listed.clear();
    };
    for (const TextPatch& patch : program.patches) {
        const pdf::CompiledTextOverride& entry = overrides[patch.page_index][next_on_page[patch.page_index]++];
        if (!entry.encoded_show || !entry.encoded_show->glyph_texts) continue;
        if (font != nullptr && *font != patch.font_name) end_font();
        font = &patch.font_name;
        for (const auto& [glyph, text] : *entry.encoded_show->glyph_texts)
            if (listed.insert(glyph)) texts.emplace_back(glyph, text);
    }
    end_font();
    return uses;
}

// What every record of one batch is rendered with. Without a cache every record is rendered
// for itself.
struct ReflowContext {
    const ReflowProgram& program;
    const pdf::SlotColumns& columns;
    const fonts::FontRegistry& registry;
    FlowProgramCache* cache;
    CompiledTextCaches& text_caches;
    bool shaped_text;
    trace::EventLog* perf_log;
    // The writer's page programs, from which a worker assembles and encodes a patched record's
    // pages when they hold them all; the writer then copies the bytes.
    std::shared_ptr<const pdf::CompiledFlowCache> page_programs;
    pdf::PageEncodeSettings encoding;
};

// The record drawn from the program with its overrides, its pages encoded when the writer's
// programs allow; the bytes are those the writer would assemble, so this changes nothing but
// where the work is done.
Result<RenderedDocument, engine::EngineError> patched_document(const ReflowContext& context,
                                                               const std::shared_ptr<const CompiledFlowProgram>& program,
                                                               PageOverrides overrides, RecordBuffers& buffers) {
    RenderedDocument rendered;
    std::vector<pdf::SlotFontUse> slot_fonts = slot_font_uses(*program, overrides, buffers);
    rendered.patched = PatchedRecord{program->document, program->program_id, std::move(overrides)};
    PatchedRecord& patched = *rendered.patched;
    patched.slot_fonts = std::move(slot_fonts);
    if (!context.page_programs) return rendered;
    auto encoded = pdf::encode_compiled_flow_pages(*context.page_programs, patched.program_id, *program->document,
                                                   patched.page_overrides, context.encoding, buffers.pages);
    if (encoded.is_err()) return make_err(engine::writer_error(encoded.error()));
    patched.encoded_pages = std::move(encoded).value();
    // The writer copies encoded pages and never reads their overrides again: they are freed
    // here, on the worker that made them, not one after another on the writer's thread.
    if (patched.encoded_pages)
        for (std::vector<pdf::CompiledTextOverride>& page : patched.page_overrides) page = {};
    return rendered;
}

// A worker's own DOM, re-bound for every record it renders, and the places of the records of
// the run it took, from row `first` on.
struct ReflowWorker {
    explicit ReflowWorker(html::HtmlTemplateInstance made) : instance(std::move(made)) {}
    html::HtmlTemplateInstance instance;
    std::uint32_t first = 0;
    std::vector<FlowProgramCache::Registration> registrations;
    RecordBuffers buffers;
};

// A record bound into the worker's DOM, then drawn from the first program of its key that fits
// it; when none does (once every earlier record of the key is done), rendered with its text
// constraints recorded and kept as the key's next program. Without a registration (the batch has
// no cache) every record is rendered for itself.
Result<RenderedDocument, engine::EngineError> render_reflow_record(const ReflowContext& context, ReflowWorker& worker,
                                                                   std::uint32_t index,
                                                                   FlowProgramCache::Registration* registered) {
    const auto& [program, columns, registry, cache, text_caches, shaped_text, perf_log, page_programs, encoding] = context;
    html::HtmlTemplateInstance& instance = worker.instance;
    if (registered == nullptr) {
        if (auto bound = html::parse_trusted_binding_fragment(instance, columns, index); bound.is_err())
            return make_err(engine::invalid_configuration(bound.error()));
        return program.rendering.render_record(index, instance.root);
    }
    // The record's place goes with this call, so that later records of its key may go on.
    FlowProgramCache::Registration registration = std::move(*registered);
    if (auto bound = html::bind_text_slots(instance, columns, index); bound.is_err())
        return make_err(engine::invalid_configuration(bound.error()));
    // The HTML slots are parsed only when the record is rendered, or tried against a program
    // that cannot give their texts from the fragments' numbers.
    bool html_bound = false;
    // A structured binding is named through an init-capture (clang 14 cannot capture one).
    const auto bind_html = [&, &record_columns = columns]() -> Result<Unit, engine::EngineError> {
        if (std::exchange(html_bound, true)) return Unit{};
        if (auto bound = html::bind_html_slots(instance, record_columns, index); bound.is_err())
            return make_err(engine::invalid_configuration(bound.error()));
        return Unit{};
    };
    if (!registration.cached()) {
        TRY(bind_html());
        return program.rendering.render_record(index, instance.root);
    }
    std::size_t tried = 0;
    for (bool turn = false;; turn = true) {
        for (const auto& variant : registration.variants_from(tried)) {
            ++tried;
            std::optional<ValueList> unparsed;
            if (!html_bound && variant->fragment_texts) unparsed = variant->fragment_texts->values(instance, columns, index);
            if (!unparsed) TRY(bind_html());
            if (auto overrides = compile_text_slots(*variant, unparsed ? *unparsed : instance.bound_values, registry)) {
                if (perf_log != nullptr) perf_log->log_counts("compile.flow", index, {{"cache_hit", 1}});
                return patched_document(context, variant, std::move(*overrides), worker.buffers);
            }
        }
        if (turn) break;
        registration.wait_turn();
    }
    TRY(bind_html());
    const auto compile_started = std::chrono::steady_clock::now();
    RenderedDocument rendered;
    {
        const text::TextConstraintRecording recording;
        rendered = TRY(program.rendering.render_record(index, instance.root));
    }
    auto display = std::make_shared<const canvas::Document>(std::move(rendered.document));
    CompiledFlowProgram compiled =
        compile_text_constraints(display, instance.bound_values, registry, shaped_text, text_caches);
    if (auto learnt = FragmentTexts::learn(instance, columns, index))
        compiled.fragment_texts = std::make_shared<const FragmentTexts>(std::move(*learnt));
    if (perf_log != nullptr) {
        perf_log->log_span("compile.flow.program", index, ms_since(compile_started));
        const auto patched_values = std::count(compiled.value_patched.begin(), compiled.value_patched.end(), 1);
        perf_log->log_counts("compile.flow", index,
                             {{"cache_miss", 1},
                              {"values", compiled.values.size()},
                              {"patched_values", static_cast<std::uint64_t>(patched_values)},
                              {"patches", compiled.patches.size()},
                              {"variants", tried}});
    }
    // A program that patches nothing draws no other record.
    auto published = compiled.patches.empty() ? nullptr : registration.publish(std::move(compiled));
    if (!published) {
        rendered.document = *display;
        return rendered;
    }
    auto overrides = compile_text_slots(*published, instance.bound_values, registry);
    if (!overrides)
        return make_err(engine::invalid_configuration("a freshly compiled flow program must instantiate its prototype"));
    return patched_document(context, published, std::move(*overrides), worker.buffers);
}

}  // namespace

Result<std::uint64_t, engine::EngineError> run_compiled_reflow_batch(const CompiledDocument& document,
                                                                    const ReflowProgram& program,
                                                                    const pdf::SlotColumns& columns, bool compact,
                                                                    pdf::PdfSink& sink) {
    const auto started = std::chrono::steady_clock::now();
    if (!program.rendering.page_size) return make_err(engine::EngineError{engine::NoPageTemplate{}});
    pdf::PdfDocumentOptions options = document.options;
    options.compact_compression = compact;
    pdf::PdfDocumentWriter pdf_writer = TRY(begin_compiled_writer(document, sink, program.rendering.page_size, &options));
    const std::uint32_t records = columns.empty() ? 0 : saturating_u32(columns.front().size());
    // Tagged output gives every record its own structure: each is rendered for itself.
    const bool patchable = !pdf::emits_tagged_structure(options.pdf_profile);
    const ReflowCarryOver carried = program.link_cache->load();
    if (patchable && carried.pages && carried.record_count == records)
        TRY(from_writer(pdf_writer.seed_compiled_flow_cache(*carried.pages)));
    StreamingWriter writer = StreamingWriter::over(std::move(pdf_writer));
    OrderedRun run;
    run.capacity = 1;  // no record, no worker
    FlowProgramCache cache(patchable ? carried.programs : CarriedFlowPrograms{});
    const ReflowContext context{program,
                                columns,
                                *document.font_registry,
                                patchable ? &cache : nullptr,
                                *document.text_caches,
                                options.shaped_text(),
                                document.perf_event_log.get(),
                                patchable ? writer.pdf_writer().compiled_flow_cache() : nullptr,
                                {options.compress_streams, options.compression_min_bytes, compact}};
    if (records > 0) {
        // Never more workers than records, and a window sized for the workers that run.
        const WorkerCountOverride workers(std::min(spawn_worker_count(), records));
        run = TRY(write_in_order(
            writer, records,
            [&]() -> WorkerRender {
                auto worker = std::make_shared<ReflowWorker>(html::instantiate_html_template(
                    program.root, program.text_binding_count, program.html_binding_count));
                WorkerRender render;
                render.render = [&, worker](std::uint32_t index) -> Result<RenderedDocument, engine::EngineError> {
                    FlowProgramCache::Registration* registered =
                        context.cache ? &worker->registrations.at(index - worker->first) : nullptr;
                    return render_reflow_record(context, *worker, index, registered);
                };
                // Rows register as their runs are taken, outside the schedule's lock: the cache
                // keeps them in record order, and a run's keys are made while the run before
                // registers.
                if (context.cache)
                    render.taken = [&, worker](std::uint32_t first, std::uint32_t end) {
                        worker->registrations.clear();
                        worker->first = first;
                        for (std::uint32_t row = first; row < end; ++row)
                            worker->registrations.push_back(
                                context.cache->register_row(row, flow_program_key(worker->instance, columns, row)));
                    };
                return render;
            },
            nullptr));
    }
    if (run.closed)
        return make_err(engine::EngineError{engine::Io{IoError::other("compiled reflow worker channel closed early")}});
    std::shared_ptr<const pdf::CompiledFlowCache> pages = patchable ? writer.pdf_writer().compiled_flow_snapshot() : nullptr;
    const std::uint64_t bytes = TRY(std::move(writer).finish());
    if (patchable) program.link_cache->store({cache.carried(), records, std::move(pages)});
    if (trace::EventLog* log = document.perf_event_log.get()) {
        log->log_span("compile.reflow.batch", std::nullopt, ms_since(started));
        log->log_counts("compile.reflow.batch", std::nullopt,
                        {{"records", records},
                         {"pages", run.pages},
                         {"workers", run.workers},
                         {"buffer_cap", run.capacity},
                         {"bytes", bytes},
                         {"compression_compact", compact ? 1u : 0u}});
    }
    return bytes;
}

}  // namespace qm::batch
