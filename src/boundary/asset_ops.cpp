#include "boundary/asset_ops.h"

#include <chrono>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "assets/asset_loading.h"
#include "assets/asset_uri.h"
#include "base/quoted_text.h"
#include "boundary/capsule.h"
#include "boundary/composite_args.h"
#include "boundary/convert.h"
#include "boundary/pdf_inspection_ops.h"
#include "boundary/result_builders.h"
#include "engine/engine_build.h"
#include "fonts/registry.h"
#include "pdf/conformance_profile.h"
#include "pdfread/asset_check.h"

namespace qm::boundary {
namespace {

Err<BoundaryError> load_error(assets::AssetLoadError error) {
    return make_err(BoundaryError::value_error(std::move(error.message)));
}

// Bytes asked of each read: read1 returns what one receive gives, so a server that drips a byte
// at a time cannot hold a single read past the deadline.
constexpr std::int64_t kFetchChunkBytes = 65536;

std::string fetch_timeout_message(std::string_view shown_url) {
    return "fetch_asset: the response of " + quoted_text(shown_url) + " did not end within " +
           std::to_string(static_cast<int>(assets::kAssetFetchDeadlineSeconds)) + " seconds";
}

// The body of an open response, read until its end, the deadline or the size cap.
BResult<std::vector<std::uint8_t>> read_fetched_body(PyObject* response, std::string_view url,
                                                     std::chrono::steady_clock::time_point deadline) {
    PyRef read1 = TRY(py_get_attr(response, "read1"));
    std::vector<std::uint8_t> body;
    while (true) {
        std::vector<PyRef> chunk_size;
        chunk_size.push_back(TRY(py_int_from_i64(kFetchChunkBytes)));
        PyRef chunk = TRY(py_call(read1.get(), std::move(chunk_size)));
        TRY(py_expect_bytes(chunk.get()));
        const auto view = py_bytes_view(chunk.get());
        if (view.empty()) return body;
        if (body.size() + view.size() > assets::kMaxAssetBytes) {
            return make_err(BoundaryError::value_error("fetch_asset: the response of " + quoted_text(url) +
                                                       " is larger than " + std::to_string(assets::kMaxAssetBytes) +
                                                       " bytes"));
        }
        body.insert(body.end(), view.begin(), view.end());
        if (std::chrono::steady_clock::now() > deadline) return make_err(BoundaryError::timeout_error(fetch_timeout_message(url)));
    }
}

// The state an opening thread shares with its caller, both touching it only with the lock held:
// "urlopen" and "url" going in; "response", or "error" as (type, value, traceback), coming out;
// "abandoned" once the caller stopped waiting.
constexpr std::string_view kAbandoned = "abandoned";

// The body of the opening thread: urlopen(url, timeout=idle). A response that arrives after the
// caller gave up is closed here, as nobody else will.
PyObject* open_on_thread(PyObject* state, PyObject* /*unused*/) {
    auto stored = [&]() -> BResult<Unit> {
        PyRef urlopen = TRY(py_dict_get_str(state, "urlopen")).value_or(PyRef{});
        PyRef url = TRY(py_dict_get_str(state, "url")).value_or(PyRef{});
        QM_ASSERT(urlopen && url);
        std::vector<PyRef> url_argument;
        url_argument.push_back(std::move(url));
        PyRef positional = TRY(py_tuple_from_objects(std::move(url_argument)));
        PyRef keywords = py_dict_new();
        TRY(py_dict_set_object(keywords.get(), "timeout", TRY(py_float_from_f64(assets::kAssetFetchIdleSeconds))));
        PyObject* response = PyObject_Call(urlopen.get(), positional.get(), keywords.get());
        if (response == nullptr) return fetched_err();
        PyRef owned = PyRef::steal(response);
        if (TRY(py_dict_get_str(state, kAbandoned))) {
            static_cast<void>(py_call_method0(owned.get(), "close"));
            return Unit{};
        }
        return py_dict_set_object(state, "response", std::move(owned));
    }();
    if (stored.is_err()) {
        // The caller raises the error again; a late one has no reader and is dropped.
        if (PyRef error = boundary_error_object(std::move(stored).error()))
            static_cast<void>(py_dict_set_object(state, "error", std::move(error)));
        PyErr_Clear();
    }
    return py_none().release();
}

PyMethodDef kOpenOnThread = {"open_on_thread", open_on_thread, METH_NOARGS, nullptr};

// urllib.request.urlopen(url, timeout=...) on a daemon thread, waited for until the deadline.
// The socket timeout bounds each receive only, so a server that drips the status line and
// headers would hold urlopen itself for as long as it likes; a Python thread is the one way to
// stop waiting for it without reaching into urllib. A thread left behind ends with its socket's
// idle timeout or the server, closes what it opened, and never holds up the interpreter's exit.
BResult<PyRef> open_response(std::string_view url, std::chrono::steady_clock::time_point deadline) {
    PyRef request = TRY(py_import_module("urllib.request"));
    PyRef state = py_dict_new();
    TRY(py_dict_set_object(state.get(), "urlopen", TRY(py_get_attr(request.get(), "urlopen"))));
    TRY(py_dict_set_object(state.get(), "url", TRY(py_str_from_text(url))));
    PyObject* body = PyCFunction_NewEx(&kOpenOnThread, state.get(), nullptr);
    if (body == nullptr) return fetched_err();
    PyRef target = PyRef::steal(body);

    PyRef threading = TRY(py_import_module("threading"));
    PyRef thread_type = TRY(py_get_attr(threading.get(), "Thread"));
    PyRef thread_keywords = py_dict_new();
    TRY(py_dict_set_object(thread_keywords.get(), "target", std::move(target)));
    TRY(py_dict_set_object(thread_keywords.get(), "daemon", PyRef::borrow(Py_True)));
    PyRef no_arguments = TRY(py_tuple_from_objects({}));
    PyObject* made = PyObject_Call(thread_type.get(), no_arguments.get(), thread_keywords.get());
    if (made == nullptr) return fetched_err();
    PyRef thread = PyRef::steal(made);
    TRY(py_call_method0(thread.get(), "start"));

    const std::chrono::duration<double> remaining = deadline - std::chrono::steady_clock::now();
    std::vector<PyRef> join_argument;
    join_argument.push_back(TRY(py_float_from_f64(std::max(remaining.count(), 0.0))));
    PyRef join = TRY(py_get_attr(thread.get(), "join"));
    auto joined = py_call(join.get(), std::move(join_argument));
    // From here on nothing runs on the opening thread between these reads and the mark.
    if (auto response = TRY(py_dict_get_str(state.get(), "response"))) return std::move(*response);
    if (auto error = TRY(py_dict_get_str(state.get(), "error"))) return make_err(error_from_object(error->get()));
    TRY(py_dict_set_object(state.get(), kAbandoned, PyRef::borrow(Py_True)));
    if (joined.is_err()) return make_err(std::move(joined).error());
    return make_err(BoundaryError::timeout_error(fetch_timeout_message(assets::strip_url_credentials(url))));
}

// The response opened within the deadline and its body, the response closed on every path. The
// module itself never opens a connection.
BResult<PyRef> host_fetch(std::string_view url) {
    const auto deadline = std::chrono::steady_clock::now() +
                          std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                              std::chrono::duration<double>(assets::kAssetFetchDeadlineSeconds));
    PyRef response = TRY(open_response(url, deadline));
    auto body = read_fetched_body(response.get(), assets::strip_url_credentials(url), deadline);
    // A failing close is dropped: the body, or the read's own error, is what the caller needs.
    static_cast<void>(py_call_method0(response.get(), "close"));
    return py_bytes_from_slice(TRY(std::move(body)));
}

BResult<assets::Asset> load_asset_for_bundle(assets::AssetLoadRequest request) {
    auto plan = assets::plan_asset_load(request);
    if (plan.is_err()) return load_error(std::move(plan).error());
    std::vector<std::uint8_t> bytes;
    if (plan->fetch_url) {
        PyRef body = TRY(host_fetch(*plan->fetch_url));
        const auto view = py_bytes_view(body.get());
        bytes.assign(view.begin(), view.end());
    } else {
        auto read = assets::read_planned_asset(*plan);
        if (read.is_err()) return load_error(std::move(read).error());
        bytes = std::move(read).value();
    }
    auto asset = assets::finish_asset_load(std::move(plan).value(), std::move(bytes), pdfread::pdf_asset_problem);
    if (asset.is_err()) return load_error(std::move(asset).error());
    return std::move(asset).value();
}

// Items: source, kind name, optional name, trusted, remote.
BResult<assets::Asset> load_asset_items(PyObject* args) {
    TRY(check_item_count(args, 5));
    assets::AssetLoadRequest request;
    request.source = TRY(path_item(args, 0, "path"));
    const std::string kind = TRY(text_item(args, 1, "kind"));
    request.name = TRY(optional_text_item(args, 2, "name"));
    request.trusted = TRY(bool_item(args, 3, "trusted"));
    request.remote = TRY(bool_item(args, 4, "remote"));
    const auto parsed = assets::parse_asset_kind(kind);
    if (!parsed) return make_err(BoundaryError::value_error(assets::unknown_asset_kind_message(kind)));
    request.kind = *parsed;
    return load_asset_for_bundle(std::move(request));
}

BResult<PyRef> profile_entry(pdf::PdfProfile profile) {
    PyRef dict = py_dict_new();
    TRY(py_dict_set_str(dict.get(), "name", pdf::pdf_profile_name(profile)));
    std::vector<std::string> aliases;
    for (const std::string_view alias : pdf::pdf_profile_aliases(profile)) aliases.emplace_back(alias);
    TRY(py_dict_set_str_list(dict.get(), "aliases", std::move(aliases)));
    TRY(py_dict_set_bool(dict.get(), "emits_tagged_structure", pdf::emits_tagged_structure(profile)));
    TRY(py_dict_set_bool(dict.get(), "requires_output_intent", pdf::requires_output_intent(profile)));
    TRY(py_dict_set_bool(dict.get(), "requires_embedded_fonts", pdf::requires_embedded_fonts(profile)));
    TRY(py_dict_set_bool(dict.get(), "uses_pdfx_page_boxes", pdf::uses_pdfx_page_boxes(profile)));
    TRY(py_dict_set_str(dict.get(), "default_pdf_version", pdf::pdf_version_text(pdf::default_pdf_version(profile))));
    TRY(py_dict_set_bool(dict.get(), "requires_document_title", pdf::requires_document_title(profile)));
    TRY(py_dict_set_bool(dict.get(), "requires_document_timestamp", pdf::requires_document_timestamp(profile)));
    TRY(py_dict_set_bool(dict.get(), "fixed_bindings_supported", pdf::fixed_bindings_supported(profile)));
    return dict;
}

}  // namespace

