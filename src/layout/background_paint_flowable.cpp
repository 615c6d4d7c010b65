#include "layout/background_paint_flowable.h"

#include <utility>

#include "canvas/canvas.h"
#include "layout/flowable_kinds.h"
#include "paint/css_image.h"

namespace qm::layout {

BackgroundPaintFlowable::BackgroundPaintFlowable(BackgroundPaintSettings settings) : settings_(std::move(settings)) {}

FlowableBox BackgroundPaintFlowable::clone_box() const { return std::make_unique<BackgroundPaintFlowable>(*this); }

std::string_view BackgroundPaintFlowable::type_name() const {
    return flowable_type_name(FlowableKind::BackgroundPaint);
}

WrapSize BackgroundPaintFlowable::wrap(Pt, Pt) const { return WrapSize{settings_.size.width, settings_.size.height}; }

void BackgroundPaintFlowable::draw(Canvas& canvas, Pt x, Pt y, Pt, Pt) const {
    if (!settings_.visible) return;
    if (settings_.role) {
        canvas::canvas_begin_tag(canvas, *settings_.role, std::nullopt, settings_.lang, std::nullopt, std::nullopt,
                                 std::nullopt, false);
    }
    const bool blended = settings_.blend_mode != canvas::BlendMode::Normal;
    if (blended) {
        canvas::canvas_save_state(canvas);
        canvas::canvas_set_blend_mode(canvas, settings_.blend_mode);
    }
    paint::paint_css_image(canvas, x, y, settings_.size.width, settings_.size.height, settings_.image);
    if (blended) canvas::canvas_restore_state(canvas);
    if (settings_.role) canvas::canvas_end_tag(canvas);
}

}  // namespace qm::layout
