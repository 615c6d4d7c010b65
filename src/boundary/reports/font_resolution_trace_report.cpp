#include "boundary/reports/font_resolution_trace_report.h"

#include <string>

#include "base/numeric.h"
#include "base/utf8.h"
#include "boundary/convert.h"
#include "boundary/result_builders.h"
#include "boundary/reports/trace_reports.h"
#include "page_analysis/font_usage.h"

namespace qm::boundary {

namespace {

constexpr std::string_view kViewerFallbackWarning =
    "Non-base14 font is not registered; PDF output will rely on viewer substitution.";
constexpr std::string_view kSystemFallbackWarning =
    "Raster preview is using a host system font fallback; output may drift across machines.";
constexpr std::string_view kUnresolvedWarning = "Raster preview could not resolve a font for this logical family.";

// The keys every target starts with.
BResult<PyRef> target_head(std::string_view target, std::string_view outcome, std::string_view source,
                           bool deterministic, std::string_view requested, std::string_view resolved) {
    PyRef dict = py_dict_new();
    TRY(py_dict_set_str(dict.get(), "target", target));
    TRY(py_dict_set_str(dict.get(), "outcome", outcome));
    TRY(py_dict_set_str(dict.get(), "source", source));
    TRY(py_dict_set_bool(dict.get(), "deterministic", deterministic));
    TRY(py_dict_set_str(dict.get(), "requested_name", requested));
    TRY(py_dict_set_str(dict.get(), "resolved_name", resolved));
    return dict;
}

// Both targets report a registered face alike.
BResult<PyRef> registered_target_to_dict(std::string_view target, std::string_view requested,
                                         std::string_view resolved, const page_analysis::RegisteredFontInfo& face) {
    PyRef dict = TRY(target_head(target, "registered", page_analysis::font_source_kind_name(face.source_kind), true,
                                 requested, resolved));
    TRY(py_dict_set_optional_str(dict.get(), "resolved_file_name", face.file_name));
    TRY(py_dict_set_str(dict.get(), "program_kind", face.cff ? "opentype_cff" : "truetype"));
    PyRef debug = py_dict_new();
    TRY(py_dict_set_str(debug.get(), "source_identifier", face.source_identifier));
    TRY(py_dict_set_object(dict.get(), "debug", std::move(debug)));
    return dict;
}

BResult<PyRef> pdf_target_to_dict(const page_analysis::PdfFontTarget& target) {
    using O = page_analysis::PdfFontOutcome;
    if (target.outcome == O::Registered) {
        return registered_target_to_dict("pdf", target.requested_name, target.resolved_name, *target.face);
    }
    const bool viewer = target.outcome == O::ViewerFallback;
    const std::string_view outcome = viewer ? "viewer_fallback" : target.outcome == O::Base14 ? "base14" : "base14_fallback";
    PyRef dict = TRY(target_head("pdf", outcome, viewer ? "pdf_viewer" : "base14", !viewer, target.requested_name,
                                 target.resolved_name));
    TRY(py_dict_set_object(dict.get(), "resolved_file_name", py_none()));
    TRY(py_dict_set_object(dict.get(), "program_kind", py_none()));
    if (viewer) TRY(py_dict_set_str(dict.get(), "warning", kViewerFallbackWarning));
    return dict;
}

BResult<PyRef> raster_target_to_dict(const page_analysis::RasterFontTarget& target) {
    using O = page_analysis::RasterFontOutcome;
    switch (target.outcome) {
        case O::Registered:
            return registered_target_to_dict("raster_preview", target.requested_name, target.resolved_name,
                                             *target.face);
        case O::SystemFallback: {
            const fonts::SystemFontTraceEntry& match = *target.system_match;
            PyRef dict = TRY(target_head("raster_preview", "system_fallback", "system", false, target.requested_name,
                                         target.resolved_name));
            TRY(py_dict_set_str(dict.get(), "matched_family", match.requested_name));
            TRY(py_dict_set_str(dict.get(), "resolved_file_name", match.file_name));
            TRY(py_dict_set_str_list(dict.get(), "candidate_file_names", target.candidate_file_names));
            PyRef debug = py_dict_new();
            TRY(py_dict_set_string(debug.get(), "resolved_path", lossy_utf8(match.path)));
            TRY(py_dict_set_object(dict.get(), "debug", std::move(debug)));
            TRY(py_dict_set_str(dict.get(), "warning", kSystemFallbackWarning));
            return dict;
        }
        case O::Unresolved: break;
    }
    PyRef dict = TRY(target_head("raster_preview", "unresolved", "unresolved", false, target.requested_name,
                                 target.resolved_name));
    TRY(py_dict_set_object(dict.get(), "resolved_file_name", py_none()));
    TRY(py_dict_set_object(dict.get(), "program_kind", py_none()));
    TRY(py_dict_set_str(dict.get(), "warning", kUnresolvedWarning));
    return dict;
}

struct FontCounts {
    std::uint32_t deterministic = 0, nondeterministic = 0, viewer_fallback = 0, system_fallback = 0, unresolved = 0;
};

BResult<Unit> append_count_warning(PyObject* warnings, std::uint32_t count, std::string_view what) {
    if (count == 0) return Unit{};
    return py_list_append_string(warnings, std::string(what) + " detected for " + std::to_string(count) +
                                               " font request(s)");
}

}  // namespace

BResult<PyRef> render_time_font_resolution_trace(const canvas::Document& document, const fonts::FontRegistry* fonts) {
    PyRef report = TRY(render_time_report_head("quillmark.font_resolution_trace.v1", "render_time_commands"));
    const page_analysis::FontUsage usage = page_analysis::collect_font_usage(document.pages);
    PyRef font_list = py_list_new();
    PyRef warnings = py_list_new();
    FontCounts counts;
    for (const auto& [key, record] : usage.fonts) {
        const page_analysis::PdfFontTarget pdf = page_analysis::pdf_font_target(fonts, key);
        const page_analysis::RasterFontTarget raster = page_analysis::raster_font_target(fonts, key);
        const bool deterministic = pdf.outcome != page_analysis::PdfFontOutcome::ViewerFallback &&
                                   raster.outcome == page_analysis::RasterFontOutcome::Registered;
        PyRef font = py_dict_new();
        TRY(py_dict_set_str(font.get(), "requested_name", key.requested_name));
        TRY(py_dict_set_str(font.get(), "resolved_name", key.resolved_name));
        TRY(py_dict_set_optional_str(font.get(), "fallback_reason", key.fallback_reason));
        TRY(py_dict_set_u32(font.get(), "text_draw_count", record.text_draw_count));
        TRY(py_dict_set_u32(font.get(), "transformed_text_draw_count", record.transformed_text_draw_count));
        TRY(py_dict_set_u32(font.get(), "glyph_run_count", record.glyph_run_count));
        TRY(py_dict_set_optional_str(font.get(), "sample_text", record.sample_text));
        TRY(py_dict_set_object(font.get(), "pdf_target", TRY(pdf_target_to_dict(pdf))));
        TRY(py_dict_set_object(font.get(), "raster_target", TRY(raster_target_to_dict(raster))));
        TRY(py_dict_set_bool(font.get(), "deterministic", deterministic));
        TRY(py_list_append_owned(font_list.get(), std::move(font)));
        count_one(deterministic ? counts.deterministic : counts.nondeterministic);
        if (pdf.outcome == page_analysis::PdfFontOutcome::ViewerFallback) count_one(counts.viewer_fallback);
        if (raster.outcome == page_analysis::RasterFontOutcome::SystemFallback) count_one(counts.system_fallback);
        if (raster.outcome == page_analysis::RasterFontOutcome::Unresolved) count_one(counts.unresolved);
    }
    TRY(append_count_warning(warnings.get(), counts.viewer_fallback, "pdf viewer fallback"));
    TRY(append_count_warning(warnings.get(), counts.system_fallback, "host system raster fallback"));
    TRY(append_count_warning(warnings.get(), counts.unresolved, "unresolved raster font target"));
    if (usage.budget_exhausted) {
        TRY(py_list_append_string(warnings.get(), "font usage walk stopped after " +
                                                      std::to_string(usage.visited_commands) + " commands"));
    }
    PyRef summary = py_dict_new();
    TRY(py_dict_set_u32(summary.get(), "font_count", saturating_u32(usage.fonts.size())));
    TRY(py_dict_set_u32(summary.get(), "deterministic_font_count", counts.deterministic));
    TRY(py_dict_set_u32(summary.get(), "nondeterministic_font_count", counts.nondeterministic));
    TRY(py_dict_set_u32(summary.get(), "pdf_viewer_fallback_count", counts.viewer_fallback));
    TRY(py_dict_set_u32(summary.get(), "raster_system_fallback_count", counts.system_fallback));
    TRY(py_dict_set_u32(summary.get(), "unresolved_target_count", counts.unresolved));
    TRY(py_dict_set_object(report.get(), "summary", std::move(summary)));
    TRY(py_dict_set_object(report.get(), "fonts", std::move(font_list)));
    TRY(py_dict_set_object(report.get(), "warnings", std::move(warnings)));
    return report;
}

}  // namespace qm::boundary
