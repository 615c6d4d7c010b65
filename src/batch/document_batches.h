#pragma once
// Many HTML documents into one PDF: rendered in order on the calling thread or on worker
// threads, kept in memory and written as a document set, or streamed to a file sink one document
// at a time. Every variant writes the pages in input order; the first failing document in input
// order decides the error, which names the document. A stop request (base/stop_request.h) is
// looked at before each document: "operation cancelled".

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/result.h"
#include "batch/document_renderer.h"
#include "batch/document_writing.h"
#include "engine/engine_build.h"
#include "engine/engine_error.h"
#include "pdf/pdf_sink.h"
#include "paginate/page_data_totals.h"

namespace qm::batch {

// An HTML text and the CSS text it alone is styled with.
using HtmlCssPair = std::pair<std::string, std::string>;

// One preparation for all, each document rendered in turn; "render_many_to_buffer".
[[nodiscard]] Result<PdfBytes, engine::EngineError> render_many_to_buffer(const engine::PdfEngine& engine,
                                                                         const DocumentRenderer& renderer,
                                                                         std::span<const std::string> htmls,
                                                                         std::string_view css);

// Each pair prepared with its own CSS (document id = its index) and rendered in turn.
[[nodiscard]] Result<PdfBytes, engine::EngineError> render_many_with_css_to_buffer(const engine::PdfEngine& engine,
                                                                                  const DocumentRenderer& renderer,
                                                                                  std::span<const HtmlCssPair> pairs);

// One preparation for all, documents dealt out one at a time to the worker threads (rendered on
// the calling thread with fewer than two workers), kept in input order.
[[nodiscard]] Result<std::vector<RenderedDocument>, engine::EngineError> render_documents_on_workers(
    const DocumentRenderer& renderer, std::span<const std::string> htmls, std::string_view css);

// The render on workers written as a document set.
[[nodiscard]] Result<PdfBytes, engine::EngineError> render_documents_parallel(
    const engine::PdfEngine& engine, const DocumentRenderer& renderer, std::span<const std::string> htmls,
    std::string_view css);

// The render on workers written as a document set into the sink, with each document's page data.
struct PageDataBatch {
    std::uint64_t bytes_written = 0;
    std::vector<std::optional<paginate::PageDataTotals>> page_data;
};
[[nodiscard]] Result<PageDataBatch, engine::EngineError> write_documents_parallel_with_page_data(
    const engine::PdfEngine& engine, const DocumentRenderer& renderer, std::span<const std::string> htmls,
    std::string_view css, pdf::PdfSink& sink);

// Streams to the sink, one document in memory at a time; "render_many_to_writer". Without any
// page template: "no page template available". An empty list gives a PDF without pages.
[[nodiscard]] Result<std::uint64_t, engine::EngineError> render_many_to_writer(const engine::PdfEngine& engine,
                                                                              const DocumentRenderer& renderer,
                                                                              std::span<const std::string> htmls,
                                                                              std::string_view css, pdf::PdfSink& sink);

// Streams each pair with its own CSS. The page size is the first pair's first page template's,
// else the engine's.
[[nodiscard]] Result<std::uint64_t, engine::EngineError> render_many_with_css_to_writer(
    const engine::PdfEngine& engine, const DocumentRenderer& renderer, std::span<const HtmlCssPair> pairs,
    pdf::PdfSink& sink);

}  // namespace qm::batch
