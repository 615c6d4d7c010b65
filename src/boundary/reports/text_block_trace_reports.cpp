#include "boundary/reports/text_block_trace_reports.h"

#include <string_view>

#include "base/numeric.h"
#include "boundary/reports/owner_dict.h"
#include "boundary/result_builders.h"
#include "boundary/reports/trace_reports.h"
#include "page_analysis/font_usage.h"
#include "page_analysis/text_block_analysis.h"
#include "trace/pagination_marks.h"
#include "trace/report_frame.h"

namespace qm::boundary {

namespace {

BResult<PyRef> report_tail(PyRef report, PyRef pages, PyRef summary, PyRef warnings) {
    TRY(py_dict_set_object(report.get(), "pages", std::move(pages)));
    TRY(py_dict_set_object(report.get(), "summary", std::move(summary)));
    TRY(py_dict_set_object(report.get(), "warnings", std::move(warnings)));
    TRY(py_dict_set_u64(report.get(), "generated_at_unix_ms", trace::unix_ms_now()));
    return report;
}

BResult<Unit> append_count_warning(PyObject* warnings, std::string_view code, std::uint32_t count) {
    if (count == 0) return Unit{};
    PyRef warning = py_dict_new();
    TRY(py_dict_set_str(warning.get(), "code", code));
    TRY(py_dict_set_u32(warning.get(), "count", count));
    return py_list_append_owned(warnings, std::move(warning));
}

BResult<PyRef> page_head(std::size_t page_index) {
    PyRef page = py_dict_new();
    TRY(py_dict_set_u64(page.get(), "page_index", page_index));
    TRY(py_dict_set_u64(page.get(), "page", page_index + 1));
    return page;
}

struct TypographyCounts {
    std::uint32_t blocks = 0, flagged = 0, fallback_sensitive = 0, fragmentation = 0, wrap_drift = 0, lockup = 0,
                  char_width = 0;
};

BResult<PyRef> risk_codes(const page_analysis::TypographyAssessment& a) {
    PyRef codes = py_list_new();
    const std::pair<bool, std::string_view> risks[] = {
        {a.fallback_sensitive, "fallback_sensitive"},
        {a.token_fragmentation, "token_fragmentation"},
        {a.wrap_drift_risk, "wrap_drift_risk"},
        {a.short_label_lockup_risk, "short_label_lockup_risk"},
        {a.suspicious_char_width, "suspicious_char_width"},
    };
    for (const auto& [holds, code] : risks) {
        if (holds) TRY(py_list_append_str(codes.get(), code));
    }
    return codes;
}

// The face a drawn font name stands for, named as the registry names its faces, so that a
// family name drawn for the regular face and a face name drawn for its bold read alike.
std::string resolved_face_name(const fonts::FontRegistry* fonts, std::string_view drawn) {
    const std::string_view name = page_analysis::normalize_font_name(drawn);
    const std::optional<page_analysis::RegisteredFontInfo> face = page_analysis::registered_font_info(fonts, name);
    return face ? face->name : std::string(name);
}

BResult<PyRef> flagged_block_to_dict(std::size_t page_index, const page_analysis::RenderTextBlock& block,
                                     const page_analysis::TypographyAssessment& a, const fonts::FontRegistry* fonts) {
    PyRef dict = py_dict_new();
    TRY(py_dict_set_u64(dict.get(), "page", page_index + 1));
    TRY(py_dict_set_u32(dict.get(), "index", block.index));
    TRY(py_dict_set_u32(dict.get(), "command_index", block.command_index));
    TRY(py_dict_set_str(dict.get(), "kind", block.kind));
    TRY(py_dict_set_string(dict.get(), "text", trace::text_excerpt(block.text)));
    TRY(py_dict_set_object(dict.get(), "bbox", TRY(corner_box_to_dict(block.x0, block.y0, block.x1, block.y1))));
    TRY(py_dict_set_f32(dict.get(), "font_size", block.font_size));
    TRY(py_dict_set_string(dict.get(), "resolved_font_name", resolved_face_name(fonts, block.font_name)));
    TRY(py_dict_set_optional_str(dict.get(), "requested_font_name", block.requested_font_name));
    TRY(py_dict_set_optional_str(dict.get(), "fallback_reason", block.fallback_reason));
    TRY(py_dict_set_object(dict.get(), "owner", TRY(owner_to_dict(block.owner))));
    TRY(py_dict_set_u32(dict.get(), "token_count", a.stats.token_count));
    TRY(py_dict_set_u32(dict.get(), "single_char_token_count", a.stats.single_char_token_count));
    TRY(py_dict_set_u32(dict.get(), "char_count", a.stats.char_count));
    TRY(py_dict_set_u32(dict.get(), "alpha_char_count", a.stats.alpha_char_count));
    TRY(py_dict_set_f32(dict.get(), "uppercase_ratio", a.uppercase_ratio));
    TRY(py_dict_set_f32(dict.get(), "whitespace_ratio", a.whitespace_ratio));
    TRY(py_dict_set_f32(dict.get(), "avg_char_width", a.avg_char_width));
    TRY(py_dict_set_f32(dict.get(), "char_width_ratio", a.char_width_ratio));
    TRY(py_dict_set_object(dict.get(), "risk_codes", TRY(risk_codes(a))));
    return dict;
}

BResult<PyRef> table_cell_to_dict(const page_analysis::TableCell& cell) {
    const page_analysis::RenderTextBlock& block = *cell.block;
    PyRef dict = py_dict_new();
    TRY(py_dict_set_string(dict.get(), "text", trace::text_excerpt(block.text)));
    TRY(py_dict_set_str(dict.get(), "kind", block.kind));
    TRY(py_dict_set_optional_str(dict.get(), "top_role", block.top_role));
    TRY(py_dict_set_object(dict.get(), "owner", TRY(owner_to_dict(block.owner))));
    TRY(py_dict_set_object(dict.get(), "bbox", TRY(corner_box_to_dict(block.x0, block.y0, block.x1, block.y1))));
    TRY(py_dict_set_u32(dict.get(), "token_count", cell.stats.token_count));
    TRY(py_dict_set_u32(dict.get(), "char_count", cell.stats.char_count));
    TRY(py_dict_set_bool(dict.get(), "fragmentation_risk", cell.fragmentation_risk));
    return dict;
}

BResult<PyRef> table_row_to_dict(std::size_t row_index, std::size_t page_index, const page_analysis::TableRow& row) {
    PyRef cells = py_list_new();
    for (const page_analysis::TableCell& cell : row.cells) TRY(py_list_append_owned(cells.get(), TRY(table_cell_to_dict(cell))));
    PyRef dict = py_dict_new();
    TRY(py_dict_set_u64(dict.get(), "row_index", row_index));
    TRY(py_dict_set_u64(dict.get(), "page", page_index + 1));
    TRY(py_dict_set_object(dict.get(), "bbox", TRY(corner_box_to_dict(row.x0, row.y0, row.x1, row.y1))));
    TRY(py_dict_set_u32(dict.get(), "cell_count", saturating_u32(row.cells.size())));
    TRY(py_dict_set_u32(dict.get(), "char_count", row.char_count));
    TRY(py_dict_set_u32(dict.get(), "token_count", row.token_count));
    TRY(py_dict_set_bool(dict.get(), "dense_row_risk", row.dense_row_risk));
    TRY(py_dict_set_u32(dict.get(), "fragmented_cell_count", row.fragmented_cell_count));
    TRY(py_dict_set_object(dict.get(), "cells", std::move(cells)));
    return dict;
}

struct RegionCounts {
    std::uint32_t table_like_pages = 0, rows = 0, dense_rows = 0, fragmented_cells = 0, dense_region_pages = 0;
};

}  // namespace

BResult<PyRef> render_time_typography_drift_trace(const canvas::Document& document, const fonts::FontRegistry* fonts) {
    PyRef report = TRY(render_time_report_head("quillmark.typography_drift_trace.v1", "render_time_commands"));
    PyRef pages = py_list_new();
    const float page_width = canvas::pt_to_f32(document.page_size.width);
    TypographyCounts counts;
    for (std::size_t p = 0; p < document.pages.size(); ++p) {
        const page_analysis::RenderTextBlockScan scan =
            page_analysis::collect_page_text_blocks(document, document.pages[p], fonts).scan;
        const page_analysis::TextArea area = page_analysis::page_text_area(document, document.pages[p]);
        PyRef flagged_blocks = py_list_new();
        std::uint32_t page_flagged = 0;
        for (const page_analysis::RenderTextBlock& block : scan.blocks) {
            count_one(counts.blocks);
            const page_analysis::TypographyAssessment a = page_analysis::assess_typography(block, page_width, area);
            if (a.fallback_sensitive) count_one(counts.fallback_sensitive);
            if (a.token_fragmentation) count_one(counts.fragmentation);
            if (a.wrap_drift_risk) count_one(counts.wrap_drift);
            if (a.short_label_lockup_risk) count_one(counts.lockup);
            if (a.suspicious_char_width) count_one(counts.char_width);
            if (!a.flagged()) continue;
            count_one(counts.flagged);
            count_one(page_flagged);
            TRY(py_list_append_owned(flagged_blocks.get(), TRY(flagged_block_to_dict(p, block, a, fonts))));
        }
        PyRef page = TRY(page_head(p));
        TRY(py_dict_set_u32(page.get(), "block_count", saturating_u32(scan.blocks.size())));
        TRY(py_dict_set_u32(page.get(), "flagged_block_count", page_flagged));
        TRY(py_dict_set_object(page.get(), "flagged_blocks", std::move(flagged_blocks)));
        TRY(py_list_append_owned(pages.get(), std::move(page)));
    }
    PyRef warnings = py_list_new();
    TRY(append_count_warning(warnings.get(), "TOKEN_FRAGMENTATION_DETECTED", counts.fragmentation));
    TRY(append_count_warning(warnings.get(), "TYPOGRAPHY_WRAP_DRIFT_DETECTED", counts.wrap_drift));
    PyRef summary = py_dict_new();
    TRY(py_dict_set_u32(summary.get(), "page_count", saturating_u32(document.pages.size())));
    TRY(py_dict_set_u32(summary.get(), "block_count", counts.blocks));
    TRY(py_dict_set_u32(summary.get(), "flagged_block_count", counts.flagged));
    TRY(py_dict_set_u32(summary.get(), "fallback_sensitive_block_count", counts.fallback_sensitive));
    TRY(py_dict_set_u32(summary.get(), "token_fragmentation_block_count", counts.fragmentation));
    TRY(py_dict_set_u32(summary.get(), "wrap_drift_block_count", counts.wrap_drift));
    TRY(py_dict_set_u32(summary.get(), "short_label_lockup_block_count", counts.lockup));
    TRY(py_dict_set_u32(summary.get(), "suspicious_char_width_block_count", counts.char_width));
    return report_tail(std::move(report), std::move(pages), std::move(summary), std::move(warnings));
}

BResult<PyRef> render_time_region_text_alignment_trace(const canvas::Document& document,
                                                       const fonts::FontRegistry* fonts) {
    PyRef report = TRY(render_time_report_head("quillmark.region_text_alignment_trace.v1", "render_time_commands"));
    PyRef pages = py_list_new();
    RegionCounts counts;
    for (std::size_t p = 0; p < document.pages.size(); ++p) {
        const page_analysis::RenderTextBlockScan scan =
            page_analysis::collect_page_text_blocks(document, document.pages[p], fonts).scan;
        std::vector<const page_analysis::RenderTextBlock*> table_blocks;
        std::size_t position = 0;
        while (const page_analysis::RenderTextBlock* block = page_analysis::next_table_text_block(scan.blocks, position)) {
            table_blocks.push_back(block);
        }
        PyRef rows = py_list_new();
        PyRef candidates = py_list_new();
        std::size_t row_count = 0;
        if (table_blocks.empty()) {
            if (scan.blocks.size() > page_analysis::kDenseRegionBlockLimit) {
                count_one(counts.dense_region_pages);
                PyRef candidate = py_dict_new();
                TRY(py_dict_set_u64(candidate.get(), "page", p + 1));
                TRY(py_dict_set_u32(candidate.get(), "text_block_count", saturating_u32(scan.blocks.size())));
                TRY(py_dict_set_str(candidate.get(), "kind", "dense_text_page"));
                TRY(py_list_append_owned(candidates.get(), std::move(candidate)));
            }
        } else {
            count_one(counts.table_like_pages);
            const std::vector<page_analysis::TableRow> table_rows = page_analysis::group_table_rows(std::move(table_blocks));
            row_count = table_rows.size();
            for (std::size_t r = 0; r < table_rows.size(); ++r) {
                const page_analysis::TableRow& row = table_rows[r];
                count_one(counts.rows);
                if (row.dense_row_risk) count_one(counts.dense_rows);
                counts.fragmented_cells = saturating_add(counts.fragmented_cells, row.fragmented_cell_count);
                TRY(py_list_append_owned(rows.get(), TRY(table_row_to_dict(r, p, row))));
            }
        }
        PyRef page = TRY(page_head(p));
        TRY(py_dict_set_u32(page.get(), "text_block_count", saturating_u32(scan.blocks.size())));
        TRY(py_dict_set_u32(page.get(), "table_row_count", saturating_u32(row_count)));
        TRY(py_dict_set_object(page.get(), "table_rows", std::move(rows)));
        TRY(py_dict_set_object(page.get(), "dense_region_candidates", std::move(candidates)));
        TRY(py_list_append_owned(pages.get(), std::move(page)));
    }
    PyRef warnings = py_list_new();
    TRY(append_count_warning(warnings.get(), "SEMANTIC_TABLE_ALIGNMENT_DRIFT", counts.dense_rows));
    PyRef summary = py_dict_new();
    TRY(py_dict_set_u32(summary.get(), "page_count", saturating_u32(document.pages.size())));
    TRY(py_dict_set_u32(summary.get(), "table_like_page_count", counts.table_like_pages));
    TRY(py_dict_set_u32(summary.get(), "row_count", counts.rows));
    TRY(py_dict_set_u32(summary.get(), "dense_row_risk_count", counts.dense_rows));
    TRY(py_dict_set_u32(summary.get(), "fragmented_cell_count", counts.fragmented_cells));
    TRY(py_dict_set_u32(summary.get(), "dense_region_candidate_page_count", counts.dense_region_pages));
    return report_tail(std::move(report), std::move(pages), std::move(summary), std::move(warnings));
}

}  // namespace qm::boundary
