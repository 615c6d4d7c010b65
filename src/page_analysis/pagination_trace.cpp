#include "page_analysis/pagination_trace.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "base/keyword_text.h"
#include "base/numeric.h"
#include "canvas/canvas.h"
#include "fonts/font_text.h"
#include "paginate/page_template.h"
#include "paginate/pagination_events.h"

namespace qm::page_analysis {

namespace {

constexpr std::string_view kSideBlankSuffix = "_side_blank";
constexpr std::size_t kPageCandidates = 5;
constexpr std::size_t kPageSuspectFlowables = 5;

void add_one(std::uint32_t& counter) { counter = saturating_add(counter, 1U); }

template <class Map>
void add_one(Map& counts, std::string_view name) {
    auto found = counts.find(name);
    if (found == counts.end()) found = counts.emplace(std::string(name), 0U).first;
    add_one(found->second);
}

bool is_visible(canvas::CommandKind kind) {
    using K = canvas::CommandKind;
    switch (kind) {
        case K::ApplyBackdropFilter: case K::ShadingFill: case K::Fill: case K::FillEvenOdd: case K::Stroke:
        case K::FillStroke: case K::FillStrokeEvenOdd: case K::DrawString: case K::DrawStringTransformed:
        case K::DrawGlyphRun: case K::DrawSyntheticBoldGlyphRun: case K::DrawImage: case K::DrawForm:
        case K::DrawFilteredForm:
            return true;
        default:
            return false;
    }
}

std::string text_or(const trace::MarkerFields& fields, std::string_view name, std::string_view fallback) {
    return std::string(fields.text(name).value_or(fallback));
}

// Negative and NaN sides count as 0; the product is taken in double precision.
double box_area(float width, float height) {
    return static_cast<double>(positive_extent(0.0f, width)) * positive_extent(0.0f, height);
}

template <class Number>
struct Candidate {
    OwnerInfo owner;  // the first owner credited under the key
    Number weight{};
};

using AreaCandidates = std::map<std::string, Candidate<double>, std::less<>>;
using HintCandidates = std::map<std::string, Candidate<std::uint32_t>, std::less<>>;

template <class Number>
Candidate<Number>& candidate_for(std::map<std::string, Candidate<Number>, std::less<>>& candidates,
                                 const std::string& key, const OwnerInfo& owner) {
    auto found = candidates.find(key);
    if (found == candidates.end()) found = candidates.emplace(key, Candidate<Number>{owner, Number{}}).first;
    return found->second;
}

void credit_area(AreaCandidates& candidates, const OwnerInfo& owner, double weight) {
    const auto& key = owner.key();
    if (!key) return;
    candidate_for(candidates, *key, owner).weight += std::max(weight, 0.0);
}

// The heaviest candidate, ties going to the key that sorts last; then the best `limit` by
// weight, ties in key order.
template <class Number>
std::pair<std::optional<RankedOwner>, std::vector<RankedOwner>> rank(
    const std::map<std::string, Candidate<Number>, std::less<>>& candidates) {
    std::optional<RankedOwner> best;
    std::vector<RankedOwner> ranked;
    for (const auto& [key, candidate] : candidates) {
        const auto weight = static_cast<double>(candidate.weight);
        if (!best || weight >= best->score) best = RankedOwner{candidate.owner, weight};
        ranked.push_back({candidate.owner, weight});
    }
    std::stable_sort(ranked.begin(), ranked.end(),
                     [](const RankedOwner& a, const RankedOwner& b) { return a.score > b.score; });
    if (ranked.size() > kPageCandidates) ranked.resize(kPageCandidates);
    return {std::move(best), std::move(ranked)};
}

struct PageState {
    std::uint32_t page_index = 0;
    OwnerInfo owner;
    std::vector<OwnerInfo> scopes;
    PaginationPage record;
    std::vector<trace::FlowableBox> boxes;
    AreaCandidates area_candidates;
    std::map<std::string, std::uint32_t, std::less<>> reason_counts;
    std::map<std::string, std::uint32_t, std::less<>> flowable_counts;
};

class TraceBuilder {
public:
    explicit TraceBuilder(const fonts::FontRegistry* fonts) : fonts_(fonts) {}

