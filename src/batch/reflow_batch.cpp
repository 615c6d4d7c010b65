#include "batch/reflow_batch.h"

#include <algorithm>
#include <chrono>
#include <memory>
#include <utility>

#include "base/parallel.h"
#include "batch/compiled_writer.h"
#include "batch/document_writing.h"
#include "batch/parallel_pipeline.h"
#include "html/template_binding.h"

namespace qm::batch {

Result<std::uint64_t, engine::EngineError> run_compiled_reflow_batch(const CompiledDocument& document,
                                                                    const ReflowProgram& program,
                                                                    const pdf::SlotColumns& columns, bool compact,
                                                                    pdf::PdfSink& sink) {
    const auto started = std::chrono::steady_clock::now();
    if (!program.rendering.page_size) return make_err(engine::EngineError{engine::NoPageTemplate{}});
    pdf::PdfDocumentOptions options = document.options;
    options.compact_compression = compact;
    StreamingWriter writer =
        StreamingWriter::over(TRY(begin_compiled_writer(document, sink, program.rendering.page_size, &options)));
    const std::uint32_t records = columns.empty() ? 0 : saturating_u32(columns.front().size());
    OrderedRun run;
    run.capacity = 1;  // no record, no worker
    if (records > 0) {
        // Never more workers than records, and a window sized for the workers that run.
        const WorkerCountOverride workers(std::min(spawn_worker_count(), records));
        run = TRY(write_in_order(
            writer, records,
            [&]() -> IndexedRender {
                // The worker's own DOM, re-bound for every record it renders.
                auto instance = std::make_shared<html::HtmlTemplateInstance>(html::instantiate_html_template(
                    program.root, program.text_binding_count, program.html_binding_count));
                return [&, instance](std::uint32_t index) -> Result<RenderedDocument, engine::EngineError> {
                    if (auto bound = html::parse_trusted_binding_fragment(*instance, columns, index); bound.is_err())
                        return make_err(engine::invalid_configuration(bound.error()));
                    return program.rendering.render_record(index, instance->root);
                };
            },
            nullptr));
    }
    if (run.closed)
        return make_err(engine::EngineError{engine::Io{IoError::other("compiled reflow worker channel closed early")}});
    const std::uint64_t bytes = TRY(std::move(writer).finish());
    if (trace::EventLog* log = document.perf_event_log.get()) {
        log->log_span("compile.reflow.batch", std::nullopt,
                      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count());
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
