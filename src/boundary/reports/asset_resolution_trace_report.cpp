#include "boundary/reports/asset_resolution_trace_report.h"

#include <string>

#include "base/numeric.h"
#include "boundary/result_builders.h"
#include "boundary/reports/trace_reports.h"
#include "pipeline/asset_resolution_trace.h"

namespace qm::boundary {

namespace {

struct AssetCounts {
    std::uint32_t references = 0, resolved = 0, unresolved = 0, unsupported = 0, raster = 0, vector_svg = 0,
                  rasterized_svg = 0, bundle = 0, file_uri = 0, local_path = 0, data_uri = 0;

    void add(const pipeline::ImageSourceTrace& trace) {
        references = saturating_add(references, trace.reference_count);
        if (!trace.resolution.success) {
            bump(unresolved);
            return;
        }
        bump(resolved);
        switch (trace.resolution.resolver) {
            case assets::AssetResolver::Bundle: bump(bundle); break;
            case assets::AssetResolver::FileUri: bump(file_uri); break;
            case assets::AssetResolver::DataUri: bump(data_uri); break;
            case assets::AssetResolver::LocalPath: bump(local_path); break;
            case assets::AssetResolver::Empty: break;
        }
        if (trace.render_outcome == "vector_svg") {
            bump(vector_svg);
        } else if (trace.render_outcome == "raster_image") {
            bump(raster);
        } else if (trace.render_outcome == "rasterized_svg") {
            bump(rasterized_svg);
        } else {
            bump(unsupported);
        }
    }

    static void bump(std::uint32_t& counter) { counter = saturating_add(counter, 1u); }
};

BResult<PyRef> asset_to_dict(const pipeline::ImageSourceTrace& trace) {
    const assets::AssetResolution& resolution = trace.resolution;
    PyRef dict = py_dict_new();
    TRY(py_dict_set_str(dict.get(), "source_uri", resolution.source_uri));
    TRY(py_dict_set_str(dict.get(), "normalized_uri", resolution.normalized_uri.value_or(std::string())));
    TRY(py_dict_set_str(dict.get(), "resolver", assets::resolver_name(resolution.resolver)));
    TRY(py_dict_set_bool(dict.get(), "success", resolution.success));
    TRY(py_dict_set_optional_str(dict.get(), "mime", resolution.mime));
    TRY(py_dict_set_str(dict.get(), "content_kind", trace.content_kind));
    TRY(py_dict_set_str(dict.get(), "render_outcome", trace.render_outcome));
    TRY(py_dict_set_optional_str(dict.get(), "asset_name", resolution.asset_name));
    TRY(py_dict_set_optional_str(dict.get(), "message", resolution.message));
    TRY(py_dict_set_u32(dict.get(), "reference_count", trace.reference_count));
    return dict;
}

}  // namespace

BResult<PyRef> render_time_asset_resolution_trace(const engine::PdfEngine& engine, std::string_view html) {
    PyRef report = TRY(render_time_report_head("quillmark.asset_resolution_trace.v1", "html_image_sources"));
    const std::vector<pipeline::ImageSourceTrace> traces = pipeline::trace_image_sources(engine, html);
    PyRef assets_list = py_list_new();
    PyRef warnings = py_list_new();
    AssetCounts counts;
    for (const pipeline::ImageSourceTrace& trace : traces) {
        TRY(py_list_append_owned(assets_list.get(), TRY(asset_to_dict(trace))));
        counts.add(trace);
        if (!trace.resolution.success) {
            TRY(py_list_append_string(warnings.get(), "unresolved image source: " + trace.resolution.source_uri));
        }
        if (trace.render_outcome == "unsupported") {
            TRY(py_list_append_string(warnings.get(),
                                      "unsupported image payload for source: " + trace.resolution.source_uri));
        }
    }
    PyRef summary = py_dict_new();
    TRY(py_dict_set_u32(summary.get(), "image_reference_count", counts.references));
    TRY(py_dict_set_u32(summary.get(), "unique_image_source_count", saturating_u32(traces.size())));
    TRY(py_dict_set_u32(summary.get(), "resolved_count", counts.resolved));
    TRY(py_dict_set_u32(summary.get(), "unresolved_count", counts.unresolved));
    TRY(py_dict_set_u32(summary.get(), "unsupported_count", counts.unsupported));
    TRY(py_dict_set_u32(summary.get(), "raster_image_count", counts.raster));
    TRY(py_dict_set_u32(summary.get(), "vector_svg_count", counts.vector_svg));
    TRY(py_dict_set_u32(summary.get(), "rasterized_svg_count", counts.rasterized_svg));
    TRY(py_dict_set_u32(summary.get(), "bundle_resolved_count", counts.bundle));
    TRY(py_dict_set_u32(summary.get(), "file_uri_resolved_count", counts.file_uri));
    TRY(py_dict_set_u32(summary.get(), "local_path_resolved_count", counts.local_path));
    TRY(py_dict_set_u32(summary.get(), "data_uri_resolved_count", counts.data_uri));
    TRY(py_dict_set_object(report.get(), "summary", std::move(summary)));
    TRY(py_dict_set_object(report.get(), "assets", std::move(assets_list)));
    TRY(py_dict_set_object(report.get(), "warnings", std::move(warnings)));
    return report;
}

}  // namespace qm::boundary
