#pragma once
// BidiFrameFlowable: an inline item inside the bidirectional frame of an inline element, one
// whose unicode-bidi is not normal. Layout and drawing see the item unchanged; the line that
// holds it puts the frame around it when it orders its items. Only framed items carry one.

#include "layout/forwarding_flowable.h"

namespace qm::layout {

class BidiFrameFlowable final : public ForwardingFlowable {
public:
    BidiFrameFlowable(FlowableBox inner, BidiFrame frame);

    std::string_view type_name() const override;
    // The own frame, then those of the inner item.
    void append_bidi_frames(BidiNesting& out) const override;

private:
    FlowableBox rewrap(FlowableBox inner) const override;

    BidiFrame frame_;
};

}  // namespace qm::layout
