#include "boundary/pdf_inspection_ops.h"

#include <set>
#include <type_traits>
#include <variant>
#include <string_view>
#include <utility>

#include "base/keyword_text.h"
#include "boundary/convert.h"
#include "boundary/result_builders.h"
#include "assets/asset_loading.h"

namespace qm::boundary {

namespace {

using pdfread::PdfInspection;

BResult<PyRef> dpm_map_to_py(const pdf::DpmMap& map) {
    PyRef dict = py_dict_new();
    for (const auto& [key, value] : map) TRY(py_dict_set_object(dict.get(), key, TRY(dpm_value_to_py(value))));
    return dict;
}

BResult<PyRef> warnings_to_list(const PdfInspection& inspection) {
    PyRef list = py_list_new();
    for (const auto& [code, message] : inspection.warnings) {
        PyRef dict = py_dict_new();
        TRY(py_dict_set_str(dict.get(), "code", code));
        TRY(py_dict_set_str(dict.get(), "message", message));
        TRY(py_list_append_owned(list.get(), std::move(dict)));
    }
    return list;
}

BResult<PyRef> composition_to_dict(const std::vector<pdfread::PdfIssueCode>& issues) {
    PyRef dict = py_dict_new();
    TRY(py_dict_set_bool(dict.get(), "supported", issues.empty()));
    TRY(py_dict_set_object(dict.get(), "issues", TRY(issue_names_to_list(issues))));
    return dict;
}

BResult<PyRef> inspection_profile_to_dict(const PdfInspection& inspection) {
    PyRef dict = py_dict_new();
    PyObject* d = dict.get();
    TRY(py_dict_set_str_list(d, "claims", inspection.claims));
    TRY(py_dict_set_bool(d, "metadata_present", inspection.metadata_present));
    TRY(py_dict_set_bool(d, "output_intent_present", inspection.output_intent_present));
    TRY(py_dict_set_bool(d, "struct_tree_root_present", inspection.struct_tree_root_present));
    TRY(py_dict_set_bool(d, "mark_info_present", inspection.mark_info_present));
    TRY(py_dict_set_bool(d, "lang_present", inspection.lang_present));
    TRY(py_dict_set_u32(d, "embedded_font_count", inspection.embedded_font_count));
    TRY(py_dict_set_bool(d, "embedded_files_present", inspection.embedded_files_present));
    TRY(py_dict_set_bool(d, "pdf_declaration_present", inspection.pdf_declaration_present));
    TRY(py_dict_set_bool(d, "dpart_root_present", inspection.dpart_root_present));
    TRY(py_dict_set_bool(d, "dpart_present", inspection.dpart_present));
    TRY(py_dict_set_bool(d, "page_dpart_present", inspection.page_dpart_present));
    TRY(py_dict_set_bool(d, "pdfvt_dpart_root_node_valid", inspection.pdfvt_dpart_root_node_valid));
    TRY(py_dict_set_bool(d, "pdfvt_dpart_parent_valid", inspection.pdfvt_dpart_parent_valid));
    TRY(py_dict_set_bool(d, "pdfvt_dpart_node_name_list_valid", inspection.pdfvt_dpart_node_name_list_valid));
    TRY(py_dict_set_bool(d, "pdfvt_dpart_leaf_valid", inspection.pdfvt_dpart_leaf_valid));
    TRY(py_dict_set_bool(d, "pdfvt_dpart_page_range_valid", inspection.pdfvt_dpart_page_range_valid));
    TRY(py_dict_set_bool(d, "pdfvt_dpart_graph_valid", inspection.pdfvt_dpart_graph_valid));
    TRY(py_dict_set_optional_bool(d, "pdfvt_mod_date_matches_xmp", inspection.pdfvt_mod_date_matches_xmp));
    TRY(py_dict_set_str_list(d, "seed_blockers", inspection.seed_blockers));
    TRY(py_dict_set_optional_bool(d, "pdfx_contract_valid", inspection.pdfx_contract_valid));
    TRY(py_dict_set_optional_u32(d, "pdfvt_record_level", inspection.pdfvt_record_level));
    TRY(py_dict_set_u32(d, "pdfvt_record_count", inspection.pdfvt_record_count));
    TRY(py_dict_set_u32(d, "pdfvt_document_count", inspection.pdfvt_document_count));
    TRY(py_dict_set_u32(d, "pdfvt_dpm_node_count", inspection.pdfvt_dpm_node_count));
    TRY(py_dict_set_bool(d, "pdfvt_dpm_valid", inspection.pdfvt_dpm_valid));
    TRY(py_dict_set_u32(d, "pdfvt_reuse_hint_count", inspection.pdfvt_reuse_hint_count));
    TRY(py_dict_set_u32(d, "pdfvt_encapsulated_xobject_count", inspection.pdfvt_encapsulated_xobject_count));
    TRY(py_dict_set_optional_bool(d, "pdfvt_reuse_hints_valid", inspection.pdfvt_reuse_hints_valid));
    TRY(py_dict_set_object(d, "pdfvt_parts", TRY(document_parts_to_list(inspection.pdfvt_parts))));
    TRY(py_dict_set_optional_str(d, "document_timestamp", inspection.document_timestamp));
    return dict;
}

// The subset Asset.info reports under "profile".
BResult<PyRef> asset_profile_to_dict(const PdfInspection& inspection) {
    PyRef dict = py_dict_new();
    PyObject* d = dict.get();
    TRY(py_dict_set_str_list(d, "claims", inspection.claims));
    const std::pair<std::string_view, bool> flags[] = {
        {"metadata_present", inspection.metadata_present},
        {"output_intent_present", inspection.output_intent_present},
        {"embedded_files_present", inspection.embedded_files_present},
        {"pdf_declaration_present", inspection.pdf_declaration_present},
        {"dpart_root_present", inspection.dpart_root_present},
        {"dpart_present", inspection.dpart_present},
        {"page_dpart_present", inspection.page_dpart_present},
        {"pdfvt_dpart_root_node_valid", inspection.pdfvt_dpart_root_node_valid},
        {"pdfvt_dpart_parent_valid", inspection.pdfvt_dpart_parent_valid},
        {"pdfvt_dpart_node_name_list_valid", inspection.pdfvt_dpart_node_name_list_valid},
        {"pdfvt_dpart_leaf_valid", inspection.pdfvt_dpart_leaf_valid},
        {"pdfvt_dpart_page_range_valid", inspection.pdfvt_dpart_page_range_valid},
        {"pdfvt_dpart_graph_valid", inspection.pdfvt_dpart_graph_valid},
    };
    for (const auto& [key, value] : flags) TRY(py_dict_set_bool(d, key, value));
    TRY(py_dict_set_str_list(d, "seed_blockers", inspection.seed_blockers));
    return dict;
}

// "{code}: {message}".
BoundaryError inspect_error_to_boundary(const pdfread::PdfInspectError& error) {
    return BoundaryError::value_error(std::string(pdfread::pdf_issue_code_text(error.code)) + ": " + error.message);
}

}  // namespace

BResult<PyRef> dpm_value_to_py(const pdf::DpmValue& value) {
    // The inspection reads at most 19 levels, which bounds this recursion.
    return std::visit(
        [](const auto& v) -> BResult<PyRef> {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, std::string>) return py_str_from_text(v);
            else if constexpr (std::is_same_v<T, std::int64_t>) return py_int_from_i64(v);
            else if constexpr (std::is_same_v<T, double>) return py_float_from_f64(v);
            else if constexpr (std::is_same_v<T, bool>) return py_bool_from(v);
            else if constexpr (std::is_same_v<T, pdf::DpmList>) {
                PyRef list = py_list_new();
                for (const pdf::DpmValue& item : v) TRY(py_list_append_owned(list.get(), TRY(dpm_value_to_py(item))));
                return list;
            } else {
                return dpm_map_to_py(v);
            }
        },
        value.value);
}

