#include "boundary/router.h"

#include <span>
#include <string>

#include "boundary/asset_ops.h"
#include "boundary/reports/audit_contract_ops.h"
#include "boundary/capsule.h"
#include "boundary/compiled_document_handlers.h"
#include "boundary/convert.h"
#include "boundary/engine_methods.h"
#include "boundary/engine_new.h"
#include "boundary/finalize_ops.h"
#include "boundary/pdf_inspection_ops.h"
#include "boundary/reports/pdf_trace_ops.h"
#include "boundary/reports/pixel_audit_ops.h"

namespace qm::boundary {

namespace {

// Handlers by group. A null handler marks a name whose operation is not built yet: such a name
// is reported exactly like a name that no operation has.
using ModuleHandler = BResult<PyRef> (*)(PyObject* args);
using BundleHandler = BResult<PyRef> (*)(assets::AssetBundle& bundle, PyObject* args);
using AssetHandler = BResult<PyRef> (*)(assets::Asset& asset, PyObject* args);
// Compiled-document handlers take the copied shared handle of the document.
using CompiledDocumentHandler = BResult<PyRef> (*)(const batch::CompiledDocument& document, PyObject* args);

template <typename Handler>
struct Route {
    std::string_view name;
    Handler handler;
};

// Exact lookup; names compare by length first, then bytes.
template <typename Handler>
Handler find_route(std::span<const Route<Handler>> routes, std::string_view name) {
    for (const auto& route : routes) {
        if (route.name.size() == name.size() && route.name == name) return route.handler;
    }
    return nullptr;
}

// --- handlers answered inside the boundary ------------------------------------------------

BResult<PyRef> asset_bundle_new(PyObject* args) {
    TRY(check_item_count(args, 0));
    return make_asset_bundle_capsule(assets::AssetBundle{});
}

// --- route tables -------------------------------------------------------------------------

constexpr std::string_view kAssetBundlePrefix = "AssetBundle.";
constexpr std::string_view kAssetPrefix = "Asset.";
constexpr std::string_view kPdfEnginePrefix = "PdfEngine.";
constexpr std::string_view kCompiledDocumentPrefix = "CompiledDocument.";

// Names matched before the group prefixes; their handlers do not use the handle.
constexpr Route<ModuleHandler> kExactRoutes[] = {
    {"PdfEngine.new", pdf_engine_new},
    {"AssetBundle.new", asset_bundle_new},
};

constexpr Route<ModuleHandler> kModuleRoutes[] = {
    {"audit_contract_metadata", audit_contract_metadata},
    {"audit_contract_registry", audit_contract_registry},
    {"audit_contract_section508_html_coverage", audit_contract_section508_html_coverage},
    {"audit_contract_wcag20aa_coverage", audit_contract_wcag20aa_coverage},
    {"audit_contrast_render_png", audit_contrast_render_png},
    {"audit_sparse_page_visual_pair", audit_sparse_page_visual_pair},
    {"build_features", build_features},
    {"concat_css", concat_css},
    {"export_pdf_reading_order_trace", export_pdf_reading_order_trace},
    {"export_pdf_structure_trace", export_pdf_structure_trace},
    {"extract_pdf_page_texts", extract_pdf_page_texts},
    {"fetch_asset", fetch_asset},
    {"finalize_compose_pdf", finalize_compose_pdf},
    {"finalize_stamp_pdf", finalize_stamp_pdf},
    {"inspect_pdf", inspect_pdf},
    {"inspect_template_catalog", inspect_template_catalog},
    {"pdf_profile_catalog", pdf_profile_catalog},
    {"vendored_asset", vendored_asset},
    {"verify_pdf_ua_seed", verify_pdf_ua_seed},
};

constexpr Route<BundleHandler> kBundleRoutes[] = {
    {"AssetBundle.add", asset_bundle_add},
    {"AssetBundle.add_file", asset_bundle_add_file},
    {"AssetBundle.assets_info", asset_bundle_assets_info},
    {"AssetBundle.css", asset_bundle_css},
};

constexpr Route<AssetHandler> kAssetRoutes[] = {
    {"Asset.info", asset_info},
};

constexpr Route<CompiledDocumentHandler> kCompiledDocumentRoutes[] = {
    {"CompiledDocument.stats", compiled_document_stats},
    {"CompiledDocument.render_pdf", compiled_render_pdf},
    {"CompiledDocument.render_pdf_batch", compiled_render_pdf_batch},
    {"CompiledDocument.render_pdf_to_file", compiled_render_pdf_to_file},
    {"CompiledDocument.render_pdf_bindings", compiled_render_pdf_bindings},
    {"CompiledDocument.render_pdf_bindings_to_file", compiled_render_pdf_bindings_to_file},
    {"CompiledDocument.render_pdf_reflow_bindings", compiled_render_pdf_reflow_bindings},
    {"CompiledDocument.render_pdf_reflow_bindings_to_file", compiled_render_pdf_reflow_bindings_to_file},
};

BResult<PyRef> unknown(std::string_view message_head, std::string_view name) {
    return make_err(BoundaryError::value_error(std::string(message_head) + std::string(name)));
}

// --- groups -------------------------------------------------------------------------------

// The lock is taken before the rest of the name is looked at, so an unknown name in a group
// still needs a valid, free and unpoisoned object of that group.
BResult<PyRef> bundle_group(PyObject* handle, std::string_view name, PyObject* args) {
    NativeGuard guard = TRY(borrow_asset_bundle(handle));
    const BundleHandler handler = find_route<BundleHandler>(kBundleRoutes, name);
    if (handler == nullptr) return unknown("unknown AssetBundle operation: ", name);
    return handler(locked_payload<CapsuleKind::AssetBundle>(guard), args);
}

BResult<PyRef> asset_group(PyObject* handle, std::string_view name, PyObject* args) {
    NativeGuard guard = TRY(borrow_asset(handle));
    const AssetHandler handler = find_route<AssetHandler>(kAssetRoutes, name);
    if (handler == nullptr) return unknown("unknown Asset operation: ", name);
    return handler(locked_payload<CapsuleKind::Asset>(guard), args);
}

// Engine methods: the engine is locked for the whole method, before its name is examined.
BResult<PyRef> engine_group(PyObject* handle, std::string_view name, PyObject* args) {
    return pdf_engine_method_switch(handle, name, args);
}

// A compiled document is locked only while its shared handle is copied; the operation then
// runs on the copy without the lock, so renders of one document may overlap.
BResult<PyRef> compiled_document_group(PyObject* handle, std::string_view name, PyObject* args) {
    std::shared_ptr<const batch::CompiledDocument> document;
    {
        NativeGuard guard = TRY(lock_capsule(handle, CapsuleKind::CompiledDocument));
        document = locked_payload<CapsuleKind::CompiledDocument>(guard);
    }
    const CompiledDocumentHandler handler = find_route<CompiledDocumentHandler>(kCompiledDocumentRoutes, name);
    if (handler == nullptr) return unknown("unknown CompiledDocument operation: ", name);
    return handler(*document, args);
}

}  // namespace

BResult<PyRef> dispatch_method_switch(PyObject* handle, std::string_view name, PyObject* args) {
    for (const auto& route : kExactRoutes) {
        if (route.name != name) continue;
        if (route.handler == nullptr) return unknown("unknown QuillMark native operation: ", name);
        return route.handler(args);
    }
    if (name.starts_with(kAssetBundlePrefix)) return bundle_group(handle, name, args);
    if (name.starts_with(kAssetPrefix)) return asset_group(handle, name, args);
    if (name.starts_with(kPdfEnginePrefix)) return engine_group(handle, name, args);
    if (name.starts_with(kCompiledDocumentPrefix)) return compiled_document_group(handle, name, args);
    const ModuleHandler handler = find_route<ModuleHandler>(kModuleRoutes, name);
    if (handler == nullptr) return unknown("unknown QuillMark native operation: ", name);
    return handler(args);
}

}  // namespace qm::boundary
