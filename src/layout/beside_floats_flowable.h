#pragma once
// An in-flow block laid out around the floats beside it (CSS 2.1 §9.5): the parts of the block
// that start beside floats are laid out in the room the floats leave and moved past the floats
// on the left, the part below them takes the full width again. The block flow builds one when it
// meets floats, draws it in the block's place and cuts it across pages; the parts are cuts of
// the block itself, so every line, footnote and decoration is still there.

#include <optional>
#include <vector>

#include "layout/container_children.h"
#include "layout/flowable.h"

namespace qm::layout {

class BesideFloatsFlowable final : public Flowable {
public:
    // One part, drawn `shift` right of the block's left edge, `width` wide; none is a gap left
    // where the room beside a float is too short for the next line. `from_here` is the block's
    // content from this part on, whole, that the part shows the start of.
    struct Part {
        SharedFlowable flowable;
        Pt shift;
        Pt width;
        Pt height;
        SharedFlowable from_here;
    };

    // `source` is the block the parts were cut from: it answers for the block as a whole
    // (margins for collapsing, break hints).
    BesideFloatsFlowable(SharedFlowable source, std::vector<Part> parts);

    [[nodiscard]] FlowableBox clone_box() const override;
    std::string_view type_name() const override;

    // The parts stacked, as wide as the widest reaches.
    WrapSize wrap(Pt avail_w, Pt avail_h) const override;
    // Between parts, or inside the part that reaches past avail_h, cut at its own width. The
    // rest is the block's content from the cut on, whole: the floats beside it end or go on cut
    // at the top of the remainder, which lays it out around them again.
    SplitResult split(Pt avail_w, Pt avail_h) const override;
    void draw(Canvas& canvas, Pt x, Pt y, Pt w, Pt h) const override;

    std::vector<FootnoteEntry> footnotes() const override;
    std::optional<Pt> first_baseline(Pt avail_w) const override;
    std::optional<VerticalMargins> vertical_margins(Pt avail_w) const override;
    BreakHints break_hints() const override;
    bool is_caption() const override;

private:
    SharedFlowable source_;
    std::vector<Part> parts_;
};

}  // namespace qm::layout
