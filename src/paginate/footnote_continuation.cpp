#include "paginate/footnote_continuation.h"

#include <algorithm>
#include <memory>
#include <utility>

#include "layout/flowable_kinds.h"
#include "paginate/footnote_area.h"

namespace qm::paginate {

using canvas::Pt;
using layout::FootnoteEntry;

FootnoteContinuationFlowable::FootnoteContinuationFlowable(std::vector<FootnoteEntry> entries)
    : entries_(std::move(entries)) {}

layout::FlowableBox FootnoteContinuationFlowable::clone_box() const {
    return std::make_unique<FootnoteContinuationFlowable>(layout::clone_footnote_entries(entries_));
}

layout::WrapSize FootnoteContinuationFlowable::wrap(Pt avail_w, Pt) const {
    return layout::WrapSize{canvas::pt_max(avail_w, Pt{}),
                            stacked_footnotes_height(entries_, avail_w)};
}

layout::SplitResult FootnoteContinuationFlowable::split(Pt avail_w, Pt avail_h) const {
    if (entries_.size() < 2) return std::nullopt;
    // The first part keeps the area settings of the first entry; the rest starts a fresh area
    // with the same rule.
    const std::size_t count =
        std::min(fitting_footnote_count(entries_, avail_w, avail_h), entries_.size() - 1);
    if (count == 0) return std::nullopt;
    std::vector<FootnoteEntry> first;
    for (std::size_t index = 0; index < count; ++index) first.push_back(entries_[index].clone());
    std::vector<FootnoteEntry> rest;
    for (std::size_t index = count; index < entries_.size(); ++index) {
        rest.push_back(entries_[index].clone());
    }
    const FootnoteEntry& settings = entries_.front();
    rest.front().rule_thickness = settings.rule_thickness;
    rest.front().rule_color = settings.rule_color;
    rest.front().rule_gap = settings.rule_gap;
    rest.front().draw_rule = settings.draw_rule;
    return layout::SplitPair{std::make_unique<FootnoteContinuationFlowable>(std::move(first)),
                             std::make_unique<FootnoteContinuationFlowable>(std::move(rest))};
}

void FootnoteContinuationFlowable::draw(canvas::Canvas& canvas, Pt x, Pt y, Pt w, Pt) const {
    draw_footnote_entries(entries_, canvas, x, y, w);
}

layout::BreakHints FootnoteContinuationFlowable::break_hints() const {
    layout::BreakHints hints;
    hints.break_before = layout::BreakValue::Page;
    hints.break_after = layout::BreakValue::Page;
    return hints;
}

std::string_view FootnoteContinuationFlowable::type_name() const {
    return layout::flowable_type_name(layout::FlowableKind::FootnoteContinuation);
}

}  // namespace qm::paginate