BResult<PyRef> pdf_profile_catalog(PyObject* args) {
    TRY(check_item_count(args, 0));
    PyRef list = py_list_new();
    for (const pdf::PdfProfile profile : pdf::all_pdf_profiles()) {
        TRY(py_list_append_owned(list.get(), TRY(profile_entry(profile))));
    }
    return list;
}

BResult<PyRef> build_features(PyObject* args) {
    TRY(check_item_count(args, 0));
    PyRef dict = py_dict_new();
    TRY(py_dict_set_str(dict.get(), "schema", "quillmark.build_features.v1"));
    TRY(py_dict_set_bool(dict.get(), "python", true));
    TRY(py_dict_set_bool(dict.get(), "svg_raster", true));
    TRY(py_dict_set_bool(dict.get(), "compiled_reflow", true));
    TRY(py_dict_set_bool(dict.get(), "explicit_table_headers", true));
    TRY(py_dict_set_bool(dict.get(), "logical_table_pagination", true));
    TRY(py_dict_set_str_list(dict.get(), "compiled_flow_compression_modes", {"throughput", "compact"}));
    return dict;
}

BResult<PyRef> concat_css(PyObject* args) {
    TRY(check_item_count(args, 1));
    const std::vector<std::string> texts = TRY(text_list_item(args, "texts"));
    std::string joined;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        if (i > 0) joined.push_back('\n');
        joined.append(texts[i]);
    }
    return py_str_from_text(joined);
}

