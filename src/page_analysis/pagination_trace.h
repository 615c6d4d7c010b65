#pragma once
// How a document was paginated, read back from the markers its render left in the pages: every
// placement and page or frame change with the flowable and element behind it, the boxes painted
// per page, overlapping boxes and text, how much of each page is covered and which element
// dominates it. Reads only the Document; malformed markers never fail.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "canvas/display_list.h"
#include "fonts/registry.h"
#include "page_analysis/render_text_blocks.h"
#include "trace/pagination_marks.h"

namespace qm::page_analysis {

// The owner carried by the base64 owner fields of a pagination event, decoded as they are.
[[nodiscard]] OwnerInfo owner_from_marker_fields(const trace::MarkerFields& fields);

struct PlacedRect {
    std::optional<float> x, y;
    double width = 0.0, height = 0.0;
};

struct LayoutEventDetail {
    std::optional<std::uint32_t> source_order, segment_index, frame_index;
    std::string flowable_name, result, reason, overflow_severity;
    bool is_last_frame = false, placed_on_page_before = false;
    std::optional<float> avail_w, avail_h, cursor_y_before;
    std::optional<float> frame_x, frame_y, frame_w, frame_h;
    std::optional<float> wrapped_w, wrapped_h;
    std::optional<PlacedRect> placed_rect;  // when both placed sizes are above 0
};

struct TransitionDetail {
    std::uint32_t from_page = 0, to_page = 0;
    std::optional<std::uint32_t> from_frame_index, to_frame_index, source_order, segment_index;
    std::string flowable_name, reason;
    [[nodiscard]] bool changes_page() const { return from_page != to_page; }
};

struct PaginationEvent {
    std::uint32_t event_index = 0;
    std::string event_type;
    std::uint32_t page_index = 0;
    OwnerInfo owner;
    std::optional<LayoutEventDetail> layout;          // type "layout"
    std::optional<TransitionDetail> transition;      // type "transition"
};

struct TextSampleSide {
    std::uint32_t index = 0, command_index = 0;
    std::optional<std::string> top_role;
    std::string text;  // an excerpt
};

struct TextOverlapSample {
    std::uint32_t page_index = 0;
    trace::FlowableBox overlap;
    TextSampleSide a, b;
};

struct NamedCount {
    std::string name;
    std::uint32_t count = 0;
};

enum class OwnerSource : std::uint8_t { None, ContentBox, PageTransitionHint };

struct RankedOwner {
    OwnerInfo owner;
    double score = 0.0;
};

inline constexpr double kLowCoverageRatio = 0.0005;

struct PaginationPage {
    std::uint32_t page_index = 0;
    float width = 0.0f, height = 0.0f;  // the page's own size
    std::optional<std::string> template_name;
    std::uint32_t layout_event_count = 0, event_count = 0, visible_command_count = 0;
    std::uint32_t flowable_bbox_count = 0, flowable_overlap_count = 0;
    std::uint32_t text_block_count = 0, text_overlap_count = 0;
    std::vector<TextOverlapSample> text_overlap_samples;
    double occupied_area_ratio = 0.0;
    bool low_coverage = false;
    RankedOwner dominant_owner;
    OwnerSource dominant_owner_source = OwnerSource::None;
    std::vector<NamedCount> transition_reasons;  // every reason, by name
    std::vector<NamedCount> suspect_flowables;   // the first five names
    std::vector<RankedOwner> owner_candidates;   // the best five
    std::vector<std::string_view> suspect_cause_codes;

    // Worth a layout-collapse entry: overlaps, a page break or low coverage.
    [[nodiscard]] bool troubled() const {
        return flowable_overlap_count > 0 || !transition_reasons.empty() || text_overlap_count > 0 || low_coverage;
    }
};

// Counters saturate at the largest 32-bit value.
struct PaginationTotals {
    std::uint32_t events = 0, transitions = 0, page_transitions = 0, frame_transitions = 0;
    std::uint32_t placements = 0, splits = 0, overflow_events = 0, recoverable_overflows = 0, fatal_overflows = 0;
    std::uint32_t low_coverage_pages = 0, flowable_overlaps = 0, text_overlaps = 0;
};

inline constexpr std::size_t kDocumentTextOverlapSamples = 8;
inline constexpr std::size_t kDocumentSuspectFlowables = 8;

struct PaginationTrace {
    std::vector<PaginationPage> pages;
    std::vector<PaginationEvent> events;
    std::vector<std::uint32_t> page_break_events;  // positions in events of the changes of page
    PaginationTotals totals;
    std::map<std::string, std::uint32_t, std::less<>> reason_counts;    // changes of page
    std::map<std::string, std::uint32_t, std::less<>> flowable_counts;  // splits, overflows, changes of page
};

// `fonts` measures the text blocks; without it every font measures as an unregistered one.
[[nodiscard]] PaginationTrace build_pagination_trace(const canvas::Document& document,
                                                     const fonts::FontRegistry* fonts);

}  // namespace qm::page_analysis