BResult<PyRef> document_parts_to_list(std::span<const pdfread::PdfVtPart> parts) {
    PyRef list = py_list_new();
    for (const pdfread::PdfVtPart& part : parts) {
        PyRef dict = py_dict_new();
        TRY(py_dict_set_u32(dict.get(), "object_id", part.object_id));
        TRY(py_dict_set_u32(dict.get(), "depth", part.depth));
        TRY(py_dict_set_str(dict.get(), "name", part.name));
        TRY(py_dict_set_optional_str(dict.get(), "id", part.id));
        TRY(py_dict_set_optional_u32(dict.get(), "first_page", part.first_page));
        TRY(py_dict_set_optional_u32(dict.get(), "last_page", part.last_page));
        TRY(py_dict_set_object(dict.get(), "metadata", TRY(dpm_map_to_py(part.metadata))));
        TRY(py_list_append_owned(list.get(), std::move(dict)));
    }
    return list;
}

BResult<PyRef> issue_names_to_list(const std::vector<pdfread::PdfIssueCode>& issues) {
    PyRef list = py_list_new();
    for (const pdfread::PdfIssueCode issue : issues) TRY(py_list_append_str(list.get(), pdfread::pdf_issue_code_text(issue)));
    return list;
}

BResult<PyRef> inspect_pdf(PyObject* args) {
    TRY(check_item_count(args, 1));
    const std::string path = TRY(path_item(args, 0, "path"));
    const auto inspected = pdfread::pdf_inspect_file(path);
    if (inspected.is_err()) return make_err(inspect_error_to_boundary(inspected.error()));
    const PdfInspection& inspection = inspected.value();
    PyRef dict = py_dict_new();
    PyObject* d = dict.get();
    TRY(py_dict_set_str(d, "path", path));
    TRY(py_dict_set_str(d, "pdf_version", inspection.pdf_version));
    TRY(py_dict_set_u32(d, "page_count", inspection.page_count));
    TRY(py_dict_set_bool(d, "encrypted", inspection.encrypted));
    TRY(py_dict_set_u32(d, "file_size_bytes", inspection.file_size_bytes));
    TRY(py_dict_set_object(d, "warnings", TRY(warnings_to_list(inspection))));
    TRY(py_dict_set_object(d, "profile", TRY(inspection_profile_to_dict(inspection))));
    TRY(py_dict_set_object(d, "composition", TRY(composition_to_dict(pdfread::pdf_composition_issues(inspection)))));
    TRY(py_dict_set_bool(d, "ok", true));
    return dict;
}

