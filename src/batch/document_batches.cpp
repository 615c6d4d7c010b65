#include "batch/document_batches.h"

#include <memory>
#include <thread>

#include "base/parallel.h"

namespace qm::batch {

namespace {

using Rendered = Result<RenderedDocument, engine::EngineError>;

// The documents of a list rendered in order, the first failure ending the list.
Result<std::vector<RenderedDocument>, engine::EngineError> keep_until_first_error(std::vector<Rendered> results) {
    std::vector<RenderedDocument> documents;
    documents.reserve(results.size());
    for (std::size_t i = 0; i < results.size(); ++i) documents.push_back(TRY(engine::of_document(i, std::move(results[i]))));
    return documents;
}

}  // namespace

Result<PdfBytes, engine::EngineError> render_many_to_buffer(const engine::PdfEngine& engine,
                                                           const DocumentRenderer& renderer,
                                                           std::span<const std::string> htmls, std::string_view css) {
    const PreparedStyle prepared = renderer.prepare(css, std::nullopt);
    std::vector<RenderedDocument> documents;
    documents.reserve(htmls.size());
    for (std::size_t i = 0; i < htmls.size(); ++i) {
        TRY(engine::unless_stopped());
        documents.push_back(TRY(engine::of_document(i, prepared.render(i, htmls[i]))));
    }
    PdfBytes bytes = TRY(render_document_set(engine, std::move(documents)));
    renderer.write_debug_summary("render_many_to_buffer");
    return bytes;
}

Result<PdfBytes, engine::EngineError> render_many_with_css_to_buffer(const engine::PdfEngine& engine,
                                                                    const DocumentRenderer& renderer,
                                                                    std::span<const HtmlCssPair> pairs) {
    std::vector<RenderedDocument> documents;
    documents.reserve(pairs.size());
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        TRY(engine::unless_stopped());
        const PreparedStyle prepared = renderer.prepare(pairs[i].second, i);
        documents.push_back(TRY(engine::of_document(i, prepared.render(i, pairs[i].first))));
    }
    return render_document_set(engine, std::move(documents));
}

Result<std::vector<RenderedDocument>, engine::EngineError> render_documents_on_workers(
    const DocumentRenderer& renderer, std::span<const std::string> htmls, std::string_view css) {
    const PreparedStyle prepared = renderer.prepare(css, std::nullopt);
    // Every document is rendered, also after a failure: which one fails first in input order
    // must not depend on which worker took which document.
    std::vector<Rendered> results = parallel_map_dealt(htmls, [&](std::uint32_t index, const std::string& html) -> Rendered {
        TRY(engine::unless_stopped());
        Rendered rendered = prepared.render(index, html);
        if (rendered.is_ok()) rendered.value().rendered_on = std::this_thread::get_id();
        return rendered;
    });
    return keep_until_first_error(std::move(results));
}

Result<PdfBytes, engine::EngineError> render_documents_parallel(const engine::PdfEngine& engine,
                                                               const DocumentRenderer& renderer,
                                                               std::span<const std::string> htmls,
                                                               std::string_view css) {
    std::vector<RenderedDocument> documents = TRY(render_documents_on_workers(renderer, htmls, css));
    PdfBytes bytes = TRY(render_document_set(engine, std::move(documents)));
    TRY(engine::unless_stopped());
    return bytes;
}

Result<PageDataBatch, engine::EngineError> write_documents_parallel_with_page_data(const engine::PdfEngine& engine,
                                                                                 const DocumentRenderer& renderer,
                                                                                 std::span<const std::string> htmls,
                                                                                 std::string_view css,
                                                                                 pdf::PdfSink& sink) {
    std::vector<RenderedDocument> documents = TRY(render_documents_on_workers(renderer, htmls, css));
    PageDataBatch batch;
    batch.page_data.reserve(documents.size());
    for (RenderedDocument& document : documents) batch.page_data.push_back(std::move(document.page_data));
    batch.bytes_written = TRY(write_document_set(engine, std::move(documents), sink));
    return batch;
}

Result<std::uint64_t, engine::EngineError> render_many_to_writer(const engine::PdfEngine& engine,
                                                                const DocumentRenderer& renderer,
                                                                std::span<const std::string> htmls,
                                                                std::string_view css, pdf::PdfSink& sink) {
    const PreparedStyle prepared = renderer.prepare(css, std::nullopt);
    if (!prepared.first_template_page_size) return make_err(engine::EngineError{engine::NoPageTemplate{}});
    StreamingWriter writer = TRY(StreamingWriter::begin(engine, sink, *prepared.first_template_page_size));
    for (std::size_t i = 0; i < htmls.size(); ++i) {
        TRY(engine::unless_stopped());
        const RenderedDocument document = TRY(engine::of_document(i, prepared.render(i, htmls[i])));
        TRY(engine::of_document(i, writer.write(document, static_cast<std::uint32_t>(i))));
    }
    const std::uint64_t written = TRY(std::move(writer).finish());
    renderer.write_debug_summary("render_many_to_writer");
    return written;
}

Result<std::uint64_t, engine::EngineError> render_many_with_css_to_writer(const engine::PdfEngine& engine,
                                                                         const DocumentRenderer& renderer,
                                                                         std::span<const HtmlCssPair> pairs,
                                                                         pdf::PdfSink& sink) {
    const engine::PageSize configured = engine.built.settings.page_size;
    canvas::Size page_size{configured.width, configured.height};
    if (!pairs.empty())
        page_size = renderer.prepare(pairs.front().second, 0).first_template_page_size.value_or(page_size);
    StreamingWriter writer = TRY(StreamingWriter::begin(engine, sink, page_size));
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        TRY(engine::unless_stopped());
        const PreparedStyle prepared = renderer.prepare(pairs[i].second, i);
        const RenderedDocument document = TRY(engine::of_document(i, prepared.render(i, pairs[i].first)));
        TRY(engine::of_document(i, writer.write(document, static_cast<std::uint32_t>(i))));
    }
    return std::move(writer).finish();
}

}  // namespace qm::batch
