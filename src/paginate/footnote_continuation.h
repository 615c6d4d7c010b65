#pragma once
// The footnotes a frame could not hold, carried to a page of their own: pagination puts this
// flowable at the front of the flow, and its page breaks before and after keep it apart from the
// content. It lays its entries out as a footnote area does and splits between entries.

#include <vector>

#include "layout/flowable.h"

namespace qm::paginate {

class FootnoteContinuationFlowable final : public layout::Flowable {
public:
    explicit FootnoteContinuationFlowable(std::vector<layout::FootnoteEntry> entries);

    [[nodiscard]] layout::FlowableBox clone_box() const override;
    layout::WrapSize wrap(canvas::Pt avail_w, canvas::Pt avail_h) const override;
    // The longest run of whole entries that fits avail_h, at least one and not all of them.
    layout::SplitResult split(canvas::Pt avail_w, canvas::Pt avail_h) const override;
    void draw(canvas::Canvas& canvas, canvas::Pt x, canvas::Pt y, canvas::Pt w,
              canvas::Pt h) const override;
    layout::BreakHints break_hints() const override;
    std::string_view type_name() const override;

    const std::vector<layout::FootnoteEntry>& entries() const { return entries_; }

private:
    std::vector<layout::FootnoteEntry> entries_;
};

}  // namespace qm::paginate
