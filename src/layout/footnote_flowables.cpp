#include "layout/footnote_flowables.h"

#include <utility>

#include "base/panic.h"
#include "layout/flowable_kinds.h"

namespace qm::layout {

FootnoteCallFlowable::FootnoteCallFlowable(FootnoteEntry footnote, FlowableBox call_mark, Pt raise)
    : footnote_(std::move(footnote)), call_mark_(std::move(call_mark)), raise_(raise) {
    QM_VERIFY(call_mark_ != nullptr && footnote_.body != nullptr);
}

FlowableBox FootnoteCallFlowable::clone_box() const {
    return std::make_unique<FootnoteCallFlowable>(footnote_.clone(), call_mark_->clone_box(), raise_);
}

void FootnoteCallFlowable::draw(Canvas& canvas, Pt x, Pt y, Pt w, Pt h) const {
    call_mark_->draw(canvas, x, canvas::pt_add(y, raise_), w, h);
}

std::vector<FootnoteEntry> FootnoteCallFlowable::footnotes() const {
    std::vector<FootnoteEntry> entries;
    entries.push_back(footnote_.clone());
    return entries;
}

std::string_view FootnoteCallFlowable::type_name() const { return flowable_type_name(FlowableKind::FootnoteCall); }

FlowableBox FootnoteContinuationFlowable::clone_box() const {
    return std::make_unique<FootnoteContinuationFlowable>(clone_footnote_entries(footnotes_));
}

BreakHints FootnoteContinuationFlowable::break_hints() const {
    // A page of its own would leave the carried footnotes alone on it; after them the flow
    // goes on on the same page.
    BreakHints hints;
    hints.break_before = BreakValue::Page;
    return hints;
}

std::string_view FootnoteContinuationFlowable::type_name() const {
    return flowable_type_name(FlowableKind::FootnoteContinuation);
}

}  // namespace qm::layout
