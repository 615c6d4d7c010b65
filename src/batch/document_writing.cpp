#include "batch/document_writing.h"

#include <memory>
#include <thread>
#include <utility>

#include "base/parallel.h"
#include "pdf/conformance_profile.h"
#include "pdf/font_names.h"
#include "raster/writer_rasters.h"

namespace qm::batch {

Result<StreamingWriter, engine::EngineError> StreamingWriter::begin(const engine::PdfEngine& engine, pdf::PdfSink& sink,
                                                                    canvas::Size page_size) {
    auto begun = pdf::PdfDocumentWriter::begin(sink, page_size, engine.built.font_registry,
                                               engine.built.settings.document_options, engine.built.jit_log,
                                               engine.built.perf_log);
    if (begun.is_err()) return make_err(engine::writer_error(begun.error()));
    begun.value().set_raster_services(raster::writer_raster_services());
    return StreamingWriter(std::move(begun).value());
}

Result<Unit, engine::EngineError> StreamingWriter::write(const canvas::Document& document, std::uint32_t index,
                                                        pdf::ImageResourceLookup images,
                                                        const pdf::PreshapedRuns* preshaped) {
    writer_.set_image_lookup(std::move(images));
    if (auto written = writer_.write_pages(document, index, preshaped); written.is_err())
        return make_err(engine::writer_error(written.error()));
    return Unit{};
}

Result<Unit, engine::EngineError> StreamingWriter::write_merged(const canvas::Document& merged,
                                                               pdf::ImageResourceLookup images) {
    writer_.set_image_lookup(std::move(images));
    if (auto written = writer_.write_batch_pages(merged); written.is_err())
        return make_err(engine::writer_error(written.error()));
    return Unit{};
}

Result<Unit, engine::EngineError> StreamingWriter::write(const RenderedDocument& document, std::uint32_t index,
                                                        const pdf::PreshapedRuns* preshaped) {
    if (!document.patched) return write(document.document, index, assets::image_lookup({document.assets}), preshaped);
    const PatchedRecord& patched = *document.patched;
    writer_.set_image_lookup(assets::image_lookup({document.assets}));
    if (auto written = writer_.write_compiled_record(*patched.display, index, patched.program_id, patched.page_overrides,
                                                     patched.encoded_pages, patched.slot_fonts);
        written.is_err())
        return make_err(engine::writer_error(written.error()));
    return Unit{};
}

Result<std::uint64_t, engine::EngineError> StreamingWriter::finish() && {
    auto finished = std::move(writer_).finish();
    if (finished.is_err()) return make_err(engine::writer_error(finished.error()));
    return finished.value();
}

Result<canvas::Document, engine::EngineError> merge_rendered_documents(std::vector<canvas::Document> documents) {
    if (documents.empty()) return make_err(engine::EngineError{engine::NoDocuments{}});
    canvas::Document merged;
    merged.page_size = documents.front().page_size;
    merged.declared = documents.front().declared;
    for (std::size_t i = 0; i < documents.size(); ++i) {
        const canvas::Size size = documents[i].page_size;
        if (size.width != merged.page_size.width || size.height != merged.page_size.height)
            return make_err(engine::in_document(i, engine::EngineError{engine::InconsistentPageSizes{}}));
    }
    for (canvas::Document& document : documents) {
        for (canvas::Page& page : document.pages) merged.pages.push_back(std::move(page));
    }
    return merged;
}

Result<std::uint64_t, engine::EngineError> write_document_set(const engine::PdfEngine& engine,
                                                             std::vector<RenderedDocument> documents,
                                                             pdf::PdfSink& sink) {
    // A PDF/VT job keeps its documents apart, and so does tagged output: each document's
    // structure (the parts of its split tables, its header identifiers) is its own, and merged
    // pages would join the tables of different documents into one.
    const pdf::PdfProfile profile = engine.built.settings.document_options.pdf_profile;
    if (profile == pdf::PdfProfile::PdfVt1 || pdf::emits_tagged_structure(profile)) {
        if (documents.empty()) return make_err(engine::EngineError{engine::NoDocuments{}});
        StreamingWriter writer = TRY(StreamingWriter::begin(engine, sink, documents.front().document.page_size));
        for (std::size_t i = 0; i < documents.size(); ++i)
            TRY(engine::of_document(i, writer.write(documents[i], static_cast<std::uint32_t>(i))));
        return std::move(writer).finish();
    }
    // The merged document would fail the embedded-font rule without saying whose text broke it.
    for (std::size_t i = 0; i < documents.size(); ++i) {
        auto fonts = pdf::check_embedded_font_requirements(documents[i].document.pages, engine.built.font_registry.get(),
                                                           engine.built.settings.document_options);
        if (fonts.is_err()) return make_err(engine::in_document(i, engine::writer_error(fonts.error())));
    }
    std::vector<canvas::Document> pages;
    std::vector<std::shared_ptr<const assets::AssetTable>> tables;
    std::vector<std::thread::id> page_rendered_on, table_rendered_on;
    pages.reserve(documents.size());
    tables.reserve(documents.size());
    for (RenderedDocument& document : documents) {
        page_rendered_on.insert(page_rendered_on.end(), document.document.pages.size(), document.rendered_on);
        table_rendered_on.push_back(document.rendered_on);
        pages.push_back(std::move(document.document));
        tables.push_back(std::move(document.assets));
    }
    canvas::Document merged = TRY(merge_rendered_documents(std::move(pages)));
    QM_VERIFY(merged.pages.size() == page_rendered_on.size());
    std::uint64_t written = 0;
    {
        StreamingWriter writer = TRY(StreamingWriter::begin(engine, sink, merged.page_size));
        // One document whose pages draw the images of any input's table.
        TRY(writer.write_merged(merged, assets::image_lookup(tables)));
        release_on_owner_threads(page_rendered_on, [&merged](std::size_t page) {
            std::vector<canvas::CanvasCommand>().swap(merged.pages[page].commands);
        });
        written = TRY(std::move(writer).finish());
    }
    // Past the writer, which shared them, the tables go where the pages went.
    release_on_owner_threads(table_rendered_on, [&tables](std::size_t table) { tables[table].reset(); });
    return written;
}

Result<PdfBytes, engine::EngineError> render_document_set(const engine::PdfEngine& engine,
                                                         std::vector<RenderedDocument> documents) {
    PdfBytes bytes;
    pdf::PdfBufferSink sink(bytes);
    TRY(write_document_set(engine, std::move(documents), sink));
    return bytes;
}

}  // namespace qm::batch
