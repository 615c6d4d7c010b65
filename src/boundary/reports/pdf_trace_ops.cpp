#include "boundary/reports/pdf_trace_ops.h"

#include <string>
#include <string_view>
#include <utility>

#include "audit/verification_gate.h"
#include "audit_contract/embedded_registries.h"
#include "boundary/convert.h"
#include "boundary/result_builders.h"
#include "boundary/reports/trace_reports.h"
#include "pdfread/pdf_traces.h"

namespace qm::boundary {

namespace {

using pdfread::kPdfReaderExtractorName;

constexpr std::string_view kStructureTraceSchema = "quillmark.pdf.structure_trace.v1";
constexpr std::string_view kReadingOrderTraceSchema = "quillmark.pdf.reading_order_trace.v1";
constexpr std::string_view kPageTextExtractSchema = "quillmark.pdf.page_text_extract.v1";
constexpr std::string_view kUaSeedVerifySchema = "quillmark.pdf.ua_seed_verify.v1";

BResult<Unit> set_generated_at(PyObject* report) {
    return py_dict_set_u64(report, "generated_at_unix_ms", trace::unix_ms_now());
}

// Pages are numbered from 1; their index from 0.
std::uint32_t page_index(std::uint32_t page) { return page == 0 ? 0 : page - 1; }

BoundaryError read_failure(const IoError& error) {
    return BoundaryError::value_error("failed to read pdf: " + error.text());
}

// Keys in report order: "schema", "schema_version", "seed_only", "pdf_path", "extractor",
// "generated_at_unix_ms", "ok", "summary" (bytes_len, the five flags), "token_counts", "warnings".
BResult<PyRef> structure_trace_to_dict(std::string_view path, const pdfread::PdfStructureTrace& trace) {
    PyRef report = py_dict_new();
    PyObject* d = report.get();
    TRY(py_dict_set_str(d, "schema", kStructureTraceSchema));
    TRY(py_dict_set_u32(d, "schema_version", trace::kTraceSchemaVersion));
    TRY(py_dict_set_bool(d, "seed_only", true));
    TRY(py_dict_set_str(d, "pdf_path", path));
    TRY(py_dict_set_str(d, "extractor", kPdfReaderExtractorName));
    TRY(set_generated_at(d));
    TRY(py_dict_set_bool(d, "ok", trace.ok));
    PyRef summary = py_dict_new();
    TRY(py_dict_set_u64(summary.get(), "bytes_len", trace.bytes_len));
    TRY(py_dict_set_bool(summary.get(), "struct_tree_root_present", trace.flags.struct_tree_root));
    TRY(py_dict_set_bool(summary.get(), "mark_info_present", trace.flags.mark_info));
    TRY(py_dict_set_bool(summary.get(), "marked_true_present", trace.flags.marked_true));
    TRY(py_dict_set_bool(summary.get(), "lang_token_present", trace.flags.lang));
    TRY(py_dict_set_bool(summary.get(), "title_token_present", trace.flags.title));
    TRY(py_dict_set_object(d, "summary", std::move(summary)));
    PyRef counts = py_dict_new();
    for (std::size_t i = 0; i < pdfread::kStructureTokens.size(); ++i) {
        TRY(py_dict_set_u64(counts.get(), pdfread::kStructureTokens[i].substr(1), trace.token_counts[i]));
    }
    TRY(py_dict_set_object(d, "token_counts", std::move(counts)));
    TRY(py_dict_set_object(d, "warnings", TRY(trace_warnings_to_list(trace.warnings))));
    return report;
}

// Keys in report order: "schema", "schema_version", "seed_only", "pdf_path",
// "generated_at_unix_ms", "extractor", "ok", "pages", "summary" (page_count, total_blocks,
// non_empty_pages), "warnings".
BResult<PyRef> reading_order_trace_to_dict(std::string_view path, const pdfread::PdfReadingOrderTrace& trace) {
    PyRef report = py_dict_new();
    PyObject* d = report.get();
    TRY(py_dict_set_str(d, "schema", kReadingOrderTraceSchema));
    TRY(py_dict_set_u32(d, "schema_version", trace::kTraceSchemaVersion));
    TRY(py_dict_set_bool(d, "seed_only", true));
    TRY(py_dict_set_str(d, "pdf_path", path));
    TRY(set_generated_at(d));
    TRY(py_dict_set_str(d, "extractor", kPdfReaderExtractorName));
    TRY(py_dict_set_bool(d, "ok", trace.ok));
    PyRef pages = py_list_new();
    for (const auto& page : trace.pages) {
        PyRef record = py_dict_new();
        TRY(py_dict_set_u32(record.get(), "page_index", page_index(page.page)));
        TRY(py_dict_set_u32(record.get(), "page", page.page));
        TRY(py_dict_set_object(record.get(), "width", py_none()));
        TRY(py_dict_set_object(record.get(), "height", py_none()));
        TRY(py_dict_set_u64(record.get(), "block_count", page.blocks.size()));
        PyRef blocks = py_list_new();
        for (const auto& block : page.blocks) {
            PyRef item = py_dict_new();
            TRY(py_dict_set_u32(item.get(), "index", block.index));
            TRY(py_dict_set_str(item.get(), "text", block.text));
            TRY(py_list_append_owned(blocks.get(), std::move(item)));
        }
        TRY(py_dict_set_object(record.get(), "blocks", std::move(blocks)));
        TRY(py_list_append_owned(pages.get(), std::move(record)));
    }
    TRY(py_dict_set_object(d, "pages", std::move(pages)));
    PyRef summary = py_dict_new();
    TRY(py_dict_set_u64(summary.get(), "page_count", trace.pages.size()));
    TRY(py_dict_set_u64(summary.get(), "total_blocks", trace.total_blocks));
    TRY(py_dict_set_u32(summary.get(), "non_empty_pages", trace.non_empty_pages));
    TRY(py_dict_set_object(d, "summary", std::move(summary)));
    TRY(py_dict_set_object(d, "warnings", TRY(trace_warnings_to_list(trace.warnings))));
    return report;
}

// Keys in report order: "schema", "schema_version", "pdf_path", "extractor",
// "generated_at_unix_ms", "ok", "pages", "summary" (page_count, non_empty_pages, total_chars),
// "warnings"; no "seed_only".
BResult<PyRef> page_text_extract_to_dict(std::string_view path, const pdfread::PdfPageTextExtract& extract) {
    PyRef report = py_dict_new();
    PyObject* d = report.get();
    TRY(py_dict_set_str(d, "schema", kPageTextExtractSchema));
    TRY(py_dict_set_u32(d, "schema_version", trace::kTraceSchemaVersion));
    TRY(py_dict_set_str(d, "pdf_path", path));
    TRY(py_dict_set_str(d, "extractor", kPdfReaderExtractorName));
    TRY(set_generated_at(d));
    TRY(py_dict_set_bool(d, "ok", extract.ok));
    PyRef pages = py_list_new();
    for (const auto& page : extract.pages) {
        PyRef record = py_dict_new();
        TRY(py_dict_set_u32(record.get(), "page_index", page_index(page.page)));
        TRY(py_dict_set_u32(record.get(), "page", page.page));
        TRY(py_dict_set_str(record.get(), "text", page.text));
        TRY(py_dict_set_u64(record.get(), "char_count", page.text.size()));
        TRY(py_dict_set_u32(record.get(), "chunk_count", page.chunk_count));
        TRY(py_dict_set_u32(record.get(), "non_empty_chunk_count", page.non_empty_chunk_count));
        TRY(py_list_append_owned(pages.get(), std::move(record)));
    }
    TRY(py_dict_set_object(d, "pages", std::move(pages)));
    PyRef summary = py_dict_new();
    TRY(py_dict_set_u64(summary.get(), "page_count", extract.pages.size()));
    TRY(py_dict_set_u32(summary.get(), "non_empty_pages", extract.non_empty_pages));
    TRY(py_dict_set_u64(summary.get(), "total_chars", extract.total_chars));
    TRY(py_dict_set_object(d, "summary", std::move(summary)));
    TRY(py_dict_set_object(d, "warnings", TRY(trace_warnings_to_list(extract.warnings))));
    return report;
}

// The reading-order check names the blocks, the structure check the root and the marks; the
// three content checks count what they found (0 everywhere when the facts did not read).
BResult<PyRef> seed_check_evidence(pdfread::SeedEvidence kind, const pdfread::PdfUaSeedInputs& inputs) {
    using Kind = pdfread::SeedEvidence;
    PyRef evidence = py_dict_new();
    PyObject* e = evidence.get();
    TRY(py_dict_set_str(e, "extractor", kPdfReaderExtractorName));
    const pdfread::PdfTaggedContentFacts facts = inputs.tagged.value_or(pdfread::PdfTaggedContentFacts{});
    switch (kind) {
        case Kind::ReadingOrder: TRY(py_dict_set_u64(e, "total_blocks", inputs.total_blocks)); break;
        case Kind::Structure:
            TRY(py_dict_set_bool(e, "struct_tree_root_present", inputs.flags.struct_tree_root));
            TRY(py_dict_set_bool(e, "marked_true_present", inputs.flags.marked_true));
            break;
        case Kind::TaggedContent:
            TRY(py_dict_set_u64(e, "untagged_text_operator_count", facts.untagged_text_operators));
            TRY(py_dict_set_u64(e, "untagged_paint_operator_count", facts.untagged_paint_operators));
            if (facts.first_untagged_page) {
                TRY(py_dict_set_u32(e, "first_untagged_page", *facts.first_untagged_page));
            } else {
                TRY(py_dict_set_object(e, "first_untagged_page", py_none()));
            }
            break;
        case Kind::Figures:
            TRY(py_dict_set_u64(e, "figure_count", facts.figure_count));
            TRY(py_dict_set_u64(e, "figure_without_alternative_count", facts.figures_without_alternative));
            break;
        case Kind::TableCaptions:
            TRY(py_dict_set_u64(e, "table_count", facts.table_count));
            TRY(py_dict_set_u64(e, "caption_beside_table_count", facts.captions_beside_tables));
            break;
        case Kind::None: break;
    }
    return evidence;
}

// {"id", "verdict", "severity", "critical", "message", "evidence" for the checks that have one}.
BResult<PyRef> seed_checks_to_list(const pdfread::PdfUaSeedChecks& result, const pdfread::PdfUaSeedInputs& inputs) {
    PyRef checks = py_list_new();
    for (const auto& check : result.checks) {
        PyRef item = py_dict_new();
        TRY(py_dict_set_str(item.get(), "id", check.id));
        TRY(py_dict_set_str(item.get(), "verdict", check.verdict));
        TRY(py_dict_set_str(item.get(), "severity", check.severity));
        TRY(py_dict_set_bool(item.get(), "critical", check.critical));
        TRY(py_dict_set_str(item.get(), "message", check.message));
        if (check.evidence != pdfread::SeedEvidence::None) {
            TRY(py_dict_set_object(item.get(), "evidence", TRY(seed_check_evidence(check.evidence, inputs))));
        }
        TRY(py_list_append_owned(checks.get(), std::move(item)));
    }
    return checks;
}

BResult<PyRef> contract_tooling() {
    const audit_contract::AuditContractIdentity identity = audit_contract::audit_contract_identity();
    PyRef tooling = py_dict_new();
    TRY(py_dict_set_str(tooling.get(), "audit_contract_id", identity.contract_id));
    TRY(py_dict_set_str(tooling.get(), "audit_contract_version", identity.contract_version));
    TRY(py_dict_set_str(tooling.get(), "audit_contract_fingerprint", identity.contract_fingerprint));
    return tooling;
}

}  // namespace

BResult<PyRef> export_pdf_structure_trace(PyObject* args) {
    TRY(check_item_count(args, 1));
    const std::string path = TRY(path_item(args, 0, "path"));
    auto trace = pdfread::trace_pdf_structure_file(path);
    if (trace.is_err()) return make_err(read_failure(trace.error()));
    return structure_trace_to_dict(path, trace.value());
}

BResult<PyRef> export_pdf_reading_order_trace(PyObject* args) {
    TRY(check_item_count(args, 1));
    const std::string path = TRY(path_item(args, 0, "path"));
    return reading_order_trace_to_dict(path, pdfread::pdf_reading_order_trace(pdfread::read_pdf_text_pages(path)));
}

BResult<PyRef> extract_pdf_page_texts(PyObject* args) {
    TRY(check_item_count(args, 1));
    const std::string path = TRY(path_item(args, 0, "path"));
    return page_text_extract_to_dict(path, pdfread::pdf_page_text_extract(pdfread::read_pdf_text_pages(path)));
}

// Keys in report order: "schema", "schema_version", "seed_only", "pdf_path", "mode" (as given),
// "ok", "gate" (ok, critical_fail_count, nonpass_count, the normalised mode), "checks",
// "warnings" (the structure trace's, then the reading-order trace's), "generated_at_unix_ms",
// "tooling". The file is read once and both traces and the tagged-content facts are taken from
// those bytes.
BResult<PyRef> verify_pdf_ua_seed(PyObject* args) {
    TRY(check_item_count(args, 2));
    const std::string path = TRY(path_item(args, 0, "path"));
    const std::string mode_text = TRY(text_item(args, 1, "mode"));
    auto mode = audit::parse_gate_mode(mode_text);
    if (mode.is_err()) return make_err(BoundaryError::value_error(std::move(mode.error())));

    const auto bytes = pdfread::read_pdf_file(path);
    if (bytes.is_err()) return make_err(read_failure(bytes.error()));
    const pdfread::PdfStructureTrace structure = pdfread::trace_pdf_structure(bytes.value());
    const pdfread::PdfReadingOrderTrace reading =
        pdfread::pdf_reading_order_trace(pdfread::pdf_text_pages(bytes.value()));
    const pdfread::PdfUaSeedInputs inputs{structure.flags, reading.total_blocks,
                                          pdfread::pdf_tagged_content_facts(bytes.value())};
    const pdfread::PdfUaSeedChecks result = pdfread::pdf_ua_seed_checks(inputs);
    const bool gate_ok = mode.value() != audit::GateMode::Error || result.critical_fail_count == 0;

    PyRef report = py_dict_new();
    PyObject* d = report.get();
    TRY(py_dict_set_str(d, "schema", kUaSeedVerifySchema));
    TRY(py_dict_set_u32(d, "schema_version", trace::kTraceSchemaVersion));
    TRY(py_dict_set_bool(d, "seed_only", true));
    TRY(py_dict_set_str(d, "pdf_path", path));
    TRY(py_dict_set_str(d, "mode", mode_text));
    TRY(py_dict_set_bool(d, "ok", gate_ok));
    PyRef gate = py_dict_new();
    TRY(py_dict_set_bool(gate.get(), "ok", gate_ok));
    TRY(py_dict_set_u32(gate.get(), "critical_fail_count", result.critical_fail_count));
    TRY(py_dict_set_u32(gate.get(), "nonpass_count", result.nonpass_count));
    TRY(py_dict_set_str(gate.get(), "mode", audit::gate_mode_text(mode.value())));
    TRY(py_dict_set_object(d, "gate", std::move(gate)));
    TRY(py_dict_set_object(d, "checks", TRY(seed_checks_to_list(result, inputs))));
    std::vector<trace::TraceWarning> warnings = structure.warnings;
    warnings.insert(warnings.end(), reading.warnings.begin(), reading.warnings.end());
    TRY(py_dict_set_object(d, "warnings", TRY(trace_warnings_to_list(warnings))));
    TRY(set_generated_at(d));
    TRY(py_dict_set_object(d, "tooling", TRY(contract_tooling())));
    return report;
}

}  // namespace qm::boundary
