#include "boundary/finalize_ops.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/keyword_text.h"
#include "boundary/composite_args.h"
#include "boundary/convert.h"
#include "boundary/result_builders.h"
#include "pdfread/compose.h"
#include "pdfread/stamp.h"

namespace qm::boundary {

namespace {

// Refusals of stamping and composing read as the engine's invalid configuration.
BoundaryError invalid_configuration_error(std::string text) {
    return engine_error_to_boundary(engine::invalid_configuration(std::move(text)));
}

constexpr std::string_view kBadAnnotationMode = "annotation_mode must be one of: link_only, none, carry_widgets";

BResult<pdfread::AnnotationMode> annotation_mode_item(PyObject* args, Py_ssize_t index) {
    const std::optional<std::string> text = TRY(optional_text_item(args, index, "annotation_mode"));
    if (!text) return pdfread::AnnotationMode::LinkOnly;
    const auto mode = pdfread::parse_annotation_mode(*text);
    if (!mode) return make_err(BoundaryError::value_error(std::string(kBadAnnotationMode)));
    return *mode;
}

BResult<pdfread::ComposeCatalog> compose_catalog(const TextPairs& items) {
    pdfread::ComposeCatalog catalog;
    for (const auto& [id, path] : items) {
        if (trim_white_space(id).empty()) {
            return make_err(invalid_configuration_error("template_id cannot be empty"));
        }
        if (!catalog.emplace(id, pdfread::ComposeCatalogEntry{path, std::nullopt}).second) {
            return make_err(invalid_configuration_error("duplicate template_id in catalog: " + id));
        }
    }
    return catalog;
}

}  // namespace

BResult<PyRef> finalize_stamp_pdf(PyObject* args) {
    TRY(check_item_count(args, 6));
    const std::string template_path = TRY(path_item(args, 0, "template_pdf"));
    const std::string overlay_path = TRY(path_item(args, 1, "overlay_pdf"));
    const std::string output_path = TRY(path_item(args, 2, "output_pdf"));
    const std::optional<PagePairs> pairs = TRY(page_pairs_item(args, "page_map"));
    const float dx = TRY(f32_item(args, 4, "dx"));
    const float dy = TRY(f32_item(args, 5, "dy"));
    std::optional<std::vector<pdfread::PageMapItem>> page_map;
    if (pairs) {
        page_map.emplace();
        for (const auto& [template_index, overlay_index] : *pairs) page_map->push_back({template_index, overlay_index});
    }
    const auto stamped = pdfread::stamp_pdf_overlay(template_path, overlay_path, output_path, page_map, dx, dy);
    if (stamped.is_err()) return make_err(invalid_configuration_error(stamped.error().text));
    PyRef dict = py_dict_new();
    TRY(py_dict_set_bool(dict.get(), "ok", true));
    TRY(py_dict_set_u32(dict.get(), "pages_written", stamped.value()));
    return dict;
}

BResult<PyRef> finalize_compose_pdf(PyObject* args) {
    TRY(check_item_count(args, 5));
    const pdfread::AnnotationMode mode = TRY(annotation_mode_item(args, 4));
    const pdfread::ComposeCatalog catalog =
        TRY(compose_catalog(TRY(name_path_pairs_item(args, 0, "template_catalog"))));
    const std::vector<PlacementEntry> placements = TRY(placements_item(args, "plan"));
    const std::string source_path = TRY(path_item(args, 2, "overlay_pdf"));
    const std::string output_path = TRY(path_item(args, 3, "output_pdf"));
    std::vector<pdfread::ComposePlanItem> plan;
    plan.reserve(placements.size());
    for (const PlacementEntry& entry : placements) {
        plan.push_back({entry.template_id, entry.template_page, entry.overlay_page, entry.dx, entry.dy});
    }
    const auto composed = pdfread::compose_template_pages(catalog, source_path, output_path, plan, mode);
    if (composed.is_err()) return make_err(invalid_configuration_error(composed.error().text));
    PyRef dict = py_dict_new();
    TRY(py_dict_set_bool(dict.get(), "ok", true));
    TRY(py_dict_set_u32(dict.get(), "pages_written", composed.value()));
    TRY(py_dict_set_str(dict.get(), "annotation_mode", pdfread::annotation_mode_name(mode)));
    return dict;
}

}  // namespace qm::boundary
