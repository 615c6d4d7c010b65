#include "boundary/batch_handlers.h"

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "batch/document_batches.h"
#include "batch/parallel_pipeline.h"
#include "boundary/composite_args.h"
#include "boundary/convert.h"
#include "boundary/gil.h"
#include "boundary/pipeline_document_renderer.h"
#include "boundary/render_handlers.h"
#include "boundary/render_outputs.h"
#include "boundary/result_builders.h"

namespace qm::boundary {

namespace {

using engine::PdfEngine;
using pipeline::PdfBytes;

BResult<Unit> check_html_sizes(std::span<const std::string> htmls) {
    for (const std::string& html : htmls) TRY(check_html_size(html));
    return Unit{};
}

BResult<Unit> check_pair_sizes(std::span<const batch::HtmlCssPair> pairs) {
    for (const auto& pair : pairs) TRY(check_html_size(pair.first));
    return Unit{};
}

// HTML list, CSS, hash path.
using ListToBytes = Result<PdfBytes, engine::EngineError> (*)(const PdfEngine&, const batch::DocumentRenderer&,
                                                              std::span<const std::string>, std::string_view);

BResult<PyRef> list_to_bytes(PdfEngine& engine, PyObject* args, ListToBytes operation) {
    TRY(check_item_count(args, 3));
    const std::vector<std::string> htmls = TRY(text_list_item(args, "htmls"));
    const std::string css = TRY(text_item(args, 1, "css"));
    const std::optional<std::string> hash_path = TRY(optional_path_item(args, 2, "hash_path"));
    TRY(check_html_sizes(htmls));
    TRY(check_hash_path(hash_path));
    const PdfBytes pdf =
        TRY(without_gil([&] { return operation(engine, pipeline_document_renderer(engine), htmls, css); }));
    TRY(write_bytes_hash(hash_path, pdf));
    return py_bytes_from_slice(pdf);
}

using SinkWrite = std::function<Result<std::uint64_t, engine::EngineError>(pdf::PdfSink&)>;

// The file frame: the output replaces the path only when the whole PDF was written and flushed.
BResult<std::uint64_t> write_file(const std::string& output_path, const std::optional<std::string>& hash_path,
                                  const SinkWrite& write) {
    const std::uint64_t written = TRY(without_gil([&] {
        return pipeline::write_replacing_file(output_path, [&](pdf::PdfFileSink& sink) { return write(sink); });
    }));
    TRY(write_file_hash(hash_path, output_path));
    return written;
}

// HTML list, CSS, output path, hash path: converted in order and checked before any work.
struct ListFileItems {
    std::vector<std::string> htmls;
    std::string css;
    std::string output_path;
    std::optional<std::string> hash_path;
};

BResult<ListFileItems> list_file_items(PyObject* args) {
    TRY(check_item_count(args, 4));
    ListFileItems items;
    items.htmls = TRY(text_list_item(args, "htmls"));
    items.css = TRY(text_item(args, 1, "css"));
    items.output_path = TRY(path_item(args, 2, "output_path"));
    items.hash_path = TRY(optional_path_item(args, 3, "hash_path"));
    TRY(check_html_sizes(items.htmls));
    TRY(check_output_and_hash_paths(items.output_path, items.hash_path));
    return items;
}

using ListToSink = Result<std::uint64_t, engine::EngineError> (*)(const PdfEngine&, const batch::DocumentRenderer&,
                                                                 std::span<const std::string>, std::string_view,
                                                                 pdf::PdfSink&);

BResult<PyRef> list_to_file(PdfEngine& engine, PyObject* args, ListToSink operation) {
    const ListFileItems items = TRY(list_file_items(args));
    const std::uint64_t written = TRY(write_file(items.output_path, items.hash_path, [&](pdf::PdfSink& sink) {
        return operation(engine, pipeline_document_renderer(engine), items.htmls, items.css, sink);
    }));
    return py_int_from_i64(static_cast<std::int64_t>(written));
}

}  // namespace

BResult<PyRef> render_pdf_batch(PdfEngine& engine, PyObject* args) {
    return list_to_bytes(engine, args, batch::render_many_to_buffer);
}

BResult<PyRef> render_pdf_batch_parallel(PdfEngine& engine, PyObject* args) {
    return list_to_bytes(engine, args,
                         [](const PdfEngine& e, const batch::DocumentRenderer& renderer,
                            std::span<const std::string> htmls,
                            std::string_view css) { return batch::render_documents_parallel(e, renderer, htmls, css); });
}

BResult<PyRef> render_pdf_batch_with_css(PdfEngine& engine, PyObject* args) {
    TRY(check_item_count(args, 2));
    const TextPairs pairs = TRY(text_pairs_item(args, 0, "pairs"));
    const std::optional<std::string> hash_path = TRY(optional_path_item(args, 1, "hash_path"));
    TRY(check_pair_sizes(pairs));
    TRY(check_hash_path(hash_path));
    const PdfBytes pdf =
        TRY(without_gil([&] {
            return batch::render_many_with_css_to_buffer(engine, pipeline_document_renderer(engine), pairs);
        }));
    TRY(write_bytes_hash(hash_path, pdf));
    return py_bytes_from_slice(pdf);
}

BResult<PyRef> render_pdf_batch_to_file(PdfEngine& engine, PyObject* args) {
    return list_to_file(engine, args, batch::render_many_to_writer);
}

BResult<PyRef> render_pdf_batch_to_file_parallel(PdfEngine& engine, PyObject* args) {
    return list_to_file(engine, args, batch::run_parallel_pipeline);
}

BResult<PyRef> render_pdf_batch_with_css_to_file(PdfEngine& engine, PyObject* args) {
    TRY(check_item_count(args, 3));
    const std::string output_path = TRY(path_item(args, 1, "output_path"));
    const TextPairs pairs = TRY(text_pairs_item(args, 0, "pairs"));
    const std::optional<std::string> hash_path = TRY(optional_path_item(args, 2, "hash_path"));
    TRY(check_pair_sizes(pairs));
    TRY(check_output_and_hash_paths(output_path, hash_path));
    const std::uint64_t written = TRY(write_file(output_path, hash_path, [&](pdf::PdfSink& sink) {
        return batch::render_many_with_css_to_writer(engine, pipeline_document_renderer(engine), pairs, sink);
    }));
    return py_int_from_i64(static_cast<std::int64_t>(written));
}

BResult<PyRef> render_pdf_batch_to_file_parallel_with_page_data(PdfEngine& engine, PyObject* args) {
    const ListFileItems items = TRY(list_file_items(args));
    std::vector<std::optional<pipeline::PageData>> page_data;
    const std::uint64_t written = TRY(write_file(items.output_path, items.hash_path, [&](pdf::PdfSink& sink)
                                                     -> Result<std::uint64_t, engine::EngineError> {
        batch::PageDataBatch batch =
            TRY(batch::write_documents_parallel_with_page_data(engine, pipeline_document_renderer(engine),
                                                               items.htmls, items.css, sink));
        page_data = std::move(batch.page_data);
        return batch.bytes_written;
    }));
    PyRef list = py_list_new();
    for (const auto& data : page_data)
        TRY(py_list_append_owned(list.get(), data ? TRY(page_data_to_dict(*data)) : py_none()));
    std::vector<PyRef> result;
    result.push_back(TRY(py_int_from_i64(static_cast<std::int64_t>(written))));
    result.push_back(std::move(list));
    return py_tuple_from_objects(std::move(result));
}

}  // namespace qm::boundary