    void add_page(const canvas::Document& document, std::size_t index) {
        const canvas::Page& page = document.pages[index];
        const auto [info, scan] = collect_page_text_blocks(document, page, fonts_);
        PageState state;
        state.page_index = saturating_u32(index);
        state.record.page_index = state.page_index;
        state.record.width = canvas::pt_to_f32(info.width);
        state.record.height = canvas::pt_to_f32(info.height);
        for (const canvas::CanvasCommand& command : page.commands) {
            if (is_visible(command.kind())) add_one(state.record.visible_command_count);
            if (const auto* meta = command.get_if<canvas::Meta>()) read_marker(state, *meta);
        }
        finish_page(state, scan.blocks);
    }

    PaginationTrace finish() && { return std::move(trace_); }

private:
    void read_marker(PageState& state, const canvas::Meta& meta) {
        if (meta.key == canvas::kMetaBbox) {
            const auto box = trace::parse_bbox_marker(meta.value);
            if (!box) return;
            const double area = box_area(box->width, box->height);
            credit_area(state.area_candidates, state.owner, std::isnan(area) ? 1.0 : std::max(area, 1.0));
            state.boxes.push_back(*box);
        } else if (meta.key == paginate::kMetaPageTemplate) {
            state.record.template_name = meta.value;
        } else if (meta.key == kScopeBeginMarker) {
            state.scopes.push_back(state.owner);
        } else if (meta.key == kScopeEndMarker) {
            state.owner = state.scopes.empty() ? OwnerInfo{} : std::move(state.scopes.back());
            if (!state.scopes.empty()) state.scopes.pop_back();
        } else if (meta.key == paginate::kMetaPaginationEvent) {
            read_event(state, trace::MarkerFields::parse(meta.value));
        } else {
            state.owner.apply_marker(meta.key, meta.value);
        }
    }

    void read_event(PageState& state, const trace::MarkerFields& fields) {
        PaginationEvent event;
        event.event_index = trace_.totals.events;
        event.event_type = text_or(fields, "event", "unknown");
        event.page_index = state.page_index;
        event.owner = owner_from_marker_fields(fields);
        if (event.event_type == "layout") {
            add_one(state.record.layout_event_count);
            event.layout = read_layout(state, fields);
        } else if (event.event_type == "transition") {
            event.transition = read_transition(state, fields, event.owner);
            if (event.transition->changes_page()) trace_.page_break_events.push_back(saturating_u32(trace_.events.size()));
        }
        trace_.events.push_back(std::move(event));
        add_one(trace_.totals.events);
        add_one(state.record.event_count);
    }

    LayoutEventDetail read_layout(PageState& state, const trace::MarkerFields& fields) {
        LayoutEventDetail layout;
        layout.source_order = fields.count("source_order");
        layout.segment_index = fields.count("segment_index");
        layout.flowable_name = text_or(fields, "flowable", "unknown");
        layout.frame_index = fields.count("frame_index");
        layout.is_last_frame = fields.flag("is_last_frame");
        layout.placed_on_page_before = fields.flag("placed_on_page_before");
        layout.result = text_or(fields, "result", "unknown");
        layout.reason = text_or(fields, "reason", "unknown");
        layout.overflow_severity = text_or(fields, "overflow_severity", "none");
        layout.avail_w = fields.length("avail_w");
        layout.avail_h = fields.length("avail_h");
        layout.cursor_y_before = fields.length("cursor_y_before");
        layout.frame_x = fields.length("frame_x");
        layout.frame_y = fields.length("frame_y");
        layout.frame_w = fields.length("frame_w");
        layout.frame_h = fields.length("frame_h");
        layout.wrapped_w = fields.length("wrapped_w");
        layout.wrapped_h = fields.length("wrapped_h");
        const std::int64_t placed_w = fields.integer("placed_w").value_or(0);
        const std::int64_t placed_h = fields.integer("placed_h").value_or(0);
        if (placed_w > 0 && placed_h > 0) {
            layout.placed_rect = PlacedRect{fields.length("placed_x"), fields.length("placed_y"),
                                            static_cast<double>(placed_w) / 1000.0,
                                            static_cast<double>(placed_h) / 1000.0};
        }
        PaginationTotals& totals = trace_.totals;
        if (layout.result == "split") {
            add_one(totals.splits);
            add_one(state.flowable_counts, layout.flowable_name);
            add_one(trace_.flowable_counts, layout.flowable_name);
        } else if (layout.result == "placed") {
            add_one(totals.placements);
        } else if (layout.result == "overflow") {
            add_one(totals.overflow_events);
            add_one(state.flowable_counts, layout.flowable_name);
            add_one(trace_.flowable_counts, layout.flowable_name);
            add_one(layout.overflow_severity == paginate::kSeverityFatal ? totals.fatal_overflows
                                                                          : totals.recoverable_overflows);
        }
        return layout;
    }

