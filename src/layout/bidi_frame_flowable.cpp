#include "layout/bidi_frame_flowable.h"

#include "layout/flowable_kinds.h"

namespace qm::layout {

BidiFrameFlowable::BidiFrameFlowable(FlowableBox inner, BidiFrame frame)
    : ForwardingFlowable(std::move(inner), QuestionSet::all()), frame_(frame) {}

std::string_view BidiFrameFlowable::type_name() const { return flowable_type_name(FlowableKind::BidiFrame); }

void BidiFrameFlowable::append_bidi_frames(BidiNesting& out) const {
    out.push_back(frame_);
    ForwardingFlowable::append_bidi_frames(out);
}

FlowableBox BidiFrameFlowable::rewrap(FlowableBox inner) const {
    return std::make_unique<BidiFrameFlowable>(std::move(inner), frame_);
}

}  // namespace qm::layout
