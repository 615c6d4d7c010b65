#pragma once
// The trace pagination leaves inside the pages: one Meta "__qm_pagination_event" per placement
// attempt ("event=layout|...") and per change of frame or page ("event=transition|..."), each
// ending with the owner fields of the flowable. A change of page is also written to the JIT
// event log as a "jit.page_break" line and counted under "jit.page_break.trigger"; content
// forced into a frame too small for it, as a "jit.known_loss" line with the code
// "CONTENT_OVERFLOW", counted under "jit.known_loss.content_overflow".

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "canvas/canvas.h"
#include "layout/flowable_records.h"
#include "paginate/frame_flow.h"
#include "paginate/page_drawing.h"

namespace qm::trace {
class EventLog;
}

namespace qm::paginate {

inline constexpr std::string_view kMetaPaginationEvent = "__qm_pagination_event";

// The overflow severities the driver gives an overflow; other results carry none.
inline constexpr std::string_view kSeverityFrameAdvance = "frame_advance";
inline constexpr std::string_view kSeverityPageAdvance = "page_advance";
inline constexpr std::string_view kSeverityFatal = "fatal_unplaceable";

// The transition reasons.
inline constexpr std::string_view kTransitionNamedPage = "named_page_transition";
inline constexpr std::string_view kTransitionBreakBefore = "break_before_page";
inline constexpr std::string_view kTransitionBreakBeforeBlank = "break_before_side_blank";
inline constexpr std::string_view kTransitionFrameExhausted = "frame_exhausted";
inline constexpr std::string_view kTransitionFragmentBlank = "fragment_side_blank";
inline constexpr std::string_view kTransitionFrameOverflow = "frame_overflow";
inline constexpr std::string_view kTransitionFlowableSplit = "flowable_split";
inline constexpr std::string_view kTransitionBreakAfter = "break_after_page";
inline constexpr std::string_view kTransitionBreakAfterBlank = "break_after_side_blank";

// What identifies the flowable an event is about.
struct EventSubject {
    std::uint32_t source_order = 0;
    std::uint32_t segment_index = 0;
    std::string_view type_name;
    const layout::MetadataPairs* metadata = nullptr;
};

struct FramePosition {
    std::uint32_t page = 0;
    std::uint32_t frame_index = 0;
};

// "|owner_selector_b64=...|..." from the first entry of each owner key, the values in URL-safe
// base64 without padding; empty when the metadata has none of the keys.
[[nodiscard]] std::string owner_fields_suffix(const layout::MetadataPairs& metadata);

void record_layout_event(PageDrawing& page, const EventSubject& subject, std::uint32_t frame_index,
                         bool is_last_frame, bool placed_on_page_before,
                         const PlacementRecord& record,
                         std::optional<std::string_view> overflow_severity);

void record_page_transition(PageDrawing& page, trace::EventLog* event_log,
                            std::optional<std::uint32_t> doc_id, FramePosition from,
                            FramePosition to, std::string_view reason,
                            const EventSubject& subject);

// Writes the known loss of a placement that forced content taller than the frame into it, when
// there is a log and the record shows such content.
void record_content_overflow(trace::EventLog* event_log, std::optional<std::uint32_t> doc_id,
                             std::uint32_t page, const PlacementRecord& record,
                             const EventSubject& subject);

}  // namespace qm::paginate
