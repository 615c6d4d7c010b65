#include "boundary/reports/structure_trace_report.h"

#include <cstdint>
#include <optional>
#include <utility>

#include "boundary/convert.h"
#include "boundary/result_builders.h"
#include "page_analysis/structure_trace.h"
#include "trace/report_frame.h"

namespace qm::boundary {

namespace {

using page_analysis::StructureEventKind;
using page_analysis::StructureSampleEvent;

BResult<PyRef> table_dict(const page_analysis::StructureTableSample& table) {
    const canvas::TableSemanticNode& node = table.resolved;
    PyRef dict = py_dict_new();
    TRY(py_dict_set_u64(dict.get(), "table_key", node.table_key));
    TRY(py_dict_set_optional_u64(dict.get(), "cell_key", node.cell_key));
    TRY(py_dict_set_optional_u64(dict.get(), "row_key", node.row_key));
    TRY(py_dict_set_optional_u64(dict.get(), "group_key", node.group_key));
    TRY(py_dict_set_optional_uint_list(dict.get(), "header_cells", node.headers ? std::optional(node.headers->cells)
                                                                                  : std::nullopt));
    TRY(py_dict_set_str_list(dict.get(), "header_issues", node.header_issues()));
    TRY(py_dict_set_optional_u32(dict.get(), "logical_row_span", table.logical_row_span));
    TRY(py_dict_set_bool(dict.get(), "pagination_artifact", table.pagination_artifact));
    return dict;
}

BResult<PyRef> event_dict(const StructureSampleEvent& event) {
    PyRef dict = py_dict_new();
    TRY(py_dict_set_u32(dict.get(), "command_index", event.command_index));
    switch (event.kind) {
        case StructureEventKind::BeginTag:
            TRY(py_dict_set_str(dict.get(), "kind", "begin_tag"));
            TRY(py_dict_set_str(dict.get(), "role", event.role));
            TRY(py_dict_set_optional_u32(dict.get(), "mcid", event.mcid));
            TRY(py_dict_set_bool(dict.get(), "alt_present", event.alt_present));
            TRY(py_dict_set_optional_str(dict.get(), "scope", event.scope));
            TRY(py_dict_set_optional_u32(dict.get(), "column_span", event.column_span));
            TRY(py_dict_set_optional_u32(dict.get(), "row_span", event.row_span));
            if (event.table) TRY(py_dict_set_object(dict.get(), "table_semantics", TRY(table_dict(*event.table))));
            break;
        case StructureEventKind::BeginTagActualText:
            TRY(py_dict_set_str(dict.get(), "kind", "begin_tag_actual_text"));
            TRY(py_dict_set_str(dict.get(), "role", event.role));
            TRY(py_dict_set_optional_u32(dict.get(), "mcid", event.mcid));
            TRY(py_dict_set_bool(dict.get(), "actual_text_present", event.actual_text_present));
            break;
        case StructureEventKind::BeginArtifact:
            TRY(py_dict_set_str(dict.get(), "kind", "begin_artifact"));
            TRY(py_dict_set_optional_str(dict.get(), "subtype", event.subtype));
            break;
    }
    return dict;
}

BResult<PyRef> summary_dict(const page_analysis::StructureTrace& trace, bool tagged) {
    const page_analysis::StructureTotals& t = trace.totals;
    PyRef dict = py_dict_new();
    TRY(py_dict_set_u64(dict.get(), "page_count", trace.pages.size()));
    TRY(py_dict_set_bool(dict.get(), "struct_tree_root_present", tagged));
    TRY(py_dict_set_bool(dict.get(), "mark_info_present", tagged));
    TRY(py_dict_set_bool(dict.get(), "marked_true_present", tagged));
    TRY(py_dict_set_object(dict.get(), "lang_token_present", py_none()));
    TRY(py_dict_set_object(dict.get(), "title_token_present", py_none()));
    const std::pair<std::string_view, std::uint32_t> counts[] = {
        {"begin_tag_count", t.begin_tags},
        {"actual_text_count", t.actual_texts},
        {"end_tag_count", t.end_tags},
        {"begin_artifact_count", t.begin_artifacts},
        {"end_marked_content_count", t.end_marked_contents},
        {"tagged_text_draw_count", t.tagged_text_draws},
        {"untagged_text_draw_count", t.untagged_text_draws},
        {"artifact_text_draw_count", t.artifact_text_draws},
        {"tagged_pages", t.tagged_pages},
        {"tag_balance_underflow_count", t.tag_balance_underflows},
        {"explicit_table_header_cell_count", t.explicit_table_header_cells},
        {"resolved_table_header_link_count", t.resolved_table_header_links},
    };
    for (const auto& [key, count] : counts) TRY(py_dict_set_u32(dict.get(), key, count));
    PyRef issues = py_dict_new();
    for (const auto& [issue, count] : trace.table_header_issue_counts) TRY(py_dict_set_u32(issues.get(), issue, count));
    TRY(py_dict_set_object(dict.get(), "table_header_issue_counts", std::move(issues)));
    TRY(py_dict_set_bool(dict.get(), "tag_balance_ok", trace.tag_balance_ok()));
    return dict;
}

}  // namespace

BResult<PyRef> render_time_structure_trace(const canvas::Document& document, bool tagged_output) {
    const page_analysis::StructureTrace trace = page_analysis::build_structure_trace(document);
    PyRef report = py_dict_new();
    TRY(py_dict_set_str(report.get(), "schema", "quillmark.pdf.structure_trace.v1"));
    TRY(py_dict_set_u32(report.get(), "schema_version", trace::kTraceSchemaVersion));
    TRY(py_dict_set_bool(report.get(), "seed_only", true));
    TRY(py_dict_set_str(report.get(), "extractor", "render_time_commands"));
    TRY(py_dict_set_str(report.get(), "source", "engine_render_time"));
    TRY(py_dict_set_bool(report.get(), "ok", true));
    TRY(py_dict_set_object(report.get(), "summary", TRY(summary_dict(trace, tagged_output))));
    PyRef roles = py_dict_new();
    for (const auto& [role, count] : trace.role_counts) TRY(py_dict_set_u32(roles.get(), role, count));
    TRY(py_dict_set_object(report.get(), "token_counts", std::move(roles)));
    PyRef pages = py_list_new();
    for (std::size_t i = 0; i < trace.pages.size(); ++i) {
        const page_analysis::StructurePage& page = trace.pages[i];
        PyRef dict = py_dict_new();
        TRY(py_dict_set_u64(dict.get(), "page_index", i));
        TRY(py_dict_set_u64(dict.get(), "page", i + 1));
        TRY(py_dict_set_u32(dict.get(), "begin_tag_count", page.begin_tag_count));
        TRY(py_dict_set_u32(dict.get(), "text_draw_count", page.text_draw_count));
        TRY(py_dict_set_u32(dict.get(), "tagged_text_draw_count", page.tagged_text_draw_count));
        PyRef events = py_list_new();
        for (const StructureSampleEvent& event : page.sample_events) {
            TRY(py_list_append_owned(events.get(), TRY(event_dict(event))));
        }
        TRY(py_dict_set_object(dict.get(), "sample_events", std::move(events)));
        TRY(py_list_append_owned(pages.get(), std::move(dict)));
    }
    TRY(py_dict_set_object(report.get(), "pages", std::move(pages)));
    TRY(py_dict_set_object(report.get(), "warnings", py_list_new()));
    TRY(py_dict_set_u64(report.get(), "generated_at_unix_ms", trace::unix_ms_now()));
    return report;
}

}  // namespace qm::boundary
