#include "boundary/reports/reading_order_trace.h"

#include "base/numeric.h"
#include "boundary/convert.h"
#include "boundary/reports/owner_dict.h"
#include "boundary/result_builders.h"
#include "boundary/reports/trace_reports.h"
#include "page_analysis/render_text_blocks.h"
#include "trace/report_frame.h"

namespace qm::boundary {

namespace {

BResult<PyRef> block_to_dict(const page_analysis::RenderTextBlock& block) {
    const float w = page_analysis::positive_extent(block.x0, block.x1);
    const float h = page_analysis::positive_extent(block.y0, block.y1);
    PyRef dict = py_dict_new();
    TRY(py_dict_set_u32(dict.get(), "index", block.index));
    TRY(py_dict_set_u32(dict.get(), "command_index", block.command_index));
    TRY(py_dict_set_str(dict.get(), "kind", block.kind));
    TRY(py_dict_set_string(dict.get(), "text", block.text));
    TRY(py_dict_set_f64(dict.get(), "x", block.x0));
    TRY(py_dict_set_f64(dict.get(), "y", block.y0));
    TRY(py_dict_set_f64(dict.get(), "w", w));
    TRY(py_dict_set_f64(dict.get(), "h", h));
    TRY(py_dict_set_object(dict.get(), "bbox", TRY(corner_box_to_dict(block.x0, block.y0, block.x1, block.y1))));
    TRY(py_dict_set_optional_str(dict.get(), "top_role", block.top_role));
    TRY(py_dict_set_str_list(dict.get(), "tag_path", block.tag_path));
    TRY(py_dict_set_object(dict.get(), "owner", TRY(owner_to_dict(block.owner))));
    return dict;
}

struct Totals {
    std::uint32_t blocks = 0, non_empty_pages = 0, artifacts = 0, untagged = 0, draw_forms = 0, define_forms = 0;
};

}  // namespace

BResult<PyRef> render_time_reading_order_trace(const canvas::Document& document, const fonts::FontRegistry* fonts) {
    PyRef report = py_dict_new();
    TRY(py_dict_set_str(report.get(), "schema", "quillmark.pdf.reading_order_trace.v1"));
    TRY(py_dict_set_u32(report.get(), "schema_version", trace::kTraceSchemaVersion));
    TRY(py_dict_set_bool(report.get(), "seed_only", true));
    TRY(py_dict_set_str(report.get(), "extractor", "render_time_commands"));
    TRY(py_dict_set_str(report.get(), "source", "engine_render_time"));
    PyRef pages = py_list_new();
    Totals totals;
    for (std::size_t i = 0; i < document.pages.size(); ++i) {
        const canvas::Page& page = document.pages[i];
        const auto [info, scan] = page_analysis::collect_page_text_blocks(document, page, fonts);
        PyRef blocks = py_list_new();
        for (const page_analysis::RenderTextBlock& block : scan.blocks) {
            TRY(py_list_append_owned(blocks.get(), TRY(block_to_dict(block))));
        }
        const auto block_count = static_cast<std::uint32_t>(std::min<std::size_t>(scan.blocks.size(), UINT32_MAX));
        totals.blocks = saturating_add(totals.blocks, block_count);
        if (block_count > 0) totals.non_empty_pages = saturating_add(totals.non_empty_pages, 1u);
        totals.artifacts = saturating_add(totals.artifacts, scan.artifact_text_blocks_excluded);
        totals.untagged = saturating_add(totals.untagged, scan.untagged_text_blocks);
        totals.draw_forms = saturating_add(totals.draw_forms, scan.draw_form_count);
        totals.define_forms = saturating_add(totals.define_forms, scan.define_form_count);

        PyRef record = py_dict_new();
        TRY(py_dict_set_i64(record.get(), "page_index", static_cast<std::int64_t>(i)));
        TRY(py_dict_set_i64(record.get(), "page", static_cast<std::int64_t>(i) + 1));
        TRY(py_dict_set_f64(record.get(), "width", canvas::pt_to_f32(info.width)));
        TRY(py_dict_set_f64(record.get(), "height", canvas::pt_to_f32(info.height)));
        TRY(py_dict_set_u32(record.get(), "block_count", block_count));
        TRY(py_dict_set_object(record.get(), "blocks", std::move(blocks)));
        TRY(py_dict_set_u32(record.get(), "draw_form_count", scan.draw_form_count));
        TRY(py_dict_set_u32(record.get(), "define_form_count", scan.define_form_count));
        TRY(py_dict_set_u32(record.get(), "artifact_text_blocks_excluded", scan.artifact_text_blocks_excluded));
        TRY(py_list_append_owned(pages.get(), std::move(record)));
    }
    PyRef summary = py_dict_new();
    TRY(py_dict_set_u32(summary.get(), "page_count",
                        static_cast<std::uint32_t>(std::min<std::size_t>(document.pages.size(), UINT32_MAX))));
    TRY(py_dict_set_u32(summary.get(), "total_blocks", totals.blocks));
    TRY(py_dict_set_u32(summary.get(), "non_empty_pages", totals.non_empty_pages));
    TRY(py_dict_set_u32(summary.get(), "artifact_text_blocks_excluded", totals.artifacts));
    TRY(py_dict_set_u32(summary.get(), "untagged_text_blocks", totals.untagged));
    TRY(py_dict_set_u32(summary.get(), "draw_form_count_total", totals.draw_forms));
    TRY(py_dict_set_u32(summary.get(), "define_form_count_total", totals.define_forms));
    PyRef warnings = py_list_new();
    if (totals.draw_forms > 0) {
        PyRef warning = py_dict_new();
        TRY(py_dict_set_str(warning.get(), "code", "RENDER_TIME_TRACE_DRAW_FORM_PRESENT"));
        TRY(py_dict_set_str(warning.get(), "message",
                            "Render-time reading-order trace excludes text inside drawn form XObjects (seed "
                            "limitation)."));
        TRY(py_list_append_owned(warnings.get(), std::move(warning)));
    }
    TRY(py_dict_set_bool(report.get(), "ok", true));
    TRY(py_dict_set_object(report.get(), "pages", std::move(pages)));
    TRY(py_dict_set_object(report.get(), "summary", std::move(summary)));
    TRY(py_dict_set_object(report.get(), "warnings", std::move(warnings)));
    TRY(py_dict_set_u64(report.get(), "generated_at_unix_ms", trace::unix_ms_now()));
    return report;
}

}  // namespace qm::boundary