    TransitionDetail read_transition(PageState& state, const trace::MarkerFields& fields, const OwnerInfo& owner) {
        const std::uint32_t page_number = saturating_add(state.page_index, 1U);
        TransitionDetail transition;
        transition.from_page = fields.count("from_page").value_or(page_number);
        transition.to_page = fields.count("to_page").value_or(page_number);
        transition.from_frame_index = fields.count("from_frame_index");
        transition.to_frame_index = fields.count("to_frame_index");
        transition.flowable_name = text_or(fields, "flowable", "unknown");
        transition.source_order = fields.count("source_order");
        transition.segment_index = fields.count("segment_index");
        transition.reason = text_or(fields, "reason", "unknown");
        PaginationTotals& totals = trace_.totals;
        add_one(totals.transitions);
        if (!transition.changes_page()) {
            add_one(totals.frame_transitions);
            return transition;
        }
        add_one(totals.page_transitions);
        add_one(trace_.reason_counts, transition.reason);
        add_one(state.reason_counts, transition.reason);
        add_one(state.flowable_counts, transition.flowable_name);
        add_one(trace_.flowable_counts, transition.flowable_name);
        if (const auto& key = owner.key()) add_one(candidate_for(page_hints_[transition.to_page], *key, owner).weight);
        return transition;
    }