BResult<Unit> add_pdf_asset_info(PyObject* dict, std::span<const std::uint8_t> data) {
    const auto inspected = pdfread::pdf_inspect_bytes(data);
    if (inspected.is_err()) {
        return make_err(BoundaryError::value_error(
            assets::validate_pdf_asset(assets::PdfAssetProblem::Unreadable, inspected.error().message)));
    }
    const PdfInspection& inspection = inspected.value();
    const auto issues = pdfread::pdf_composition_issues(inspection);
    TRY(py_dict_set_str(dict, "pdf_version", inspection.pdf_version));
    TRY(py_dict_set_u32(dict, "page_count", inspection.page_count));
    TRY(py_dict_set_bool(dict, "encrypted", inspection.encrypted));
    TRY(py_dict_set_object(dict, "profile", TRY(asset_profile_to_dict(inspection))));
    TRY(py_dict_set_bool(dict, "composition_supported", issues.empty()));
    TRY(py_dict_set_object(dict, "composition_issues", TRY(issue_names_to_list(issues))));
    return Unit{};
}

BResult<std::vector<TemplateCatalogInfo>> read_template_catalog(const TextPairs& items) {
    if (items.empty()) return make_err(BoundaryError::value_error("template catalog cannot be empty"));
    std::vector<TemplateCatalogInfo> entries;
    std::set<std::string, std::less<>> seen;
    for (std::size_t i = 0; i < items.size(); ++i) {
        const std::string_view id = trim_white_space(items[i].first);
        if (id.empty()) {
            return make_err(BoundaryError::value_error("template catalog item " + std::to_string(i) +
                                                       " has empty template_id"));
        }
        if (!seen.emplace(id).second) {
            return make_err(
                BoundaryError::value_error("duplicate template_id in template catalog: " + std::string(id)));
        }
        const std::string_view path = trim_white_space(items[i].second);
        if (path.empty()) {
            return make_err(BoundaryError::value_error("template catalog item " + std::to_string(i) +
                                                       " has empty pdf_path"));
        }
        auto inspected = pdfread::pdf_inspect_file(std::string(path));
        if (inspected.is_err()) return make_err(inspect_error_to_boundary(inspected.error()));
        TemplateCatalogInfo entry{std::string(id), std::string(path), std::move(inspected).value(), {}};
        entry.issues = pdfread::pdf_composition_issues(entry.inspection);
        entries.push_back(std::move(entry));
    }
    return entries;
}

BResult<PyRef> template_catalog_to_dict(const std::vector<TemplateCatalogInfo>& entries) {
    PyRef dict = py_dict_new();
    TRY(py_dict_set_bool(dict.get(), "ok", true));
    PyRef templates = py_list_new();
    std::uint64_t compatible = 0;
    std::uint64_t pages = 0;
    for (const TemplateCatalogInfo& entry : entries) {
        const PdfInspection& inspection = entry.inspection;
        PyRef item = py_dict_new();
        PyObject* d = item.get();
        TRY(py_dict_set_str(d, "template_id", entry.template_id));
        TRY(py_dict_set_str(d, "path", entry.path));
        TRY(py_dict_set_str(d, "pdf_version", inspection.pdf_version));
        TRY(py_dict_set_u32(d, "page_count", inspection.page_count));
        TRY(py_dict_set_bool(d, "encrypted", inspection.encrypted));
        TRY(py_dict_set_u32(d, "file_size_bytes", inspection.file_size_bytes));
        TRY(py_dict_set_object(d, "warnings", TRY(warnings_to_list(inspection))));
        TRY(py_dict_set_object(d, "composition", TRY(composition_to_dict(entry.issues))));
        TRY(py_list_append_owned(templates.get(), std::move(item)));
        if (entry.issues.empty()) ++compatible;
        pages += inspection.page_count;
    }
    TRY(py_dict_set_object(dict.get(), "templates", std::move(templates)));
    PyRef metrics = py_dict_new();
    TRY(py_dict_set_u64(metrics.get(), "templates", entries.size()));
    TRY(py_dict_set_u64(metrics.get(), "compatible_templates", compatible));
    TRY(py_dict_set_u64(metrics.get(), "incompatible_templates", entries.size() - compatible));
    TRY(py_dict_set_u64(metrics.get(), "total_template_pages", pages));
    TRY(py_dict_set_object(dict.get(), "metrics", std::move(metrics)));
    return dict;
}

BResult<PyRef> inspect_template_catalog(PyObject* args) {
    TRY(check_item_count(args, 1));
    const TextPairs items = TRY(name_path_pairs_item(args, 0, "template_catalog"));
    return template_catalog_to_dict(TRY(read_template_catalog(items)));
}

}  // namespace qm::boundary
