#include "layout/list_item_flowable.h"

#include <utility>

#include "base/panic.h"
#include "canvas/canvas.h"
#include "layout/flowable_kinds.h"

namespace qm::layout {

namespace {

using canvas::pt_add;
using canvas::pt_max;
using canvas::pt_min;
using canvas::pt_sub;

// Baseline alignment may make the item taller than its content by one CSS pixel at most.
const Pt kAlignmentAllowance = canvas::pt_from_milli(750);
// An overflowing item moves both boxes up by this much.
const Pt kOverflowLift = canvas::pt_from_milli(1500);
const Pt kMinimumBodyWidth = canvas::pt_from_milli(1000);

}  // namespace

ListItemFlowable::ListItemFlowable(std::optional<Pt> line_height, BreakHints break_hints, FlowableBox marker,
                                   FlowableBox body, Pt marker_gap, bool marker_inside, bool right_to_left)
    : line_height_(line_height),
      break_hints_(break_hints),
      marker_(std::move(marker)),
      body_(std::move(body)),
      marker_gap_(marker_gap),
      marker_inside_(marker_inside),
      right_to_left_(right_to_left) {
    QM_VERIFY(marker_ != nullptr && body_ != nullptr);
}

ListItemFlowable::Measure ListItemFlowable::measure(Pt avail_w, Pt height_allowance) const {
    const MeasureKey key{avail_w.raw(), height_allowance.raw()};
    if (auto kept = measures_->with_entries([&](auto& entries) -> std::optional<Measure> {
            if (const Measure* found = entries.find(key)) return *found;
            return std::nullopt;
        });
        kept && *kept) {
        return **kept;
    }
    const Measure m = measure_uncached(avail_w, height_allowance);
    measures_->with_entries([&](auto& entries) {
        entries.insert(key, m);
        return true;
    });
    return m;
}

ListItemFlowable::Measure ListItemFlowable::measure_uncached(Pt avail_w, Pt height_allowance) const {
    Measure m;
    const WrapSize marker_size = marker_->wrap(avail_w, canvas::kPtUnbounded);
    m.marker_height = marker_size.height;
    const std::optional<Pt> natural = marker_->natural_width();
    m.marker_width = natural ? pt_max(marker_size.width, pt_min(*natural, avail_w)) : marker_size.width;
    m.body_width = marker_inside_ ? pt_max(pt_sub(pt_sub(avail_w, m.marker_width), marker_gap_), kMinimumBodyWidth)
                                  : avail_w;
    m.body_height = body_->wrap(m.body_width, height_allowance).height;
    m.marker_baseline = marker_->first_baseline(m.marker_width);
    m.body_baseline = body_->first_baseline(m.body_width);
    m.content_height = pt_max(m.marker_height, m.body_height);
    if (line_height_) m.content_height = pt_max(m.content_height, *line_height_);
    if (m.marker_baseline && m.body_baseline) {
        const Pt mb = *m.marker_baseline;
        const Pt bb = *m.body_baseline;
        m.shared_baseline = pt_max(mb, bb);
        const Pt below = pt_max(Pt{}, pt_max(pt_sub(m.marker_height, mb), pt_sub(m.body_height, bb)));
        m.aligned_height = pt_add(m.shared_baseline, below);
        m.overflows = m.content_height < m.aligned_height;
    }
    return m;
}

ListItemFlowable::Offsets ListItemFlowable::offsets(const Measure& m) const {
    Offsets o;
    if (m.marker_baseline && m.body_baseline) {
        o.marker = pt_sub(m.shared_baseline, *m.marker_baseline);
        o.body = pt_sub(m.shared_baseline, *m.body_baseline);
        if (m.overflows) {
            o.marker = pt_sub(o.marker, kOverflowLift);
            o.body = pt_sub(o.body, kOverflowLift);
        }
    } else if (line_height_ && m.marker_height < *line_height_) {
        o.marker = canvas::pt_half_milli(pt_sub(*line_height_, m.marker_height));
    }
    return o;
}

FlowableBox ListItemFlowable::clone_box() const {
    FlowableBox marker = marker_->clone_box();
    return std::make_unique<ListItemFlowable>(line_height_, break_hints_, std::move(marker), body_->clone_box(),
                                              marker_gap_, marker_inside_, right_to_left_);
}

WrapSize ListItemFlowable::wrap(Pt avail_w, Pt avail_h) const {
    const Measure m = measure(avail_w, avail_h);
    if (!m.marker_baseline || !m.body_baseline) return WrapSize{avail_w, m.content_height};
    const Pt capped = pt_min(m.aligned_height, pt_add(m.content_height, kAlignmentAllowance));
    return WrapSize{avail_w, pt_max(m.content_height, capped)};
}

SplitResult ListItemFlowable::split(Pt avail_w, Pt avail_h) const {
    return split_body(avail_w, avail_h, &Flowable::split);
}

SplitResult ListItemFlowable::split_overflowing_first(Pt avail_w, Pt avail_h) const {
    return split_body(avail_w, avail_h, &Flowable::split_overflowing_first);
}

SplitResult ListItemFlowable::split_body(Pt avail_w, Pt avail_h, SplitResult (Flowable::*cut)(Pt, Pt) const) const {
    const Measure m = measure(avail_w, avail_h);
    const Offsets o = offsets(m);
    SplitResult parts = ((*body_).*cut)(m.body_width, pt_sub(avail_h, o.body));
    if (!parts) return std::nullopt;
    FlowableBox first = std::make_unique<ListItemFlowable>(line_height_, break_hints_, marker_->clone_box(),
                                                           std::move(parts->first), marker_gap_, marker_inside_,
                                                           right_to_left_);
    return SplitPair{std::move(first), std::move(parts->rest)};
}

void ListItemFlowable::draw(Canvas& canvas, Pt x, Pt y, Pt w, Pt h) const {
    const Measure m = measure(w, h);
    const Offsets o = offsets(m);
    Pt marker_x = x;
    Pt body_w = w;
    if (marker_inside_) {
        body_w = m.body_width;
        if (right_to_left_) marker_x = pt_sub(pt_add(x, w), m.marker_width);
    } else if (right_to_left_) {
        marker_x = pt_add(pt_add(x, w), marker_gap_);
    } else {
        marker_x = pt_sub(pt_sub(x, m.marker_width), marker_gap_);
    }
    {
        // The marker stands in the first line box.
        const canvas::InlineContentGuard inline_content(canvas);
        marker_->draw(canvas, marker_x, pt_add(y, o.marker), m.marker_width, h);
    }
    body_->draw(canvas, pt_add(x, body_x(m)), pt_add(y, o.body), body_w, h);
}

Pt ListItemFlowable::body_x(const Measure& m) const {
    return marker_inside_ && !right_to_left_ ? pt_add(m.marker_width, marker_gap_) : Pt{};
}

BesideFloats ListItemFlowable::beside_outer_floats(const std::vector<FloatBox>& floats, Pt avail_w) const {
    const Measure m = measure(avail_w, canvas::kPtUnbounded);
    const Pt dx = canvas::pt_neg(body_x(m));
    const Pt dy = canvas::pt_neg(offsets(m).body);
    std::vector<FloatBox> moved;
    moved.reserve(floats.size());
    for (const FloatBox& box : floats) moved.push_back(box.moved(dx, dy));
    BesideFloats body = body_->beside_outer_floats(moved, m.body_width);
    if (!body.in_same_context) return {};
    if (body.copy)
        body.copy = std::make_unique<ListItemFlowable>(line_height_, break_hints_, marker_->clone_box(),
                                                       std::move(body.copy), marker_gap_, marker_inside_,
                                                       right_to_left_);
    return body;
}

std::vector<FloatBox> ListItemFlowable::placed_floats(Pt avail_w, Pt avail_h) const {
    const Measure m = measure(avail_w, avail_h);
    std::vector<FloatBox> boxes = body_->placed_floats(m.body_width, avail_h);
    const Pt dx = body_x(m);
    const Pt dy = offsets(m).body;
    for (FloatBox& box : boxes) box = box.moved(dx, dy);
    return boxes;
}

std::optional<Pt> ListItemFlowable::overflow_end(Pt avail_w, Pt avail_h) const {
    const Measure m = measure(avail_w, avail_h);
    const std::optional<Pt> end = body_->overflow_end(m.body_width, avail_h);
    if (!end) return std::nullopt;
    return pt_add(*end, offsets(m).body);
}

std::optional<VerticalMargins> ListItemFlowable::vertical_margins(Pt avail_w) const {
    const Measure m = measure(avail_w, canvas::kPtUnbounded);
    const std::optional<VerticalMargins> body = body_->vertical_margins(m.body_width);
    // An empty body's margins meet beside the marker's line, which keeps them inside the item.
    if (!body || body->collapses_through) return std::nullopt;
    const Pt body_top = offsets(m).body;
    VerticalMargins through;
    if (body_top == Pt{}) through.top = body->top;
    if (pt_add(body_top, m.body_height) == wrap(avail_w, canvas::kPtUnbounded).height) through.bottom = body->bottom;
    return through;
}

std::vector<FootnoteEntry> ListItemFlowable::footnotes() const {
    std::vector<FootnoteEntry> entries = marker_->footnotes();
    for (FootnoteEntry& entry : body_->footnotes()) entries.push_back(std::move(entry));
    return entries;
}

std::optional<Pt> ListItemFlowable::natural_width() const {
    return with_inside_marker(body_->natural_width(), canvas::kPtUnbounded);
}

std::optional<Pt> ListItemFlowable::min_content_width(Pt avail_w) const {
    return with_inside_marker(body_->min_content_width(avail_w), avail_w);
}

std::optional<Pt> ListItemFlowable::max_content_width(Pt avail_w) const {
    return with_inside_marker(body_->max_content_width(avail_w), avail_w);
}

std::optional<Pt> ListItemFlowable::with_inside_marker(std::optional<Pt> body_width, Pt avail_w) const {
    if (!body_width || !marker_inside_) return body_width;
    const Measure m = measure(avail_w, canvas::kPtUnbounded);
    return pt_add(pt_add(m.marker_width, marker_gap_), pt_max(*body_width, kMinimumBodyWidth));
}

std::optional<Pt> ListItemFlowable::first_baseline(Pt avail_w) const {
    const Measure m = measure(avail_w, canvas::kPtUnbounded);
    if (m.marker_baseline && m.body_baseline) {
        return m.overflows ? pt_sub(m.shared_baseline, kOverflowLift) : m.shared_baseline;
    }
    if (m.marker_baseline) return m.marker_baseline;
    return m.body_baseline;
}

std::string_view ListItemFlowable::type_name() const { return flowable_type_name(FlowableKind::ListItem); }

void ListItemFlowable::drop_own_layouts(std::vector<const Flowable*>& children) const {
    if (MeasureCache* measures = measures_.existing()) measures->clear();
    children.push_back(marker_.get());
    children.push_back(body_.get());
}

}  // namespace qm::layout
