#include "layout/leader_flowable.h"

#include <algorithm>
#include <utility>

#include "layout/flowable_kinds.h"
#include "text/line_metrics.h"
#include "text/text_measure.h"

namespace qm::layout {

namespace {

// The most copies one leader builds, and the most bytes of repeated text: a leader of text
// without advance in a very wide box would otherwise repeat it billions of times.
constexpr std::uint64_t kMaxLeaderCopies = 65536;
constexpr std::uint64_t kMaxLeaderBytes = 65536;

}  // namespace

LeaderCopies leader_copies(std::int64_t pattern_milli, std::int64_t x_milli, std::int64_t width_milli,
                           std::int64_t origin_milli, std::size_t text_bytes) {
    const i128 p = std::max<std::int64_t>(pattern_milli, 1);
    const i128 phase = ((i128{x_milli} - origin_milli) % p + p) % p;
    const i128 skip = (p - phase) % p;
    const i128 space = std::max<i128>(i128{width_milli} - skip, 0);
    const i128 fit = space / p;
    if (fit < 2) return LeaderCopies{x_milli, width_milli, 1};
    const std::uint64_t byte_cap = text_bytes == 0 ? kMaxLeaderBytes : kMaxLeaderBytes / text_bytes;
    const std::uint64_t cap = std::max<std::uint64_t>(std::min(kMaxLeaderCopies, byte_cap), 1);
    const auto count = static_cast<std::uint64_t>(std::min<i128>(fit - 1, cap));
    return LeaderCopies{static_cast<std::int64_t>(x_milli + skip), static_cast<std::int64_t>(width_milli - skip),
                        count};
}

LeaderFlowable::LeaderFlowable(text::ParagraphStyle style, BreakHints break_hints, std::string text,
                               std::shared_ptr<const fonts::FontRegistry> registry, Pt text_adjust)
    : style_(std::move(style)),
      break_hints_(break_hints),
      text_(std::move(text)),
      registry_(std::move(registry)),
      text_adjust_(text_adjust) {}

FlowableBox LeaderFlowable::clone_box() const { return std::make_unique<LeaderFlowable>(*this); }

text::Paragraph LeaderFlowable::paragraph_of(std::string text) const {
    text::Paragraph paragraph = text::Paragraph::from_text(std::move(text), style_);
    paragraph.font_registry = registry_;
    paragraph.no_wrap = true;
    paragraph.preserve_spaces = true;
    paragraph.decoration_offset = text_adjust_;
    return paragraph;
}

ParagraphFlowable LeaderFlowable::one_copy() const {
    ParagraphFlowable flowable(paragraph_of(text_));
    flowable.set_break_hints(break_hints_);
    return flowable;
}

WrapSize LeaderFlowable::wrap(Pt, Pt) const {
    return WrapSize{Pt{}, canvas::pt_max(text::paragraph_line_height(registry_.get(), style_), Pt{})};
}

void LeaderFlowable::draw_leader(Canvas& canvas, Pt x, Pt y, Pt w, Pt h, Pt leader_origin) const {
    if (w <= Pt{} || text_.empty()) return;
    const text::Paragraph pattern = paragraph_of(text_);
    const LeaderCopies copies =
        leader_copies(canvas::pt_to_milli(text::measure_text_segment(pattern, text_)), canvas::pt_to_milli(x),
                      canvas::pt_to_milli(w), canvas::pt_to_milli(leader_origin), text_.size());
    std::string repeated;
    repeated.reserve(text_.size() * copies.count);
    for (std::uint64_t i = 0; i < copies.count; ++i) repeated += text_;
    ParagraphFlowable flowable(paragraph_of(std::move(repeated)));
    flowable.set_break_hints(break_hints_);
    // The filling dots are typography, not text to read: a layout artifact (ISO 32000-1
    // §14.8.2.2.1).
    canvas::canvas_begin_artifact(canvas, std::string("Layout"));
    flowable.draw(canvas, canvas::pt_from_milli(copies.x_milli), y, canvas::pt_from_milli(copies.width_milli), h);
    canvas::canvas_end_marked_content(canvas);
}

std::optional<Pt> LeaderFlowable::first_baseline(Pt avail_w) const { return one_copy().first_baseline(avail_w); }

std::optional<Pt> LeaderFlowable::inline_baseline(Pt avail_w) const { return one_copy().inline_baseline(avail_w); }

std::optional<Pt> LeaderFlowable::x_height(Pt avail_w) const { return one_copy().x_height(avail_w); }

std::optional<FontVerticalMetrics> LeaderFlowable::font_vertical_metrics(Pt avail_w) const {
    return one_copy().font_vertical_metrics(avail_w);
}

std::string_view LeaderFlowable::type_name() const { return flowable_type_name(FlowableKind::Leader); }

}  // namespace qm::layout
