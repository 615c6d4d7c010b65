#pragma once
// The writer of a compiled document's output: begun with the document's own options, fonts,
// logs and images, its failures reported as engine errors ("io error: {message}").

#include <optional>
#include <utility>

#include "base/result.h"
#include "batch/compiled_document.h"
#include "engine/engine_error.h"
#include "pdf/pdf_document_writer.h"
#include "pdf/pdf_sink.h"

namespace qm::batch {

template <typename T>
[[nodiscard]] Result<T, engine::EngineError> from_writer(pdf::WriterResult<T> result) {
    if (result.is_err()) return make_err(engine::writer_error(result.error()));
    return std::move(result).value();
}

// With the display document's images, page size and options unless others are given.
[[nodiscard]] inline Result<pdf::PdfDocumentWriter, engine::EngineError> begin_compiled_writer(
    const CompiledDocument& document, pdf::PdfSink& sink, std::optional<canvas::Size> page_size = std::nullopt,
    const pdf::PdfDocumentOptions* options = nullptr) {
    pdf::PdfDocumentWriter writer = TRY(from_writer(pdf::PdfDocumentWriter::begin(
        sink, page_size.value_or(document.display_document->page_size), document.font_registry,
        options != nullptr ? *options : document.options, document.jit_event_log, document.perf_event_log)));
    writer.set_image_lookup(assets::image_lookup({document.assets}));
    return writer;
}

}  // namespace qm::batch
