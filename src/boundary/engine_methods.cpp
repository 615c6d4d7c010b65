#include "boundary/engine_methods.h"

#include <iterator>
#include <optional>
#include <string>
#include <utility>

#include "boundary/reports/accessibility_verification.h"
#include "boundary/batch_handlers.h"
#include "boundary/capsule.h"
#include "boundary/compiled_document_handlers.h"
#include "boundary/composite_args.h"
#include "boundary/convert.h"
#include "boundary/render_handlers.h"
#include "boundary/result_builders.h"
#include "engine/artifact_files.h"
#include "engine/engine_build.h"
#include "pipeline/composed_css.h"

namespace qm::boundary {
namespace {

using engine::PdfEngine;

// A null handler marks a method that is not built yet: its name is reported as unknown.
using EngineHandler = BResult<PyRef> (*)(PdfEngine& engine, PyObject* args);

struct EngineRoute {
    std::string_view name;
    EngineHandler handler;
};

BoundaryError io_error_to_boundary(const IoError& error) {
    return engine_error_to_boundary(engine::EngineError{engine::Io{error}});
}

BResult<PyRef> optional_str(const std::optional<std::string>& value) {
    if (!value) return py_none();
    return py_str_from_text(*value);
}

// --- document settings ------------------------------------------------------------------

// Language and title are baked into the built engine: the setters rebuild it. A failed build
// keeps the new value stored and the engine built before in use.
template <std::optional<std::string> pdf::PdfDocumentOptions::*Field>
BResult<PyRef> set_built_text(PdfEngine& engine, PyObject* args) {
    TRY(check_item_count(args, 1));
    std::optional<std::string> value = TRY(optional_text_item(args, 0, "value"));
    engine::EngineOptions options = PdfEngine::clone(engine.options);
    options.document_options.*Field = std::move(value);
    if (auto rebuilt = engine::rebuild_engine(engine, std::move(options)); rebuilt.is_err()) {
        return make_err(engine_error_to_boundary(rebuilt.error()));
    }
    return py_none();
}

template <std::optional<std::string> pdf::PdfDocumentOptions::*Field>
BResult<PyRef> get_built_text(PdfEngine& engine, PyObject* /*args*/) {
    return optional_str(engine.options.document_options.*Field);
}

template <std::optional<std::string> engine::DocumentCssSettings::*Field>
BResult<PyRef> get_css_text(PdfEngine& engine, PyObject* /*args*/) {
    return optional_str(engine::trimmed_setting(engine.css.*Field));
}

template <std::optional<std::string> engine::DocumentCssSettings::*Field>
BResult<PyRef> set_css_text(PdfEngine& engine, PyObject* args) {
    TRY(check_item_count(args, 1));
    const std::optional<std::string> value = TRY(optional_text_item(args, 0, "value"));
    engine.css.*Field = engine::trimmed_setting(value);
    return py_none();
}

BResult<PyRef> get_document_css_required(PdfEngine& engine, PyObject* /*args*/) {
    return py_bool_from(engine.css.required);
}

BResult<PyRef> set_document_css_required(PdfEngine& engine, PyObject* args) {
    TRY(check_item_count(args, 1));
    engine.css.required = TRY(bool_item(args, 0, "value"));
    return py_none();
}

BResult<PyRef> get_document_timestamp(PdfEngine& engine, PyObject* /*args*/) {
    const auto& timestamp = engine.options.document_options.document_timestamp;
    if (!timestamp) return py_none();
    return py_str_from_text(timestamp->text());
}

BResult<PyRef> document_metadata(PdfEngine& engine, PyObject* args) {
    TRY(check_item_count(args, 0));
    const pdf::PdfDocumentOptions& document = engine.options.document_options;
    PyRef dict = py_dict_new();
    TRY(py_dict_set_optional_str(dict.get(), "document_lang", document.document_lang));
    TRY(py_dict_set_optional_str(dict.get(), "document_title", document.document_title));
    TRY(py_dict_set_optional_str(dict.get(), "document_css_href", engine::trimmed_setting(engine.css.href)));
    TRY(py_dict_set_optional_str(dict.get(), "document_css_source_path",
                                 engine::trimmed_setting(engine.css.source_path)));
    TRY(py_dict_set_optional_str(dict.get(), "document_css_media", engine::trimmed_setting(engine.css.media)));
    TRY(py_dict_set_bool(dict.get(), "document_css_required", engine.css.required));
    return dict;
}

// --- emit operations --------------------------------------------------------------------

constexpr std::string_view kCssRequiredMissing = "document_css_required=True but document_css_href is missing";

BResult<std::string> emit_css_to_path(const PdfEngine& engine, std::string_view css, const std::string& path) {
    std::string composed = pipeline::compose_document_css(*engine.built.extra_stylesheet, css);
    if (auto written = engine::write_artifact_file(path, composed); written.is_err()) {
        return make_err(io_error_to_boundary(written.error()));
    }
    return composed;
}

BResult<std::string> emit_html_to_path(const PdfEngine& engine, std::string html, const std::string& path,
                                       bool wrap) {
    if (wrap) {
        const pdf::PdfDocumentOptions& document = engine.built.settings.document_options;
        html = pipeline::wrap_html_fragment(document.document_lang, document.document_title, html);
    }
    if (auto written = engine::write_artifact_file(path, html); written.is_err()) {
        return make_err(io_error_to_boundary(written.error()));
    }
    return html;
}

BResult<Unit> check_document_css_required(const PdfEngine& engine) {
    if (engine.css.required && !engine::trimmed_setting(engine.css.href)) {
        return make_err(BoundaryError::value_error(std::string(kCssRequiredMissing)));
    }
    return Unit{};
}

// Writes the HTML again after a link was injected into it.
BResult<Unit> rewrite_injected_html(const engine::LinkInjection& injection, const std::string& path) {
    if (!injection.injected) return Unit{};
    if (auto written = engine::write_whole_file(path, injection.html); written.is_err()) {
        return make_err(BoundaryError::value_error("failed to write html artifact: " + written.error().text()));
    }
    return Unit{};
}

BResult<PyRef> emit_css(PdfEngine& engine, PyObject* args) {
    TRY(check_item_count(args, 2));
    const std::string css = TRY(text_item(args, 0, "css"));
    const std::string path = TRY(path_item(args, 1, "path"));
    return py_str_from_text(TRY(emit_css_to_path(engine, css, path)));
}

BResult<PyRef> emit_html(PdfEngine& engine, PyObject* args) {
    TRY(check_item_count(args, 3));
    std::string html = TRY(text_item(args, 0, "html"));
    const std::string path = TRY(path_item(args, 1, "path"));
    const bool wrap = TRY(bool_item(args, 2, "wrap"));
    std::string written = TRY(emit_html_to_path(engine, std::move(html), path, wrap));
    TRY(check_document_css_required(engine));
    const engine::LinkInjection injection =
        engine::inject_stylesheet_link(std::move(written), engine.css.href, engine.css.media);
    TRY(rewrite_injected_html(injection, path));
    return py_str_from_text(injection.html);
}

// The final component of a path, trimmed, when it is valid UTF-8 and not blank.
std::optional<std::string> css_file_name_href(const std::string& css_path) {
    const std::size_t slash = css_path.find_last_of('/');
    const std::string name = slash == std::string::npos ? css_path : css_path.substr(slash + 1);
    return engine::trimmed_setting(name);
}

BResult<PyRef> emit_artifacts(PdfEngine& engine, PyObject* args) {
    TRY(check_item_count(args, 5));
    std::string html = TRY(text_item(args, 0, "html"));
    const std::string css = TRY(text_item(args, 1, "css"));
    const std::string html_path = TRY(path_item(args, 2, "html_path"));
    const std::string css_path = TRY(path_item(args, 3, "css_path"));
    const bool wrap = TRY(bool_item(args, 4, "wrap"));

    std::string written = TRY(emit_html_to_path(engine, std::move(html), html_path, wrap));
    std::string composed = TRY(emit_css_to_path(engine, css, css_path));
    std::optional<std::string> href = engine::trimmed_setting(engine.css.href);
    if (!href) href = css_file_name_href(css_path);
    TRY(check_document_css_required(engine));
    const std::optional<std::string> media = engine::trimmed_setting(engine.css.media);
    engine::LinkInjection injection = engine::inject_stylesheet_link(std::move(written), href, media);
    TRY(rewrite_injected_html(injection, html_path));

    PyRef dict = py_dict_new();
    TRY(py_dict_set_str(dict.get(), "html_path", html_path));
    TRY(py_dict_set_str(dict.get(), "css_path", css_path));
    TRY(py_dict_set_string(dict.get(), "html", std::move(injection.html)));
    TRY(py_dict_set_string(dict.get(), "css", std::move(composed)));
    TRY(py_dict_set_optional_str(dict.get(), "css_link_href", href));
    TRY(py_dict_set_optional_str(dict.get(), "css_link_media", media));
    TRY(py_dict_set_bool(dict.get(), "css_link_injected", injection.injected));
    TRY(py_dict_set_bool(dict.get(), "css_link_preexisting", injection.preexisting));
    return dict;
}

// --- bundles ----------------------------------------------------------------------------

// Registering replaces the engine's assets with a copy of the bundle's; later changes to the
// bundle do not reach the engine. Lock order: the engine (held by the caller), then the bundle.
BResult<PyRef> register_bundle(PdfEngine& engine, PyObject* args) {
    TRY(check_item_count(args, 1));
    PyRef handle = TRY(object_item(args, 0));
    NativeGuard guard = TRY(borrow_asset_bundle(handle.get()));
    engine::EngineOptions options = PdfEngine::clone(engine.options);
    options.bundle_assets = locked_payload<CapsuleKind::AssetBundle>(guard).assets;
    if (auto rebuilt = engine::rebuild_engine(engine, std::move(options)); rebuilt.is_err()) {
        return make_err(engine_error_to_boundary(rebuilt.error()));
    }
    return py_none();
}

// --- the table --------------------------------------------------------------------------

using Doc = pdf::PdfDocumentOptions;
using Css = engine::DocumentCssSettings;

constexpr EngineRoute kEngineRoutes[] = {
    {"PdfEngine.emit_css", emit_css},
    {"PdfEngine.emit_html", emit_html},
    {"PdfEngine.emit_artifacts", emit_artifacts},
    {"PdfEngine.document_metadata", document_metadata},
    {"PdfEngine.get_document_lang", get_built_text<&Doc::document_lang>},
    {"PdfEngine.set_document_lang", set_built_text<&Doc::document_lang>},
    {"PdfEngine.get_document_title", get_built_text<&Doc::document_title>},
    {"PdfEngine.set_document_title", set_built_text<&Doc::document_title>},
    {"PdfEngine.get_document_css_href", get_css_text<&Css::href>},
    {"PdfEngine.set_document_css_href", set_css_text<&Css::href>},
    {"PdfEngine.get_document_css_media", get_css_text<&Css::media>},
    {"PdfEngine.set_document_css_media", set_css_text<&Css::media>},
    {"PdfEngine.get_document_css_source_path", get_css_text<&Css::source_path>},
    {"PdfEngine.set_document_css_source_path", set_css_text<&Css::source_path>},
    {"PdfEngine.get_document_css_required", get_document_css_required},
    {"PdfEngine.set_document_css_required", set_document_css_required},
    {"PdfEngine.get_document_timestamp", get_document_timestamp},
    {"PdfEngine.register_bundle", register_bundle},
    {"PdfEngine.render_pdf", render_pdf},
    {"PdfEngine.render_pdf_to_file", render_pdf_to_file},
    {"PdfEngine.render_pdf_with_page_data", render_pdf_with_page_data},
    {"PdfEngine.render_pdf_with_glyph_report", render_pdf_with_glyph_report},
    {"PdfEngine.render_pdf_with_page_data_and_glyph_report", render_pdf_with_page_data_and_glyph_report},
    {"PdfEngine.render_pdf_with_page_data_and_template_bindings", render_pdf_with_page_data_and_template_bindings},
    {"PdfEngine.render_pdf_with_glyph_report_and_render_time_reading_order_trace", render_pdf_with_glyph_report_and_render_time_reading_order_trace},
    {"PdfEngine.render_pdf_with_page_data_and_template_bindings_and_glyph_report", render_pdf_with_page_data_and_template_bindings_and_glyph_report},
    {"PdfEngine.compile_pdf", compile_pdf},
    {"PdfEngine.render_pdf_batch", render_pdf_batch},
    {"PdfEngine.render_pdf_batch_parallel", render_pdf_batch_parallel},
    {"PdfEngine.render_pdf_batch_to_file", render_pdf_batch_to_file},
    {"PdfEngine.render_pdf_batch_to_file_parallel", render_pdf_batch_to_file_parallel},
    {"PdfEngine.render_pdf_batch_to_file_parallel_with_page_data", render_pdf_batch_to_file_parallel_with_page_data},
    {"PdfEngine.render_pdf_batch_with_css", render_pdf_batch_with_css},
    {"PdfEngine.render_pdf_batch_with_css_to_file", render_pdf_batch_with_css_to_file},
    {"PdfEngine.render_image_pages", render_image_pages},
    {"PdfEngine.render_image_pages_to_dir", render_image_pages_to_dir},
    {"PdfEngine.render_finalized_pdf_image_pages", render_finalized_pdf_image_pages},
    {"PdfEngine.render_finalized_pdf_image_pages_to_dir", render_finalized_pdf_image_pages_to_dir},
    {"PdfEngine.plan_template_compose", plan_template_compose},
    {"PdfEngine.export_render_time_structure_trace", export_render_time_structure_trace},
    {"PdfEngine.export_render_time_pagination_trace", export_render_time_pagination_trace},
    {"PdfEngine.export_render_time_reading_order_trace", export_render_time_reading_order_trace},
    {"PdfEngine.export_render_time_font_resolution_trace", export_render_time_font_resolution_trace},
    {"PdfEngine.export_render_time_asset_resolution_trace", export_render_time_asset_resolution_trace},
    {"PdfEngine.export_render_time_typography_drift_trace", export_render_time_typography_drift_trace},
    {"PdfEngine.export_render_time_region_text_alignment_trace", export_render_time_region_text_alignment_trace},
    {"PdfEngine.verify_accessibility_html", verify_accessibility_html},
    {"PdfEngine.verify_accessibility_artifacts", verify_accessibility_artifacts},
    {"PdfEngine.verify_paged_media_rank_html", verify_paged_media_rank_html},
    {"PdfEngine.verify_paged_media_rank_artifacts", verify_paged_media_rank_artifacts},
};

static_assert(std::size(kEngineRoutes) == 50);

EngineHandler find_engine_handler(std::string_view name) {
    for (const EngineRoute& route : kEngineRoutes) {
        if (route.name.size() == name.size() && route.name == name) return route.handler;
    }
    return nullptr;
}

}  // namespace

BResult<PyRef> pdf_engine_method_switch(PyObject* handle, std::string_view name, PyObject* args) {
    NativeGuard guard = TRY(lock_capsule(handle, CapsuleKind::PdfEngine));
    const EngineHandler handler = find_engine_handler(name);
    if (handler == nullptr) {
        return make_err(BoundaryError::value_error("unknown PdfEngine operation: " + std::string(name)));
    }
    return handler(locked_payload<CapsuleKind::PdfEngine>(guard), args);
}

}  // namespace qm::boundary