    void finish_page(PageState& state, const std::vector<RenderTextBlock>& blocks) {
        PaginationPage& record = state.record;
        PaginationTotals& totals = trace_.totals;
        record.flowable_bbox_count = saturating_u32(state.boxes.size());
        record.flowable_overlap_count = trace::count_flowable_overlaps(state.boxes);
        totals.flowable_overlaps = saturating_add(totals.flowable_overlaps, record.flowable_overlap_count);

        std::vector<trace::TextExtent> extents;
        extents.reserve(blocks.size());
        for (const RenderTextBlock& block : blocks) extents.push_back({block.x0, block.y0, block.x1, block.y1});
        const trace::TextOverlaps overlaps = trace::find_text_overlaps(extents);
        record.text_block_count = saturating_u32(blocks.size());
        record.text_overlap_count = overlaps.count;
        totals.text_overlaps = saturating_add(totals.text_overlaps, overlaps.count);
        for (const trace::TextOverlapPair& pair : overlaps.samples) {
            record.text_overlap_samples.push_back(
                {state.page_index, pair.overlap, sample_side(blocks[pair.first]), sample_side(blocks[pair.second])});
        }
        for (const RenderTextBlock& block : blocks) {
            const double area = box_area(block.x1 - block.x0, block.y1 - block.y0);
            const double weight =
                area > 0.0 ? area : static_cast<double>(fonts::utf8_char_count(trim_white_space(block.text)));
            credit_area(state.area_candidates, block.owner, std::max(weight, 1.0));
        }

        double covered = 0.0;
        for (const trace::FlowableBox& box : state.boxes) covered += box_area(box.width, box.height);
        const double page_area = box_area(record.width, record.height);
        record.occupied_area_ratio = page_area > 0.0 ? std::clamp(covered / page_area, 0.0, 1.0) : 0.0;

        // A page left blank on purpose for a left or right page break is not a collapse.
        const bool side_blank = std::any_of(state.reason_counts.begin(), state.reason_counts.end(),
                                            [](const auto& entry) { return entry.first.ends_with(kSideBlankSuffix); });
        const bool small = record.occupied_area_ratio < kLowCoverageRatio;
        record.low_coverage = (record.visible_command_count == 0 && !side_blank) || (!state.boxes.empty() && small);
        if (record.low_coverage) add_one(totals.low_coverage_pages);

        rank_owners(state);
        for (const auto& [reason, count] : state.reason_counts) record.transition_reasons.push_back({reason, count});
        for (const auto& [name, count] : state.flowable_counts) {
            if (record.suspect_flowables.size() == kPageSuspectFlowables) break;
            record.suspect_flowables.push_back({name, count});
        }
        if (record.low_coverage && small) record.suspect_cause_codes.push_back("content_collapsed_into_small_region");
        if (record.low_coverage && record.visible_command_count > 0) {
            record.suspect_cause_codes.push_back("root_or_wrapper_sizing_mismatch");
        }
        if (state.reason_counts.contains(paginate::kTransitionFrameOverflow)) {
            record.suspect_cause_codes.push_back("overflow_clipping_or_unbreakable_flowable");
        }
        if (record.flowable_overlap_count > 0) record.suspect_cause_codes.push_back("absolute_or_out_of_flow_overlap");
        if (record.text_overlap_count > 0) record.suspect_cause_codes.push_back("text_collision");
        trace_.pages.push_back(std::move(record));
    }

    void rank_owners(PageState& state) {
        PaginationPage& record = state.record;
        if (!state.area_candidates.empty()) {
            auto [best, ranked] = rank(state.area_candidates);
            record.dominant_owner = std::move(*best);
            record.dominant_owner_source = OwnerSource::ContentBox;
            record.owner_candidates = std::move(ranked);
            return;
        }
        const auto hints = page_hints_.find(saturating_add(state.page_index, 1U));
        if (hints == page_hints_.end() || hints->second.empty()) return;
        auto [best, ranked] = rank(hints->second);
        record.dominant_owner = std::move(*best);
        record.dominant_owner_source = OwnerSource::PageTransitionHint;
        record.owner_candidates = std::move(ranked);
    }

    static TextSampleSide sample_side(const RenderTextBlock& block) {
        return {block.index, block.command_index, block.top_role, trace::text_excerpt(block.text)};
    }

    const fonts::FontRegistry* fonts_;
    PaginationTrace trace_;
    // Owners of the page transitions into each page, by page number.
    std::map<std::uint32_t, HintCandidates> page_hints_;
};

}  // namespace

OwnerInfo owner_from_marker_fields(const trace::MarkerFields& fields) {
    static constexpr std::pair<std::string_view, std::optional<std::string> OwnerInfo::*> kFields[] = {
        {"owner_selector_b64", &OwnerInfo::selector}, {"owner_dom_path_b64", &OwnerInfo::dom_path},
        {"owner_role_b64", &OwnerInfo::role},         {"owner_component_b64", &OwnerInfo::component},
        {"owner_tag_b64", &OwnerInfo::tag},           {"owner_id_b64", &OwnerInfo::id},
        {"owner_classes_b64", &OwnerInfo::classes},
    };
    OwnerInfo owner;
    for (const auto& [name, field] : kFields) owner.*field = fields.base64_text(name);
    return owner;
}

PaginationTrace build_pagination_trace(const canvas::Document& document, const fonts::FontRegistry* fonts) {
    TraceBuilder builder(fonts);
    for (std::size_t i = 0; i < document.pages.size(); ++i) builder.add_page(document, i);
    return std::move(builder).finish();
}

}  // namespace qm::page_analysis
