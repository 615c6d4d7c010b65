#pragma once
// HiddenContentFlowable: the content of an element hidden from assistive technology. Layout and
// painting see the content unchanged; in tagged output it is an artifact with no structure
// element, wherever its parts are painted.

#include "layout/forwarding_flowable.h"

namespace qm::layout {

class HiddenContentFlowable final : public ForwardingFlowable {
public:
    explicit HiddenContentFlowable(FlowableBox inner);

    std::string_view type_name() const override;

    void draw(Canvas& canvas, Pt x, Pt y, Pt w, Pt h) const override;
    void draw_stretched_height(Canvas& canvas, Pt x, Pt y, Pt w, Pt h) const override;
    void draw_stretched(Canvas& canvas, Pt x, Pt y, Pt w, Pt h, bool stretch_height) const override;
    void draw_stretched_with_basis(Canvas& canvas, Pt x, Pt y, Pt w, Pt percent_base, Pt h,
                                   bool stretch_height) const override;
    void draw_fixed_height(Canvas& canvas, Pt x, Pt y, Pt w, Pt h) const override;
    void draw_leader(Canvas& canvas, Pt x, Pt y, Pt w, Pt h, Pt leader_origin) const override;
    void draw_line_end_space(Canvas& canvas, Pt line_end, Pt baseline, bool rtl) const override;

private:
    FlowableBox rewrap(FlowableBox inner) const override;
};

}  // namespace qm::layout
