#include "boundary/reports/pixel_audit_ops.h"

#include <string>

#include "audit/render_contrast.h"
#include "audit/sparse_page_pair.h"
#include "boundary/convert.h"
#include "boundary/result_builders.h"

namespace qm::boundary {

BResult<PyRef> audit_contrast_render_png(PyObject* args) {
    TRY(check_item_count(args, 1));
    const std::string path = TRY(path_item(args, 0, "path"));
    auto estimated = audit::estimate_render_preview_contrast(path);
    if (!estimated) return make_err(BoundaryError::value_error(std::move(estimated).error()));
    const audit::RenderContrastEstimate& estimate = *estimated;
    PyRef dict = py_dict_new();
    PyObject* d = dict.get();
    TRY(py_dict_set_str(d, "schema", "quillmark.contrast.render_seed.v1"));
    TRY(py_dict_set_u32(d, "width", estimate.width));
    TRY(py_dict_set_u32(d, "height", estimate.height));
    TRY(py_dict_set_u64(d, "opaque_pixel_count", estimate.opaque_pixel_count));
    TRY(py_dict_set_u64(d, "ink_pixel_count", estimate.ink_pixel_count));
    TRY(py_dict_set_f64(d, "background_luminance", estimate.background_luminance));
    TRY(py_dict_set_optional_f64(d, "foreground_luminance", estimate.foreground_luminance));
    TRY(py_dict_set_optional_f64(d, "estimated_contrast_ratio", estimate.estimated_contrast_ratio));
    TRY(py_dict_set_str(d, "verdict", estimate.verdict));
    TRY(py_dict_set_str(d, "confidence", estimate.confidence));
    TRY(py_dict_set_str(d, "message", estimate.message));
    return dict;
}

BResult<PyRef> audit_sparse_page_visual_pair(PyObject* args) {
    TRY(check_item_count(args, 2));
    const std::string source_path = TRY(path_item(args, 0, "source_preview_png_path"));
    const std::string render_path = TRY(path_item(args, 1, "render_preview_png_path"));
    auto audited = audit::audit_sparse_page_pair(source_path, render_path);
    if (!audited) return make_err(BoundaryError::value_error(std::move(audited).error()));
    const audit::SparsePagePairAudit& audit = *audited;
    PyRef dict = py_dict_new();
    PyObject* d = dict.get();
    TRY(py_dict_set_str(d, "schema", "quillmark.visual.sparse_page_pair.v1"));
    TRY(py_dict_set_str(d, "source_preview_png_path", source_path));
    TRY(py_dict_set_str(d, "render_preview_png_path", render_path));
    TRY(py_dict_set_u32(d, "width", codec::kAuditPreviewWidth));
    TRY(py_dict_set_u32(d, "height", codec::kAuditPreviewHeight));
    TRY(py_dict_set_bool(d, "sparse_source_page", audit.sparse_source_page));
    TRY(py_dict_set_bool(d, "header_omission_detected", audit.header_omission_detected));
    TRY(py_dict_set_f64(d, "source_ink_ratio", audit.source_ink_ratio));
    TRY(py_dict_set_f64(d, "render_ink_ratio", audit.render_ink_ratio));
    TRY(py_dict_set_f64(d, "source_header_ink_ratio", audit.source_header_ink_ratio));
    TRY(py_dict_set_f64(d, "render_header_ink_ratio", audit.render_header_ink_ratio));
    TRY(py_dict_set_u32(d, "source_header_occupied_cells", audit.source_header_occupied_cells));
    TRY(py_dict_set_u32(d, "render_header_occupied_cells", audit.render_header_occupied_cells));
    TRY(py_dict_set_u32(d, "missing_header_cell_count", audit.missing_header_cell_count));
    TRY(py_dict_set_f64(d, "header_omission_ratio", audit.header_omission_ratio));
    TRY(py_dict_set_str(d, "verdict", audit.verdict));
    TRY(py_dict_set_str(d, "confidence", audit.confidence));
    TRY(py_dict_set_str(d, "message", audit.message));
    return dict;
}

}  // namespace qm::boundary
