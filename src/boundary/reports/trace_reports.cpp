#include "boundary/reports/trace_reports.h"

#include "boundary/result_builders.h"
#include "page_analysis/render_text_blocks.h"

namespace qm::boundary {

BResult<PyRef> trace_warnings_to_list(std::span<const trace::TraceWarning> warnings) {
    PyRef list = py_list_new();
    for (const auto& warning : warnings) {
        PyRef dict = py_dict_new();
        TRY(py_dict_set_str(dict.get(), "code", warning.code));
        if (warning.page) TRY(py_dict_set_u32(dict.get(), "page", *warning.page));
        TRY(py_dict_set_str(dict.get(), "message", warning.message));
        TRY(py_list_append_owned(list.get(), std::move(dict)));
    }
    return list;
}

BResult<PyRef> render_time_report_head(std::string_view schema, std::string_view extractor) {
    PyRef report = py_dict_new();
    TRY(py_dict_set_str(report.get(), "schema", schema));
    TRY(py_dict_set_u32(report.get(), "schema_version", trace::kTraceSchemaVersion));
    TRY(py_dict_set_str(report.get(), "extractor", extractor));
    TRY(py_dict_set_str(report.get(), "source", "engine_render_time"));
    return report;
}

BResult<PyRef> corner_box_to_dict(float x0, float y0, float x1, float y1) {
    PyRef dict = py_dict_new();
    TRY(py_dict_set_f32(dict.get(), "x", x0));
    TRY(py_dict_set_f32(dict.get(), "y", y0));
    TRY(py_dict_set_f32(dict.get(), "w", page_analysis::positive_extent(x0, x1)));
    TRY(py_dict_set_f32(dict.get(), "h", page_analysis::positive_extent(y0, y1)));
    return dict;
}

}  // namespace qm::boundary
