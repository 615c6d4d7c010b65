#include "layout/small_flowables.h"

#include "base/keyword_text.h"
#include "canvas/canvas.h"
#include "layout/flowable_kinds.h"

namespace qm::layout {

FlowableBox Spacer::clone_box() const { return std::make_unique<Spacer>(*this); }

std::string_view Spacer::type_name() const { return flowable_type_name(FlowableKind::Spacer); }

WrapSize Spacer::wrap(Pt avail_w, Pt) const { return {avail_w, canvas::pt_max(height_, Pt{})}; }

std::optional<VerticalMargins> Spacer::vertical_margins(Pt) const {
    if (height_ > Pt{}) return std::nullopt;
    return VerticalMargins{Pt{}, Pt{}, true};
}

FlowableBox ScreenReaderTextFlowable::clone_box() const { return std::make_unique<ScreenReaderTextFlowable>(*this); }

std::string_view ScreenReaderTextFlowable::type_name() const {
    return flowable_type_name(FlowableKind::ScreenReaderText);
}

void ScreenReaderTextFlowable::draw(Canvas& canvas, Pt, Pt, Pt, Pt) const {
    if (trim_white_space(*text_).empty()) return;
    canvas::canvas_begin_tag_actual_text(canvas, "Span", *text_);
    canvas::canvas_end_tag(canvas);
}

FlowableBox ForcedLineBreakFlowable::clone_box() const { return std::make_unique<ForcedLineBreakFlowable>(*this); }

std::string_view ForcedLineBreakFlowable::type_name() const {
    return flowable_type_name(FlowableKind::ForcedLineBreak);
}

}  // namespace qm::layout
