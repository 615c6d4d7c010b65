#include "boundary/reports/pagination_trace_report.h"

#include <cstdint>
#include <optional>

#include "boundary/convert.h"
#include "boundary/reports/owner_dict.h"
#include "boundary/result_builders.h"
#include "page_analysis/pagination_trace.h"
#include "trace/report_frame.h"

namespace qm::boundary {

namespace {

using page_analysis::PaginationPage;

std::optional<double> widened(std::optional<float> value) {
    return value ? std::optional<double>(*value) : std::nullopt;
}

BResult<Unit> set_owner(PyObject* dict, const page_analysis::OwnerInfo& owner) {
    TRY(py_dict_set_object(dict, "owner", TRY(owner_to_dict(owner))));
    return py_dict_set_optional_str(dict, "owner_label", owner.label());
}

BResult<PyRef> size_dict(std::string_view width_key, std::optional<float> width, std::string_view height_key,
                         std::optional<float> height) {
    PyRef dict = py_dict_new();
    TRY(py_dict_set_optional_f64(dict.get(), width_key, widened(width)));
    TRY(py_dict_set_optional_f64(dict.get(), height_key, widened(height)));
    return dict;
}

BResult<PyRef> rect_dict(std::optional<float> x, std::optional<float> y, std::optional<double> w,
                         std::optional<double> h) {
    PyRef dict = py_dict_new();
    TRY(py_dict_set_optional_f64(dict.get(), "x", widened(x)));
    TRY(py_dict_set_optional_f64(dict.get(), "y", widened(y)));
    TRY(py_dict_set_optional_f64(dict.get(), "w", w));
    TRY(py_dict_set_optional_f64(dict.get(), "h", h));
    return dict;
}

BResult<Unit> set_layout(PyObject* dict, const page_analysis::LayoutEventDetail& layout) {
    TRY(py_dict_set_optional_u32(dict, "source_order", layout.source_order));
    TRY(py_dict_set_optional_u32(dict, "segment_index", layout.segment_index));
    TRY(py_dict_set_str(dict, "flowable_name", layout.flowable_name));
    TRY(py_dict_set_optional_u32(dict, "frame_index", layout.frame_index));
    TRY(py_dict_set_bool(dict, "is_last_frame", layout.is_last_frame));
    TRY(py_dict_set_bool(dict, "placed_on_page_before", layout.placed_on_page_before));
    TRY(py_dict_set_str(dict, "result", layout.result));
    TRY(py_dict_set_str(dict, "reason", layout.reason));
    TRY(py_dict_set_str(dict, "overflow_severity", layout.overflow_severity));
    PyRef available = TRY(size_dict("width", layout.avail_w, "height", layout.avail_h));
    TRY(py_dict_set_optional_f64(available.get(), "cursor_y", widened(layout.cursor_y_before)));
    TRY(py_dict_set_object(dict, "available_before", std::move(available)));
    TRY(py_dict_set_object(dict, "frame_rect", TRY(rect_dict(layout.frame_x, layout.frame_y, widened(layout.frame_w),
                                                             widened(layout.frame_h)))));
    TRY(py_dict_set_object(dict, "wrapped_size", TRY(size_dict("width", layout.wrapped_w, "height", layout.wrapped_h))));
    const auto& placed = layout.placed_rect;
    return py_dict_set_object(dict, "placed_rect",
                              placed ? TRY(rect_dict(placed->x, placed->y, placed->width, placed->height)) : py_none());
}

BResult<Unit> set_transition(PyObject* dict, const page_analysis::TransitionDetail& transition) {
    TRY(py_dict_set_u32(dict, "from_page", transition.from_page));
    TRY(py_dict_set_u32(dict, "to_page", transition.to_page));
    TRY(py_dict_set_optional_u32(dict, "from_frame_index", transition.from_frame_index));
    TRY(py_dict_set_optional_u32(dict, "to_frame_index", transition.to_frame_index));
    TRY(py_dict_set_str(dict, "flowable_name", transition.flowable_name));
    TRY(py_dict_set_optional_u32(dict, "source_order", transition.source_order));
    TRY(py_dict_set_optional_u32(dict, "segment_index", transition.segment_index));
    return py_dict_set_str(dict, "reason", transition.reason);
}

BResult<PyRef> event_dict(const page_analysis::PaginationEvent& event) {
    PyRef dict = py_dict_new();
    TRY(py_dict_set_u32(dict.get(), "event_index", event.event_index));
    TRY(py_dict_set_str(dict.get(), "event_type", event.event_type));
    TRY(py_dict_set_u32(dict.get(), "page_index", event.page_index));
    TRY(py_dict_set_u64(dict.get(), "page", std::uint64_t{event.page_index} + 1));
    TRY(set_owner(dict.get(), event.owner));
    if (event.layout) TRY(set_layout(dict.get(), *event.layout));
    if (event.transition) TRY(set_transition(dict.get(), *event.transition));
    return dict;
}

BResult<PyRef> attribution_dict(const page_analysis::PaginationEvent& event) {
    const page_analysis::TransitionDetail& transition = *event.transition;
    PyRef dict = py_dict_new();
    TRY(py_dict_set_u64(dict.get(), "page", std::uint64_t{event.page_index} + 1));
    TRY(py_dict_set_u32(dict.get(), "from_page", transition.from_page));
    TRY(py_dict_set_u32(dict.get(), "to_page", transition.to_page));
    TRY(py_dict_set_str(dict.get(), "reason", transition.reason));
    TRY(py_dict_set_str(dict.get(), "flowable_name", transition.flowable_name));
    TRY(set_owner(dict.get(), event.owner));
    TRY(py_dict_set_optional_u32(dict.get(), "source_order", transition.source_order));
    TRY(py_dict_set_optional_u32(dict.get(), "segment_index", transition.segment_index));
    TRY(py_dict_set_optional_u32(dict.get(), "from_frame_index", transition.from_frame_index));
    TRY(py_dict_set_optional_u32(dict.get(), "to_frame_index", transition.to_frame_index));
    return dict;
}

BResult<PyRef> sample_side_dict(const page_analysis::TextSampleSide& side) {
    PyRef dict = py_dict_new();
    TRY(py_dict_set_u32(dict.get(), "index", side.index));
    TRY(py_dict_set_u32(dict.get(), "command_index", side.command_index));
    TRY(py_dict_set_optional_str(dict.get(), "top_role", side.top_role));
    TRY(py_dict_set_str(dict.get(), "text", side.text));
    return dict;
}

BResult<PyRef> sample_dict(const page_analysis::TextOverlapSample& sample) {
    PyRef dict = py_dict_new();
    TRY(py_dict_set_u64(dict.get(), "page", std::uint64_t{sample.page_index} + 1));
    const trace::FlowableBox& box = sample.overlap;
    TRY(py_dict_set_object(dict.get(), "overlap_bbox", TRY(rect_dict(box.x, box.y, box.width, box.height))));
    TRY(py_dict_set_object(dict.get(), "a", TRY(sample_side_dict(sample.a))));
    TRY(py_dict_set_object(dict.get(), "b", TRY(sample_side_dict(sample.b))));
    return dict;
}

// One {key_name: name, "count": count} dict per entry, at most `limit`.
template <class Entries>
BResult<PyRef> named_counts(const Entries& entries, std::string_view key_name, std::size_t limit = SIZE_MAX) {
    PyRef list = py_list_new();
    std::size_t written = 0;
    for (const auto& [name, count] : entries) {
        if (written++ == limit) break;
        PyRef dict = py_dict_new();
        TRY(py_dict_set_str(dict.get(), key_name, name));
        TRY(py_dict_set_u32(dict.get(), "count", count));
        TRY(py_list_append_owned(list.get(), std::move(dict)));
    }
    return list;
}

std::string_view source_name(page_analysis::OwnerSource source) {
    switch (source) {
        case page_analysis::OwnerSource::ContentBox: return "content_bbox";
        case page_analysis::OwnerSource::PageTransitionHint: return "page_transition_hint";
        case page_analysis::OwnerSource::None: break;
    }
    return "none";
}

BResult<PyRef> candidates_list(const PaginationPage& page) {
    const bool hinted = page.dominant_owner_source == page_analysis::OwnerSource::PageTransitionHint;
    PyRef list = py_list_new();
    for (const page_analysis::RankedOwner& candidate : page.owner_candidates) {
        PyRef dict = py_dict_new();
        TRY(py_dict_set_object(dict.get(), "owner", TRY(owner_to_dict(candidate.owner))));
        TRY(py_dict_set_optional_str(dict.get(), "label", candidate.owner.label()));
        TRY(py_dict_set_f64(dict.get(), "score", candidate.score));
        if (hinted) TRY(py_dict_set_str(dict.get(), "source", "page_transition_hint"));
        TRY(py_list_append_owned(list.get(), std::move(dict)));
    }
    return list;
}

BResult<PyRef> str_list(const std::vector<std::string_view>& texts) {
    PyRef list = py_list_new();
    for (const std::string_view text : texts) TRY(py_list_append_str(list.get(), text));
    return list;
}

// The lists a page record shares with its layout-collapse entry: the same objects.
struct PageLists {
    PyRef transition_reasons, suspect_flowables, owner_candidates, suspect_cause_codes;
};

BResult<Unit> set_dominant_owner(PyObject* dict, const PaginationPage& page) {
    TRY(py_dict_set_object(dict, "dominant_owner", TRY(owner_to_dict(page.dominant_owner.owner))));
    TRY(py_dict_set_optional_str(dict, "dominant_owner_label", page.dominant_owner.owner.label()));
    return Unit{};
}

BResult<PyRef> page_dict(const PaginationPage& page, const PageLists& lists) {
    PyRef dict = py_dict_new();
    TRY(py_dict_set_u32(dict.get(), "page_index", page.page_index));
    TRY(py_dict_set_u64(dict.get(), "page", std::uint64_t{page.page_index} + 1));
    TRY(py_dict_set_f32(dict.get(), "width", page.width));
    TRY(py_dict_set_f32(dict.get(), "height", page.height));
    TRY(py_dict_set_optional_str(dict.get(), "template_name", page.template_name));
    TRY(py_dict_set_u32(dict.get(), "layout_event_count", page.layout_event_count));
    TRY(py_dict_set_u32(dict.get(), "event_count", page.event_count));
    TRY(py_dict_set_u32(dict.get(), "visible_command_count", page.visible_command_count));
    TRY(py_dict_set_u32(dict.get(), "flowable_bbox_count", page.flowable_bbox_count));
    TRY(py_dict_set_u32(dict.get(), "flowable_overlap_count", page.flowable_overlap_count));
    TRY(py_dict_set_u32(dict.get(), "text_block_count", page.text_block_count));
    TRY(py_dict_set_u32(dict.get(), "text_overlap_count", page.text_overlap_count));
    PyRef samples = py_list_new();
    for (const auto& sample : page.text_overlap_samples) TRY(py_list_append_owned(samples.get(), TRY(sample_dict(sample))));
    TRY(py_dict_set_object(dict.get(), "text_overlap_samples", std::move(samples)));
    TRY(py_dict_set_f64(dict.get(), "occupied_area_ratio", page.occupied_area_ratio));
    TRY(py_dict_set_bool(dict.get(), "low_coverage", page.low_coverage));
    TRY(set_dominant_owner(dict.get(), page));
    TRY(py_dict_set_f64(dict.get(), "dominant_owner_score", page.dominant_owner.score));
    TRY(py_dict_set_str(dict.get(), "dominant_owner_source", source_name(page.dominant_owner_source)));
    TRY(py_dict_set_borrowed(dict.get(), "transition_reasons", lists.transition_reasons.get()));
    TRY(py_dict_set_borrowed(dict.get(), "suspect_flowables", lists.suspect_flowables.get()));
    TRY(py_dict_set_borrowed(dict.get(), "owner_candidates", lists.owner_candidates.get()));
    TRY(py_dict_set_borrowed(dict.get(), "suspect_cause_codes", lists.suspect_cause_codes.get()));
    return dict;
}

BResult<PyRef> collapse_entry(const PaginationPage& page, const PageLists& lists) {
    PyRef dict = py_dict_new();
    TRY(py_dict_set_u64(dict.get(), "page", std::uint64_t{page.page_index} + 1));
    TRY(py_dict_set_f64(dict.get(), "occupied_area_ratio", page.occupied_area_ratio));
    TRY(py_dict_set_u32(dict.get(), "visible_command_count", page.visible_command_count));
    TRY(py_dict_set_u32(dict.get(), "flowable_bbox_count", page.flowable_bbox_count));
    TRY(py_dict_set_borrowed(dict.get(), "transition_reasons", lists.transition_reasons.get()));
    TRY(py_dict_set_borrowed(dict.get(), "suspect_flowables", lists.suspect_flowables.get()));
    TRY(set_dominant_owner(dict.get(), page));
    TRY(py_dict_set_str(dict.get(), "dominant_owner_source", source_name(page.dominant_owner_source)));
    TRY(py_dict_set_borrowed(dict.get(), "owner_candidates", lists.owner_candidates.get()));
    TRY(py_dict_set_borrowed(dict.get(), "suspect_cause_codes", lists.suspect_cause_codes.get()));
    return dict;
}

BResult<PyRef> finding(std::string_view code, const PaginationPage& page) {
    PyRef dict = py_dict_new();
    TRY(py_dict_set_str(dict.get(), "code", code));
    TRY(py_dict_set_u64(dict.get(), "page", std::uint64_t{page.page_index} + 1));
    return dict;
}

// The page's findings in a fixed order: low coverage, overprint, text overlap.
BResult<Unit> append_findings(PyObject* warnings, const PaginationPage& page) {
    if (page.low_coverage) {
        PyRef dict = TRY(finding("LOW_COVERAGE_PAGE", page));
        TRY(py_dict_set_u32(dict.get(), "visible_command_count", page.visible_command_count));
        TRY(py_dict_set_u32(dict.get(), "flowable_bbox_count", page.flowable_bbox_count));
        TRY(py_dict_set_f64(dict.get(), "occupied_area_ratio", page.occupied_area_ratio));
        TRY(py_list_append_owned(warnings, std::move(dict)));
    }
    const std::pair<std::string_view, std::uint32_t> overlaps[] = {
        {"FLOWABLE_OVERPRINT", page.flowable_overlap_count}, {"TEXT_OVERLAP", page.text_overlap_count}};
    for (const auto& [code, count] : overlaps) {
        if (count == 0) continue;
        PyRef dict = TRY(finding(code, page));
        TRY(py_dict_set_u32(dict.get(), "overlap_count", count));
        TRY(py_list_append_owned(warnings, std::move(dict)));
    }
    return Unit{};
}

BResult<PyRef> summary_dict(const page_analysis::PaginationTrace& trace) {
    const page_analysis::PaginationTotals& t = trace.totals;
    const std::pair<std::string_view, std::uint64_t> counts[] = {
        {"page_count", trace.pages.size()},
        {"event_count", t.events},
        {"transition_count", t.transitions},
        {"page_transition_count", t.page_transitions},
        {"frame_transition_count", t.frame_transitions},
        {"placement_count", t.placements},
        {"split_count", t.splits},
        {"overflow_event_count", t.overflow_events},
        {"recoverable_overflow_count", t.recoverable_overflows},
        {"fatal_overflow_count", t.fatal_overflows},
        {"low_coverage_page_count", t.low_coverage_pages},
        {"flowable_overlap_count", t.flowable_overlaps},
        {"text_overlap_count", t.text_overlaps},
    };
    PyRef dict = py_dict_new();
    for (const auto& [key, count] : counts) TRY(py_dict_set_u64(dict.get(), key, count));
    TRY(py_dict_set_bool(dict.get(), "layout_collapse_detected", t.low_coverage_pages > 0));
    return dict;
}

}  // namespace

BResult<PyRef> render_time_pagination_trace(const canvas::Document& document, const fonts::FontRegistry* fonts) {
    PyRef report = py_dict_new();
    TRY(py_dict_set_str(report.get(), "schema", "quillmark.pagination_trace.v1"));
    TRY(py_dict_set_u32(report.get(), "schema_version", trace::kTraceSchemaVersion));
    TRY(py_dict_set_str(report.get(), "extractor", "render_time_layout"));
    TRY(py_dict_set_str(report.get(), "source", "engine_doc_template"));
    const page_analysis::PaginationTrace trace = page_analysis::build_pagination_trace(document, fonts);

    PyRef pages = py_list_new(), warnings = py_list_new(), samples = py_list_new(), collapses = py_list_new();
    std::size_t sample_count = 0;
    std::uint64_t collapse_count = 0;
    for (const PaginationPage& page : trace.pages) {
        const PageLists lists{TRY(named_counts(page.transition_reasons, "reason")),
                              TRY(named_counts(page.suspect_flowables, "flowable_name")),
                              TRY(candidates_list(page)), TRY(str_list(page.suspect_cause_codes))};
        for (const auto& sample : page.text_overlap_samples) {
            if (sample_count == page_analysis::kDocumentTextOverlapSamples) break;
            TRY(py_list_append_owned(samples.get(), TRY(sample_dict(sample))));
            ++sample_count;
        }
        TRY(append_findings(warnings.get(), page));
        PyRef record = TRY(page_dict(page, lists));
        if (page.troubled()) {
            TRY(py_list_append_owned(collapses.get(), TRY(collapse_entry(page, lists))));
            ++collapse_count;
        }
        TRY(py_list_append_owned(pages.get(), std::move(record)));
    }
    PyRef events = py_list_new(), attributions = py_list_new();
    for (const page_analysis::PaginationEvent& event : trace.events) {
        TRY(py_list_append_owned(events.get(), TRY(event_dict(event))));
    }
    for (const std::uint32_t position : trace.page_break_events) {
        TRY(py_list_append_owned(attributions.get(), TRY(attribution_dict(trace.events[position]))));
    }

    TRY(py_dict_set_bool(report.get(), "ok", true));
    PyRef page_size = py_dict_new();
    TRY(py_dict_set_f32(page_size.get(), "width", canvas::pt_to_f32(document.page_size.width)));
    TRY(py_dict_set_f32(page_size.get(), "height", canvas::pt_to_f32(document.page_size.height)));
    TRY(py_dict_set_object(report.get(), "page_size", std::move(page_size)));
    TRY(py_dict_set_object(report.get(), "pages", std::move(pages)));
    TRY(py_dict_set_object(report.get(), "events", std::move(events)));
    TRY(py_dict_set_object(report.get(), "page_break_attribution", std::move(attributions)));
    TRY(py_dict_set_object(report.get(), "text_overlap_samples", std::move(samples)));
    TRY(py_dict_set_object(report.get(), "summary", TRY(summary_dict(trace))));
    PyRef collapse = py_dict_new();
    TRY(py_dict_set_bool(collapse.get(), "detected", trace.totals.low_coverage_pages > 0));
    TRY(py_dict_set_u64(collapse.get(), "page_count", collapse_count));
    TRY(py_dict_set_object(collapse.get(), "pages", std::move(collapses)));
    TRY(py_dict_set_object(report.get(), "layout_collapse_diagnostics", std::move(collapse)));
    TRY(py_dict_set_object(report.get(), "dominant_break_triggers", TRY(named_counts(trace.reason_counts, "reason"))));
    TRY(py_dict_set_object(report.get(), "suspect_flowables",
                           TRY(named_counts(trace.flowable_counts, "flowable_name", page_analysis::kDocumentSuspectFlowables))));
    TRY(py_dict_set_object(report.get(), "warnings", std::move(warnings)));
    TRY(py_dict_set_u64(report.get(), "generated_at_unix_ms", trace::unix_ms_now()));
    return report;
}

}  // namespace qm::boundary
