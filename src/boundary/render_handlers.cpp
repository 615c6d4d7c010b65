#include "boundary/render_handlers.h"

#include <algorithm>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>

#include "base/utf8.h"
#include "pipeline/finalized_page_images.h"
#include "boundary/reports/asset_resolution_trace_report.h"
#include "boundary/composite_args.h"
#include "boundary/convert.h"
#include "boundary/reports/font_resolution_trace_report.h"
#include "boundary/gil.h"
#include "boundary/reports/pagination_trace_report.h"
#include "boundary/pdf_inspection_ops.h"
#include "boundary/reports/reading_order_trace.h"
#include "boundary/render_outputs.h"
#include "boundary/reports/structure_trace_report.h"
#include "boundary/result_builders.h"
#include "boundary/reports/text_block_trace_reports.h"
#include "paginate/page_placeholders.h"
#include "pdf/conformance_profile.h"
#include "pipeline/render_operations.h"
#include "pipeline/render_summary.h"

namespace qm::boundary {

namespace {

BResult<PyRef> page_total_to_dict(const paginate::PageTotalValue& value) {
    PyRef dict = py_dict_new();
    if (const auto* every = std::get_if<paginate::EveryTotal>(&value)) {
        TRY(py_dict_set_str(dict.get(), "op", "every"));
        TRY(py_dict_set_object(dict.get(), "value", TRY(py_list_from_strings(every->texts))));
    } else if (const auto* count = std::get_if<paginate::CountTotal>(&value)) {
        TRY(py_dict_set_str(dict.get(), "op", "count"));
        TRY(py_dict_set_u32(dict.get(), "value", count->count));
    } else {
        const auto& sum = std::get<paginate::SumTotal>(value);
        TRY(py_dict_set_str(dict.get(), "op", "sum"));
        TRY(py_dict_set_u32(dict.get(), "scale", sum.scale));
        TRY(py_dict_set_i64(dict.get(), "value", sum.value));
        TRY(py_dict_set_string(dict.get(), "formatted", paginate::format_scaled_decimal(sum.value, sum.scale)));
    }
    return dict;
}

BResult<PyRef> page_totals_to_dict(const paginate::PageTotals& totals, std::optional<std::uint32_t> page) {
    PyRef dict = py_dict_new();
    if (page) TRY(py_dict_set_u32(dict.get(), "page", *page));
    for (const auto& [key, value] : totals) TRY(py_dict_set_object(dict.get(), key, TRY(page_total_to_dict(value))));
    return dict;
}

}  // namespace

BResult<PyRef> page_data_to_dict(const pipeline::PageData& data) {
    PyRef dict = py_dict_new();
    TRY(py_dict_set_u32(dict.get(), "page_count", data.page_count));
    PyRef pages = py_list_new();
    for (std::size_t i = 0; i < data.per_page.size(); ++i) {
        TRY(py_list_append_owned(pages.get(), TRY(page_totals_to_dict(data.per_page[i], static_cast<std::uint32_t>(i + 1)))));
    }
    TRY(py_dict_set_object(dict.get(), "pages", std::move(pages)));
    TRY(py_dict_set_object(dict.get(), "totals", TRY(page_totals_to_dict(data.document_totals, std::nullopt))));
    return dict;
}

BResult<PyRef> glyph_report_to_list(const fonts::GlyphReport& report) {
    PyRef list = py_list_new();
    for (const auto& [codepoint, entry] : report) {
        PyRef dict = py_dict_new();
        TRY(py_dict_set_u32(dict.get(), "codepoint", codepoint));
        std::string character;
        append_utf8(character, static_cast<char32_t>(codepoint));
        TRY(py_dict_set_string(dict.get(), "char", std::move(character)));
        TRY(py_dict_set_str_list(dict.get(), "fonts_tried", entry.fonts_tried));
        TRY(py_dict_set_u32(dict.get(), "count", entry.count));
        TRY(py_list_append_owned(list.get(), std::move(dict)));
    }
    return list;
}

BResult<PyRef> render_pdf(engine::PdfEngine& engine, PyObject* args) {
    TRY(check_item_count(args, 3));
    const BorrowedText html = TRY(borrowed_text_item(args, 0, "html"));
    const std::string css = TRY(text_item(args, 1, "css"));
    const std::optional<std::string> hash_path = TRY(optional_path_item(args, 2, "hash_path"));
    TRY(check_html_size(html));
    TRY(check_hash_path(hash_path));
    const pipeline::PdfBytes pdf =
        TRY(without_gil([&] { return pipeline::render_to_buffer(engine, html, css); }));
    TRY(write_bytes_hash(hash_path, pdf));
    return py_bytes_from_slice(pdf);
}

BResult<PyRef> render_pdf_to_file(engine::PdfEngine& engine, PyObject* args) {
    TRY(check_item_count(args, 4));
    const BorrowedText html = TRY(borrowed_text_item(args, 0, "html"));
    const std::string css = TRY(text_item(args, 1, "css"));
    const std::string output_path = TRY(path_item(args, 2, "output_path"));
    const std::optional<std::string> hash_path = TRY(optional_path_item(args, 3, "hash_path"));
    TRY(check_html_size(html));
    TRY(check_output_and_hash_paths(output_path, hash_path));
    const std::uint64_t written = TRY(
        without_gil([&] { return pipeline::render_to_file(engine, html, css, output_path); }));
    TRY(write_file_hash(hash_path, output_path));
    return py_int_from_i64(static_cast<std::int64_t>(written));
}

namespace {

using PageImages = std::function<Result<std::vector<pipeline::PngBytes>, engine::EngineError>()>;

// The images made without the interpreter lock, as a list of bytes.
BResult<PyRef> page_image_list(const PageImages& render) {
    const std::vector<pipeline::PngBytes> images = TRY(without_gil(render));
    PyRef list = py_list_new();
    for (const pipeline::PngBytes& png : images) TRY(py_list_append_owned(list.get(), py_bytes_from_slice(png)));
    return list;
}

// The images made and written as "{prefix}_page{n}.png" without the interpreter lock; the paths.
BResult<PyRef> page_image_files(const std::string& directory, const std::string& prefix, const PageImages& render) {
    const std::vector<std::string> paths = TRY(without_gil([&]() -> Result<std::vector<std::string>, engine::EngineError> {
        const std::vector<pipeline::PngBytes> images = TRY(render());
        return pipeline::write_page_image_files(directory, prefix, images);
    }));
    std::vector<std::string> texts;
    texts.reserve(paths.size());
    for (const std::string& path : paths) texts.push_back(lossy_utf8(path));
    return py_list_from_strings(texts);
}

BResult<std::string> page_file_prefix(const std::optional<std::string>& prefix) {
    auto settled = pipeline::page_image_prefix(prefix);
    if (settled.is_err()) return make_err(BoundaryError::value_error(std::move(settled.error())));
    return std::move(settled).value();
}

PageImages finalized_pdf_images(const engine::PdfEngine& engine, const std::string& path, std::uint32_t dpi) {
    return [&engine, path, dpi] {
        return pipeline::render_finalized_pdf_image_pages(engine, path, dpi, [&engine](std::string_view operation) {
            pipeline::write_debug_summary(engine.built.jit_log.get(), operation);
        });
    };
}

}  // namespace

BResult<PyRef> render_image_pages(engine::PdfEngine& engine, PyObject* args) {
    TRY(check_item_count(args, 3));
    const BorrowedText html = TRY(borrowed_text_item(args, 0, "html"));
    const std::string css = TRY(text_item(args, 1, "css"));
    const std::uint32_t dpi = TRY(u32_item(args, 2, "dpi"));
    TRY(check_html_size(html));
    return page_image_list([&] { return pipeline::render_image_pages(engine, html, css, dpi); });
}

BResult<PyRef> render_image_pages_to_dir(engine::PdfEngine& engine, PyObject* args) {
    TRY(check_item_count(args, 5));
    const BorrowedText html = TRY(borrowed_text_item(args, 0, "html"));
    const std::string css = TRY(text_item(args, 1, "css"));
    const std::string directory = TRY(path_item(args, 2, "output_dir"));
    const std::uint32_t dpi = TRY(u32_item(args, 3, "dpi"));
    const std::string prefix = TRY(page_file_prefix(TRY(optional_text_item(args, 4, "prefix"))));
    TRY(check_html_size(html));
    return page_image_files(directory, prefix, [&] { return pipeline::render_image_pages(engine, html, css, dpi); });
}

BResult<PyRef> render_finalized_pdf_image_pages(engine::PdfEngine& engine, PyObject* args) {
    TRY(check_item_count(args, 2));
    const std::string path = TRY(path_item(args, 0, "pdf_path"));
    const std::uint32_t dpi = TRY(u32_item(args, 1, "dpi"));
    return page_image_list(finalized_pdf_images(engine, path, dpi));
}

BResult<PyRef> render_finalized_pdf_image_pages_to_dir(engine::PdfEngine& engine, PyObject* args) {
    TRY(check_item_count(args, 4));
    const std::string path = TRY(path_item(args, 0, "pdf_path"));
    const std::string directory = TRY(path_item(args, 1, "output_dir"));
    const std::uint32_t dpi = TRY(u32_item(args, 2, "dpi"));
    const std::string prefix = TRY(page_file_prefix(TRY(optional_text_item(args, 3, "prefix"))));
    return page_image_files(directory, prefix, finalized_pdf_images(engine, path, dpi));
}

namespace {

// The renders with side results: the items are HTML and CSS; the side results are converted in
// the order page data, template bindings, glyph report, reading-order trace, then the PDF bytes
// are made.
struct SideRender {
    std::string_view operation;
    bool page_data = false;
    pipeline::SideResults wanted;
};

BResult<PyRef> side_render(engine::PdfEngine& engine, PyObject* args, const SideRender& kind) {
    TRY(check_item_count(args, 2));
    const BorrowedText html = TRY(borrowed_text_item(args, 0, "html"));
    const std::string css = TRY(text_item(args, 1, "css"));
    TRY(check_html_size(html));
    pipeline::PageDataRender render = TRY(without_gil(
        [&] { return pipeline::render_with_page_data(engine, html, css, kind.wanted, kind.operation); }));
    std::vector<PyRef> items;
    items.push_back(PyRef{});
    if (kind.page_data) items.push_back(render.page_data ? TRY(page_data_to_dict(*render.page_data)) : py_none());
    if (kind.wanted.template_bindings) {
        items.push_back(render.template_bindings ? TRY(template_bindings_to_list(*render.template_bindings)) : py_none());
    }
    if (kind.wanted.glyph_report) items.push_back(TRY(glyph_report_to_list(*render.glyph_report)));
    if (kind.wanted.document) {
        items.push_back(TRY(render_time_reading_order_trace(*render.document, engine.built.font_registry.get())));
    }
    items.front() = py_bytes_from_slice(render.pdf);
    return py_tuple_from_objects(std::move(items));
}

}  // namespace

BResult<PyRef> template_bindings_to_list(const pipeline::TemplateBindings& bindings) {
    PyRef list = py_list_new();
    for (const pipeline::PageTemplateBinding& binding : bindings) {
        PyRef dict = py_dict_new();
        TRY(py_dict_set_u32(dict.get(), "page_index", binding.page_index));
        TRY(py_dict_set_i64(dict.get(), "page", std::int64_t{binding.page_index} + 1));
        TRY(py_dict_set_optional_str(dict.get(), "page_template_name", binding.page_template_name));
        TRY(py_dict_set_str_list(dict.get(), "feature_hits", binding.feature_hits));
        TRY(py_dict_set_string(dict.get(), "template_id", binding.template_id));
        TRY(py_dict_set_str(dict.get(), "source", pipeline::binding_source_name(binding.source)));
        TRY(py_list_append_owned(list.get(), std::move(dict)));
    }
    return list;
}

BResult<PyRef> render_pdf_with_page_data(engine::PdfEngine& engine, PyObject* args) {
    return side_render(engine, args, {"render_with_page_data", true, {}});
}

BResult<PyRef> render_pdf_with_glyph_report(engine::PdfEngine& engine, PyObject* args) {
    return side_render(engine, args, {"render_with_page_data_and_glyph_report", false, {.glyph_report = true}});
}

BResult<PyRef> render_pdf_with_page_data_and_glyph_report(engine::PdfEngine& engine, PyObject* args) {
    return side_render(engine, args, {"render_with_page_data_and_glyph_report", true, {.glyph_report = true}});
}

BResult<PyRef> render_pdf_with_page_data_and_template_bindings(engine::PdfEngine& engine, PyObject* args) {
    return side_render(engine, args,
                       {"render_with_page_data_and_template_bindings", true, {.template_bindings = true}});
}

BResult<PyRef> render_pdf_with_page_data_and_template_bindings_and_glyph_report(engine::PdfEngine& engine,
                                                                               PyObject* args) {
    return side_render(engine, args,
                       {"render_with_page_data_and_template_bindings_and_glyph_report", true,
                        {.glyph_report = true, .template_bindings = true}});
}

BResult<PyRef> render_pdf_with_glyph_report_and_render_time_reading_order_trace(engine::PdfEngine& engine,
                                                                               PyObject* args) {
    return side_render(engine, args,
                       {"render_with_glyph_report_and_document", false, {.glyph_report = true, .document = true}});
}

namespace {

// "["A", "B"]": the issue codes as a list in the message.
std::string quoted_issue_list(const std::vector<pdfread::PdfIssueCode>& issues) {
    std::string text = "[";
    for (std::size_t i = 0; i < issues.size(); ++i) {
        if (i > 0) text += ", ";
        text += "\"" + std::string(pdfread::pdf_issue_code_text(issues[i])) + "\"";
    }
    return text + "]";
}

BResult<PyRef> plan_entry_to_dict(const pipeline::PageTemplateBinding& binding, std::uint32_t template_pages, float dx,
                                  float dy) {
    PyRef dict = py_dict_new();
    TRY(py_dict_set_u32(dict.get(), "page_index", binding.page_index));
    TRY(py_dict_set_i64(dict.get(), "page", std::int64_t{binding.page_index} + 1));
    TRY(py_dict_set_str(dict.get(), "template_id", binding.template_id));
    TRY(py_dict_set_u32(dict.get(), "template_page", binding.page_index % template_pages));
    TRY(py_dict_set_u32(dict.get(), "overlay_page", binding.page_index));
    TRY(py_dict_set_f32(dict.get(), "dx", dx));
    TRY(py_dict_set_f32(dict.get(), "dy", dy));
    return dict;
}

}  // namespace

// The catalog is read and checked before anything is rendered.
BResult<PyRef> plan_template_compose(engine::PdfEngine& engine, PyObject* args) {
    TRY(check_item_count(args, 5));
    const BorrowedText html = TRY(borrowed_text_item(args, 0, "html"));
    const std::string css = TRY(text_item(args, 1, "css"));
    const TextPairs items = TRY(name_path_pairs_item(args, 2, "template_catalog"));
    const float dx = TRY(finite_f32_item(args, 3, "dx"));
    const float dy = TRY(finite_f32_item(args, 4, "dy"));
    const std::vector<TemplateCatalogInfo> catalog = TRY(read_template_catalog(items));
    std::map<std::string, std::uint32_t, std::less<>> template_pages;
    for (const TemplateCatalogInfo& entry : catalog) {
        if (!entry.issues.empty()) {
            return make_err(BoundaryError::value_error(
                "template catalog item is not composition-compatible for template_id=" + entry.template_id + ": " +
                entry.path + " (issues=" + quoted_issue_list(entry.issues) + ")"));
        }
        template_pages.emplace(entry.template_id, entry.inspection.page_count);
    }
    TRY(check_html_size(html));
    pipeline::PageDataRender render = TRY(without_gil([&] {
        return pipeline::render_with_page_data(engine, html, css, {.template_bindings = true},
                                               "render_with_page_data_and_template_bindings");
    }));
    if (!render.template_bindings) {
        return make_err(BoundaryError::value_error(
            "template compose planning requires template_binding on PdfEngine and non-empty bindings"));
    }
    if (render.template_bindings->empty()) {
        return make_err(BoundaryError::value_error("template compose planning requires non-empty template bindings"));
    }
    pipeline::TemplateBindings bindings = *render.template_bindings;
    std::stable_sort(bindings.begin(), bindings.end(),
                     [](const auto& a, const auto& b) { return a.page_index < b.page_index; });
    PyRef plan = py_list_new();
    std::set<std::uint32_t> planned;
    for (const pipeline::PageTemplateBinding& binding : bindings) {
        if (!planned.insert(binding.page_index).second) {
            return make_err(BoundaryError::value_error("duplicate template binding for overlay page " +
                                                       std::to_string(binding.page_index)));
        }
        const auto pages = template_pages.find(binding.template_id);
        if (pages == template_pages.end()) {
            return make_err(BoundaryError::value_error("binding references unknown template_id at page " +
                                                       std::to_string(std::uint64_t{binding.page_index} + 1) + ": " +
                                                       binding.template_id));
        }
        TRY(py_list_append_owned(plan.get(), TRY(plan_entry_to_dict(binding, pages->second, dx, dy))));
    }
    PyRef dict = py_dict_new();
    TRY(py_dict_set_bool(dict.get(), "ok", true));
    TRY(py_dict_set_f32(dict.get(), "dx", dx));
    TRY(py_dict_set_f32(dict.get(), "dy", dy));
    TRY(py_dict_set_object(dict.get(), "page_data", render.page_data ? TRY(page_data_to_dict(*render.page_data)) : py_none()));
    TRY(py_dict_set_object(dict.get(), "bindings", TRY(template_bindings_to_list(bindings))));
    TRY(py_dict_set_object(dict.get(), "plan", std::move(plan)));
    TRY(py_dict_set_object(dict.get(), "template_catalog", TRY(template_catalog_to_dict(catalog))));
    PyRef metrics = py_dict_new();
    TRY(py_dict_set_u64(metrics.get(), "pages", bindings.size()));
    TRY(py_dict_set_u64(metrics.get(), "templates", catalog.size()));
    TRY(py_dict_set_f32(metrics.get(), "dx", dx));
    TRY(py_dict_set_f32(metrics.get(), "dy", dy));
    TRY(py_dict_set_object(dict.get(), "metrics", std::move(metrics)));
    return dict;
}

namespace {

struct TraceRender {
    std::string html;
    canvas::Document document;
};

// The render the render-time traces read: (html, css), rendered without the interpreter lock.
BResult<TraceRender> render_for_trace(engine::PdfEngine& engine, PyObject* args) {
    TRY(check_item_count(args, 2));
    std::string html = TRY(text_item(args, 0, "html"));
    const std::string css = TRY(text_item(args, 1, "css"));
    TRY(check_html_size(html));
    canvas::Document document =
        TRY(without_gil([&] { return pipeline::render_document(engine, html, css); }));
    return TraceRender{std::move(html), std::move(document)};
}

}  // namespace

BResult<PyRef> export_render_time_reading_order_trace(engine::PdfEngine& engine, PyObject* args) {
    const TraceRender render = TRY(render_for_trace(engine, args));
    return render_time_reading_order_trace(render.document, engine.built.font_registry.get());
}

BResult<PyRef> export_render_time_structure_trace(engine::PdfEngine& engine, PyObject* args) {
    const TraceRender render = TRY(render_for_trace(engine, args));
    return render_time_structure_trace(render.document,
                                       pdf::emits_tagged_structure(engine.built.settings.document_options.pdf_profile));
}

BResult<PyRef> export_render_time_pagination_trace(engine::PdfEngine& engine, PyObject* args) {
    const TraceRender render = TRY(render_for_trace(engine, args));
    return render_time_pagination_trace(render.document, engine.built.font_registry.get());
}

BResult<PyRef> export_render_time_font_resolution_trace(engine::PdfEngine& engine, PyObject* args) {
    const TraceRender render = TRY(render_for_trace(engine, args));
    return render_time_font_resolution_trace(render.document, engine.built.font_registry.get());
}

// Only a successful render matters: its pages are not read.
BResult<PyRef> export_render_time_asset_resolution_trace(engine::PdfEngine& engine, PyObject* args) {
    const std::string html = TRY(render_for_trace(engine, args)).html;
    return render_time_asset_resolution_trace(engine, html);
}

BResult<PyRef> export_render_time_typography_drift_trace(engine::PdfEngine& engine, PyObject* args) {
    const TraceRender render = TRY(render_for_trace(engine, args));
    return render_time_typography_drift_trace(render.document, engine.built.font_registry.get());
}

BResult<PyRef> export_render_time_region_text_alignment_trace(engine::PdfEngine& engine, PyObject* args) {
    const TraceRender render = TRY(render_for_trace(engine, args));
    return render_time_region_text_alignment_trace(render.document, engine.built.font_registry.get());
}

}  // namespace qm::boundary
