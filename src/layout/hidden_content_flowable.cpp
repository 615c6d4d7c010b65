#include "layout/hidden_content_flowable.h"

#include "layout/flowable_kinds.h"

namespace qm::layout {

namespace {

// Every drawing of the content goes between the two.
template <typename Draw>
void draw_hidden(Canvas& canvas, Draw&& draw) {
    canvas::canvas_begin_hidden_content(canvas);
    draw();
    canvas::canvas_end_hidden_content(canvas);
}

}  // namespace

HiddenContentFlowable::HiddenContentFlowable(FlowableBox inner)
    : ForwardingFlowable(std::move(inner), QuestionSet::all()) {}

std::string_view HiddenContentFlowable::type_name() const { return flowable_type_name(FlowableKind::HiddenContent); }

void HiddenContentFlowable::draw(Canvas& canvas, Pt x, Pt y, Pt w, Pt h) const {
    draw_hidden(canvas, [&] { inner().draw(canvas, x, y, w, h); });
}

void HiddenContentFlowable::draw_stretched_height(Canvas& canvas, Pt x, Pt y, Pt w, Pt h) const {
    draw_hidden(canvas, [&] { inner().draw_stretched_height(canvas, x, y, w, h); });
}

void HiddenContentFlowable::draw_stretched(Canvas& canvas, Pt x, Pt y, Pt w, Pt h, bool stretch_height) const {
    draw_hidden(canvas, [&] { inner().draw_stretched(canvas, x, y, w, h, stretch_height); });
}

void HiddenContentFlowable::draw_stretched_with_basis(Canvas& canvas, Pt x, Pt y, Pt w, Pt percent_base, Pt h,
                                                      bool stretch_height) const {
    draw_hidden(canvas, [&] { inner().draw_stretched_with_basis(canvas, x, y, w, percent_base, h, stretch_height); });
}

void HiddenContentFlowable::draw_fixed_height(Canvas& canvas, Pt x, Pt y, Pt w, Pt h) const {
    draw_hidden(canvas, [&] { inner().draw_fixed_height(canvas, x, y, w, h); });
}

void HiddenContentFlowable::draw_leader(Canvas& canvas, Pt x, Pt y, Pt w, Pt h, Pt leader_origin) const {
    draw_hidden(canvas, [&] { inner().draw_leader(canvas, x, y, w, h, leader_origin); });
}

void HiddenContentFlowable::draw_line_end_space(Canvas& canvas, Pt line_end, Pt baseline, bool rtl) const {
    draw_hidden(canvas, [&] { inner().draw_line_end_space(canvas, line_end, baseline, rtl); });
}

FlowableBox HiddenContentFlowable::rewrap(FlowableBox inner) const {
    return std::make_unique<HiddenContentFlowable>(std::move(inner));
}

}  // namespace qm::layout
