#pragma once
// Writing rendered documents of a batch as one PDF: a streaming writer fed one document at a
// time, and the document set, which either streams (pdfvt1, one PDF/VT document per input) or
// merges every page into one document first. Each document's images come from its own render's
// asset table.

#include <cstdint>
#include <span>
#include <vector>

#include "base/result.h"
#include "batch/document_renderer.h"
#include "canvas/display_list.h"
#include "engine/engine_build.h"
#include "engine/engine_error.h"
#include "pdf/pdf_document_writer.h"
#include "pdf/pdf_sink.h"

namespace qm::batch {

using pdf::PdfBytes;

class StreamingWriter {
public:
    // Writes the header; the engine's options, fonts and logs, one page size for every document.
    [[nodiscard]] static Result<StreamingWriter, engine::EngineError> begin(const engine::PdfEngine& engine,
                                                                          pdf::PdfSink& sink, canvas::Size page_size);
    // Over a writer already begun.
    [[nodiscard]] static StreamingWriter over(pdf::PdfDocumentWriter writer) { return StreamingWriter(std::move(writer)); }
    // Every page of document `index`; a page size other than the writer's fails with "io error:
    // mixed page sizes are not supported in a single PDF stream".
    [[nodiscard]] Result<Unit, engine::EngineError> write(const canvas::Document& document, std::uint32_t index,
                                                          pdf::ImageResourceLookup images,
                                                          const pdf::PreshapedRuns* preshaped = nullptr);
    // The pages of a batch's documents merged into one, drawing the images of the lookup.
    [[nodiscard]] Result<Unit, engine::EngineError> write_merged(const canvas::Document& merged,
                                                                 pdf::ImageResourceLookup images);
    // A patched record through the writer's compiled-flow pages, any other through its pages.
    [[nodiscard]] Result<Unit, engine::EngineError> write(const RenderedDocument& document, std::uint32_t index,
                                                          const pdf::PreshapedRuns* preshaped = nullptr);
    [[nodiscard]] pdf::RunPreshaper run_preshaper() const { return writer_.run_preshaper(); }
    [[nodiscard]] const pdf::PdfDocumentWriter& pdf_writer() const noexcept { return writer_; }
    // The total byte count.
    [[nodiscard]] Result<std::uint64_t, engine::EngineError> finish() &&;

private:
    explicit StreamingWriter(pdf::PdfDocumentWriter writer) : writer_(std::move(writer)) {}
    pdf::PdfDocumentWriter writer_;
};

// The pages of every document in order. Fails on an empty list ("no documents provided to
// merge") and on any page size not exactly the first's ("documents have inconsistent page sizes").
[[nodiscard]] Result<canvas::Document, engine::EngineError> merge_rendered_documents(
    std::vector<canvas::Document> documents);

// The documents as one PDF into the sink; the byte count.
[[nodiscard]] Result<std::uint64_t, engine::EngineError> write_document_set(const engine::PdfEngine& engine,
                                                                           std::vector<RenderedDocument> documents,
                                                                           pdf::PdfSink& sink);

[[nodiscard]] Result<PdfBytes, engine::EngineError> render_document_set(const engine::PdfEngine& engine,
                                                                       std::vector<RenderedDocument> documents);

}  // namespace qm::batch
