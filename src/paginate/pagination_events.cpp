#include "paginate/pagination_events.h"

#include <array>
#include <span>
#include <utility>

#include "base/base64.h"
#include "base/decimal_text.h"
#include "trace/event_log.h"
#include "trace/json_line.h"

namespace qm::paginate {

namespace {

struct OwnerField {
    std::string_view field;
    std::string_view key;
};

constexpr std::array<OwnerField, 7> kOwnerFields{{
    {"owner_selector_b64", "qm.owner.selector"},
    {"owner_dom_path_b64", "qm.owner.dom_path"},
    {"owner_role_b64", "qm.owner.role"},
    {"owner_component_b64", "qm.owner.component"},
    {"owner_tag_b64", "qm.owner.tag"},
    {"owner_id_b64", "qm.owner.id"},
    {"owner_classes_b64", "qm.owner.classes"},
}};

void append_field(std::string& out, std::string_view name, std::string_view value) {
    out += '|';
    out += name;
    out += '=';
    out += value;
}

void append_count(std::string& out, std::string_view name, std::uint32_t value) {
    append_field(out, name, std::to_string(value));
}

void append_flag(std::string& out, std::string_view name, bool value) {
    append_field(out, name, value ? "1" : "0");
}

void append_length(std::string& out, std::string_view name, Pt value) {
    append_field(out, name, canvas::format_i64_decimal(canvas::pt_to_milli(value)));
}

std::string suffix_of(const EventSubject& subject) {
    return subject.metadata ? owner_fields_suffix(*subject.metadata) : std::string();
}

}  // namespace

std::string owner_fields_suffix(const layout::MetadataPairs& metadata) {
    std::string suffix;
    for (const OwnerField& owner : kOwnerFields) {
        for (const auto& [key, value] : metadata) {
            if (key != owner.key) continue;
            const auto* bytes = reinterpret_cast<const std::uint8_t*>(value.data());
            append_field(suffix, owner.field,
                         base64_encode(std::span(bytes, value.size()), kBase64UrlSafe, false));
            break;
        }
    }
    return suffix;
}

void record_layout_event(PageDrawing& page, const EventSubject& subject, std::uint32_t frame_index,
                         bool is_last_frame, bool placed_on_page_before,
                         const PlacementRecord& record,
                         std::optional<std::string_view> overflow_severity) {
    std::string text = "event=layout";
    text.reserve(512);
    append_count(text, "source_order", subject.source_order);
    append_count(text, "segment_index", subject.segment_index);
    append_field(text, "flowable", subject.type_name);
    append_count(text, "frame_index", frame_index);
    append_flag(text, "is_last_frame", is_last_frame);
    append_flag(text, "placed_on_page_before", placed_on_page_before);
    append_field(text, "result", placement_result_name(record.result));
    append_field(text, "reason", record.reason.value_or(std::string_view()));
    append_field(text, "overflow_severity", overflow_severity.value_or("none"));
    append_length(text, "cursor_y_before", record.cursor_y_before);
    append_length(text, "avail_w", record.avail_w);
    append_length(text, "avail_h", record.avail_h);
    append_length(text, "frame_x", record.frame_x);
    append_length(text, "frame_y", record.frame_y);
    append_length(text, "frame_w", record.frame_w);
    append_length(text, "frame_h", record.frame_h);
    append_length(text, "wrapped_w", record.wrapped_w);
    append_length(text, "wrapped_h", record.wrapped_h);
    const Rect placed = record.placed.value_or(Rect{});
    append_length(text, "placed_x", placed.x);
    append_length(text, "placed_y", placed.y);
    append_length(text, "placed_w", placed.width);
    append_length(text, "placed_h", placed.height);
    text += suffix_of(subject);
    page.meta(kMetaPaginationEvent, std::move(text));
}

void record_page_transition(PageDrawing& page, trace::EventLog* event_log,
                            std::optional<std::uint32_t> doc_id, FramePosition from,
                            FramePosition to, std::string_view reason,
                            const EventSubject& subject) {
    std::string text = "event=transition";
    append_count(text, "from_page", from.page);
    append_count(text, "to_page", to.page);
    append_count(text, "from_frame_index", from.frame_index);
    append_count(text, "to_frame_index", to.frame_index);
    append_field(text, "reason", reason);
    append_field(text, "flowable", subject.type_name);
    append_count(text, "source_order", subject.source_order);
    append_count(text, "segment_index", subject.segment_index);
    text += suffix_of(subject);
    page.meta(kMetaPaginationEvent, std::move(text));
    if (event_log == nullptr) return;
    event_log->write_line(trace::JsonLine("jit.page_break")
                              .number_or_null("doc_id", doc_id)
                              .text("code", "PAGE_BREAK_TRIGGER")
                              .text("reason", reason)
                              .number("from_page", from.page)
                              .number("to_page", to.page)
                              .number("frame_index", from.frame_index)
                              .text("flowable", subject.type_name)
                              .finish());
    event_log->add_count("jit.page_break.trigger", 1);
}

void record_content_overflow(trace::EventLog* event_log, std::optional<std::uint32_t> doc_id,
                             std::uint32_t page, const PlacementRecord& record,
                             const EventSubject& subject) {
    if (event_log == nullptr || record.reason != kReasonForcedFullFrame || record.wrapped_h <= record.avail_h) return;
    event_log->write_line(trace::JsonLine("jit.known_loss")
                              .number_or_null("doc_id", doc_id)
                              .text("code", "CONTENT_OVERFLOW")
                              .number("page", page)
                              .text("flowable", subject.type_name)
                              .raw("height", format_fixed_f32(canvas::pt_to_f32(record.wrapped_h), 3))
                              .raw("room", format_fixed_f32(canvas::pt_to_f32(record.avail_h), 3))
                              .finish());
    event_log->add_count("jit.known_loss.content_overflow", 1);
}

}  // namespace qm::paginate
