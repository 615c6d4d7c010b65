#include "layout/small_flowables.h"

#include "base/keyword_text.h"
#include "canvas/canvas.h"
#include "layout/collapsible_space_flowable.h"
#include "layout/flowable_kinds.h"
#include "text/text_measure.h"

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

void ForcedLineBreakFlowable::draw_line_end_space(Canvas& canvas, Pt line_end, Pt baseline, bool rtl) const {
    if (!space_ || !space_->style->visible) return;
    const Pt x = rtl ? canvas::pt_sub(line_end, text::measure_text_segment(*space_, " ")) : line_end;
    draw_word_space_glyph(canvas, *space_, lang_, x, baseline);
}

}  // namespace qm::layout