BResult<PyRef> fetch_asset(PyObject* args) {
    TRY(check_item_count(args, 1));
    const std::string url = TRY(text_item(args, 0, "url"));
    if (auto allowed = assets::check_fetch_url(url); allowed.is_err()) return load_error(std::move(allowed).error());
    return host_fetch(url);
}

BResult<PyRef> vendored_asset(PyObject* args) {
    assets::Asset asset = TRY(load_asset_items(args));
    return make_asset_capsule(std::move(asset));
}

BResult<PyRef> asset_bundle_add(assets::AssetBundle& bundle, PyObject* args) {
    TRY(check_item_count(args, 1));
    PyRef handle = TRY(object_item(args, 0));
    // Lock order: the bundle (held by the caller), then the asset; the asset is released first.
    NativeGuard guard = TRY(borrow_asset(handle.get()));
    bundle.assets.push_back(locked_payload<CapsuleKind::Asset>(guard));
    guard.release();
    return py_none();
}

BResult<PyRef> asset_bundle_add_file(assets::AssetBundle& bundle, PyObject* args) {
    assets::Asset asset = TRY(load_asset_items(args));
    bundle.assets.push_back(asset);
    return make_asset_capsule(std::move(asset));
}

BResult<PyRef> asset_bundle_assets_info(assets::AssetBundle& bundle, PyObject* args) {
    TRY(check_item_count(args, 0));
    PyRef list = py_list_new();
    for (const assets::Asset& asset : bundle.assets) {
        TRY(py_list_append_owned(list.get(), TRY(asset_info_to_dict(asset))));
    }
    return list;
}

BResult<PyRef> asset_bundle_css(assets::AssetBundle& bundle, PyObject* args) {
    TRY(check_item_count(args, 0));
    return py_str_from_text(engine::join_bundle_stylesheets(bundle.assets));
}

BResult<PyRef> asset_info(assets::Asset& asset, PyObject* args) {
    TRY(check_item_count(args, 0));
    return asset_info_to_dict(asset);
}

BResult<PyRef> asset_info_to_dict(const assets::Asset& asset) {
    PyRef dict = py_dict_new();
    TRY(py_dict_set_str(dict.get(), "name", asset.name));
    TRY(py_dict_set_str(dict.get(), "kind", assets::asset_kind_name(asset.kind)));
    TRY(py_dict_set_u64(dict.get(), "bytes", asset.data.size()));
    TRY(py_dict_set_bool(dict.get(), "trusted", asset.trusted));
    if (asset.source) TRY(py_dict_set_str(dict.get(), "source", *asset.source));
    if (asset.kind == assets::AssetKind::Font) {
        if (auto face = fonts::font_asset_face_name(asset.data, asset.name)) {
            TRY(py_dict_set_string(dict.get(), "font", std::move(*face)));
        }
    }
    if (asset.kind == assets::AssetKind::Pdf) TRY(add_pdf_asset_info(dict.get(), asset.data));
    return dict;
}

}  // namespace qm::boundary
