#include "boundary/compiled_document_handlers.h"

#include <algorithm>
#include <functional>
#include <limits>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>

#include "base/numeric.h"
#include "batch/binding_batch.h"
#include "batch/binding_columns.h"
#include "batch/reflow_batch.h"
#include "boundary/capsule.h"
#include "boundary/composite_args.h"
#include "boundary/convert.h"
#include "boundary/gil.h"
#include "boundary/pipeline_document_renderer.h"
#include "boundary/render_outputs.h"
#include "boundary/result_builders.h"

namespace qm::boundary {

namespace {

using batch::CompiledDocument;
using pipeline::PdfBytes;
using SinkWrite = std::function<Result<std::uint64_t, engine::EngineError>(pdf::PdfSink&)>;

// Binding buffers start at this much per row plus a fixed part, never above the cap: the size is
// only a hint, and a failed hint is ignored.
constexpr std::uint64_t kBindingBytesPerRow = 512;
constexpr std::uint64_t kReflowBytesPerRow = 4096;
constexpr std::uint64_t kBufferBaseBytes = 65536;
constexpr std::uint64_t kMaxBufferReservation = 64ULL << 20;

void reserve_output(PdfBytes& bytes, const batch::Bindings& bindings, std::uint64_t bytes_per_row) {
    const std::uint64_t rows = bindings.empty() ? 0 : bindings.begin()->second.size();
    const std::uint64_t wanted =
        std::min(saturating_add(saturating_mul(rows, bytes_per_row), kBufferBaseBytes), kMaxBufferReservation);
    try {
        bytes.reserve(static_cast<std::size_t>(wanted));
    } catch (const std::bad_alloc&) {
    } catch (const std::length_error&) {
    }
}

// The hash item after the work: the SHA-256 of the returned bytes.
BResult<PyRef> bytes_result(PyObject* args, Py_ssize_t hash_index, const PdfBytes& pdf) {
    const std::optional<std::string> hash_path = TRY(optional_path_item(args, hash_index, "hash_path"));
    TRY(write_bytes_hash(hash_path, pdf));
    return py_bytes_from_slice(pdf);
}

// The hash item is checked before anything is written, so that a refused hash path leaves the
// existing file as it was. The output replaces the path only once the whole PDF was written and
// flushed; then the hash file gets the SHA-256 of the file as written.
BResult<PyRef> file_result(PyObject* args, Py_ssize_t hash_index, const std::string& output_path,
                           const SinkWrite& write) {
    const std::optional<std::string> hash_path = TRY(optional_path_item(args, hash_index, "hash_path"));
    TRY(check_output_and_hash_paths(output_path, hash_path));
    const std::uint64_t written = TRY(without_gil([&] {
        return pipeline::write_replacing_file(output_path, [&](pdf::PdfFileSink& sink) { return write(sink); });
    }));
    TRY(write_file_hash(hash_path, output_path));
    return py_int_from_i64(static_cast<std::int64_t>(written));
}

Result<std::uint64_t, engine::EngineError> write_bindings(const CompiledDocument& document, batch::Bindings bindings,
                                                         pdf::PdfSink& sink) {
    const pdf::SlotColumns columns =
        TRY(batch::check_binding_columns(document.compiled_slots, std::move(bindings), batch::kNoPageSlots));
    return batch::run_compiled_binding_batch(document, columns.front().size(), columns, sink);
}

// The reflow program is looked up before the columns are.
Result<std::uint64_t, engine::EngineError> write_reflow(const CompiledDocument& document, batch::Bindings bindings,
                                                       CompiledFlowCompression compression, pdf::PdfSink& sink) {
    const std::shared_ptr<const batch::ReflowProgram> program = TRY(batch::check_reflow_capable(document));
    const pdf::SlotColumns columns =
        TRY(batch::check_binding_columns(program->slot_names, std::move(bindings), batch::kNoReflowSlots));
    return batch::run_compiled_reflow_batch(document, *program, columns,
                                            compression == CompiledFlowCompression::Compact, sink);
}

template <typename Plan>
std::optional<std::shared_ptr<const Plan>> built(const batch::PlanState<Plan>& state) {
    if (const auto* plan = std::get_if<std::shared_ptr<const Plan>>(&state)) return *plan;
    return std::nullopt;
}

}  // namespace

BResult<PyRef> compile_pdf(engine::PdfEngine& engine, PyObject* args) {
    TRY(check_item_count(args, 2));
    const BorrowedText html = TRY(borrowed_text_item(args, 0, "html"));
    const std::string css = TRY(text_item(args, 1, "css"));
    TRY(check_html_size(html));
    std::shared_ptr<const CompiledDocument> document = TRY(without_gil(
        [&] { return batch::compile_document(engine, pipeline_prototype_renderer(engine), html, css); }));
    return make_compiled_document_capsule(std::move(document));
}

BResult<PyRef> compiled_document_stats(const CompiledDocument& document, PyObject* args) {
    TRY(check_item_count(args, 0));
    PyRef dict = py_dict_new();
    PyObject* out = dict.get();
    TRY(py_dict_set_u64(out, "page_count", document.display_document->pages.size()));
    TRY(py_dict_set_u32(out, "command_count", document.command_count));
    TRY(py_dict_set_f64(out, "compile_ms", static_cast<double>(document.compile_time_ns) / 1e6));
    TRY(py_dict_set_u64(out, "binding_slot_count", document.compiled_slots.size()));
    TRY(py_dict_set_str_list(out, "binding_slots", document.compiled_slots));
    const auto binding = built(document.binding_plan);
    TRY(py_dict_set_u64(out, "binding_program_page_count", binding ? (*binding)->pages.size() : 0));
    TRY(py_dict_set_u32(out, "binding_program_command_count",
                        binding ? saturating_add((*binding)->static_command_total, (*binding)->binding_command_total)
                                : 0));
    const auto reflow = built(document.reflow_plan);
    const auto* reflow_failure = std::get_if<std::shared_ptr<const std::string>>(&document.reflow_plan);
    TRY(py_dict_set_bool(out, "reflow_program_ready", reflow.has_value()));
    TRY(py_dict_set_u64(out, "reflow_binding_slot_count", reflow ? (*reflow)->slot_names.size() : 0));
    TRY(py_dict_set_str_list(out, "reflow_binding_slots", reflow ? (*reflow)->slot_names : std::vector<std::string>{}));
    TRY(py_dict_set_u32(out, "reflow_program_node_count", reflow ? (*reflow)->node_count : 0));
    TRY(py_dict_set_u32(out, "reflow_program_binding_text_node_count", reflow ? (*reflow)->text_binding_count : 0));
    TRY(py_dict_set_u32(out, "reflow_program_html_binding_node_count", reflow ? (*reflow)->html_binding_count : 0));
    TRY(py_dict_set_optional_str(out, "reflow_program_error",
                                 reflow_failure ? std::optional<std::string_view>(**reflow_failure) : std::nullopt));
    TRY(py_dict_set_str_list(out, "reflow_compression_modes", {"throughput", "compact"}));
    TRY(py_dict_set_str(out, "reflow_default_compression", "throughput"));
    return dict;
}

BResult<PyRef> compiled_render_pdf(const CompiledDocument& document, PyObject* args) {
    TRY(check_item_count(args, 1));
    PdfBytes pdf;
    TRY(without_gil([&] {
        pdf::PdfBufferSink sink(pdf);
        return batch::write_compiled_document(document, sink);
    }));
    return bytes_result(args, 0, pdf);
}

BResult<PyRef> compiled_render_pdf_batch(const CompiledDocument& document, PyObject* args) {
    TRY(check_item_count(args, 2));
    const std::uint32_t count = TRY(u32_item(args, 0, "count"));
    PdfBytes pdf;
    TRY(without_gil([&] {
        pdf::PdfBufferSink sink(pdf);
        return batch::write_compiled_copies(document, count, sink);
    }));
    return bytes_result(args, 1, pdf);
}

BResult<PyRef> compiled_render_pdf_to_file(const CompiledDocument& document, PyObject* args) {
    TRY(check_item_count(args, 2));
    const std::string output_path = TRY(path_item(args, 0, "output_path"));
    return file_result(args, 1, output_path,
                       [&](pdf::PdfSink& sink) { return batch::write_compiled_document(document, sink); });
}

BResult<PyRef> compiled_render_pdf_bindings(const CompiledDocument& document, PyObject* args) {
    TRY(check_item_count(args, 2));
    batch::Bindings bindings = TRY(binding_map_item(args, "bindings"));
    PdfBytes pdf;
    TRY(without_gil([&] {
        reserve_output(pdf, bindings, kBindingBytesPerRow);
        pdf::PdfBufferSink sink(pdf);
        return write_bindings(document, std::move(bindings), sink);
    }));
    return bytes_result(args, 1, pdf);
}

BResult<PyRef> compiled_render_pdf_bindings_to_file(const CompiledDocument& document, PyObject* args) {
    TRY(check_item_count(args, 3));
    batch::Bindings bindings = TRY(binding_map_item(args, "bindings"));
    const std::string output_path = TRY(path_item(args, 1, "output_path"));
    return file_result(args, 2, output_path, [&](pdf::PdfSink& sink) {
        return write_bindings(document, std::move(bindings), sink);
    });
}

BResult<PyRef> compiled_render_pdf_reflow_bindings(const CompiledDocument& document, PyObject* args) {
    TRY(check_item_count(args, 3));
    batch::Bindings bindings = TRY(binding_map_item(args, "bindings"));
    const CompiledFlowCompression compression = TRY(compression_from_py(args, 2));
    PdfBytes pdf;
    TRY(without_gil([&] {
        reserve_output(pdf, bindings, kReflowBytesPerRow);
        pdf::PdfBufferSink sink(pdf);
        return write_reflow(document, std::move(bindings), compression, sink);
    }));
    return bytes_result(args, 1, pdf);
}

BResult<PyRef> compiled_render_pdf_reflow_bindings_to_file(const CompiledDocument& document, PyObject* args) {
    TRY(check_item_count(args, 4));
    batch::Bindings bindings = TRY(binding_map_item(args, "bindings"));
    const std::string output_path = TRY(path_item(args, 1, "output_path"));
    const CompiledFlowCompression compression = TRY(compression_from_py(args, 3));
    return file_result(args, 2, output_path, [&](pdf::PdfSink& sink) {
        return write_reflow(document, std::move(bindings), compression, sink);
    });
}

}  // namespace qm::boundary
