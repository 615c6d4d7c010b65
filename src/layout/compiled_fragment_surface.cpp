#include "layout/compiled_fragment_surface.h"

#include <utility>

#include "base/panic.h"
#include "canvas/canvas.h"
#include "canvas/form_digest.h"
#include "layout/flowable_kinds.h"

namespace qm::layout {

using canvas::pt_add;
using canvas::pt_sub;

CompiledFragmentSurfaceFlowable CompiledFragmentSurfaceFlowable::make(FlowableBox content, Pt width, Pt full_height,
                                                                     std::string label,
                                                                     std::shared_ptr<const std::string> role,
                                                                     const BreakHints& break_hints) {
    QM_VERIFY(content != nullptr);
    CompiledFragmentSurfaceFlowable surface;
    surface.break_hints_ = break_hints;
    surface.content_ = std::move(content);
    surface.label_ = std::make_shared<const std::string>(std::move(label));
    surface.compiled_ = std::make_shared<Compiled>();
    surface.width_ = width;
    surface.full_height_ = full_height;
    surface.fragment_height_ = full_height;
    surface.role_ = std::move(role);
    return surface;
}

std::unique_ptr<CompiledFragmentSurfaceFlowable> CompiledFragmentSurfaceFlowable::fragment(Pt height, Pt offset,
                                                                                           BreakHints hints) const {
    auto copy = std::unique_ptr<CompiledFragmentSurfaceFlowable>(new CompiledFragmentSurfaceFlowable());
    copy->break_hints_ = hints;
    copy->content_ = content_->clone_box();
    copy->label_ = label_;
    copy->compiled_ = compiled_;
    copy->width_ = width_;
    copy->full_height_ = full_height_;
    copy->fragment_height_ = height;
    copy->fragment_offset_ = offset;
    copy->role_ = role_;
    return copy;
}

FlowableBox CompiledFragmentSurfaceFlowable::clone_box() const {
    return fragment(fragment_height_, fragment_offset_, break_hints_);
}

std::string_view CompiledFragmentSurfaceFlowable::type_name() const {
    return flowable_type_name(FlowableKind::CompiledFragmentSurface);
}

WrapSize CompiledFragmentSurfaceFlowable::wrap(Pt, Pt) const { return WrapSize{width_, fragment_height_}; }

SplitResult CompiledFragmentSurfaceFlowable::split(Pt, Pt avail_h) const {
    // A cut of less than one milli-point would hand back the whole window and never progress.
    if (canvas::pt_to_milli(avail_h) <= 0 || avail_h >= fragment_height_) return std::nullopt;
    const Pt remaining = pt_sub(fragment_height_, avail_h);
    if (remaining <= Pt{}) return std::nullopt;

    BreakHints first_hints = break_hints_;
    first_hints.break_before = BreakValue::Auto;
    first_hints.break_after = BreakValue::Auto;
    BreakHints rest_hints = break_hints_;
    rest_hints.break_before = BreakValue::Auto;
    return SplitPair{fragment(avail_h, fragment_offset_, first_hints),
                     fragment(remaining, pt_add(fragment_offset_, avail_h), rest_hints)};
}

const CompiledFragmentSurfaceFlowable::Compiled& CompiledFragmentSurfaceFlowable::compiled() const {
    // One caller draws the content; any other waits for it. A draw that fails leaves the cell
    // empty, and the next draw tries again.
    std::call_once(compiled_->once, [this] {
        Canvas canvas = canvas::canvas_new(width_, full_height_);
        content_->draw(canvas, Pt{}, Pt{}, width_, full_height_);
        canvas::Document document = canvas::canvas_finish(std::move(canvas));
        if (!document.pages.empty()) compiled_->commands = std::move(document.pages.front().commands);
        compiled_->form_id = canvas::form_id_with_digest(*label_, compiled_->commands);
    });
    return *compiled_;
}

void CompiledFragmentSurfaceFlowable::draw(Canvas& canvas, Pt x, Pt y, Pt, Pt) const {
    const Compiled& form = compiled();
    canvas::canvas_define_form(canvas, form.form_id, width_, full_height_, form.commands);
    if (role_) canvas::canvas_begin_group_tag(canvas, *role_);
    canvas::canvas_save_state(canvas);
    canvas::canvas_clip_rect(canvas, x, y, width_, fragment_height_);
    canvas::canvas_draw_form(canvas, x, pt_sub(y, fragment_offset_), width_, full_height_, form.form_id);
    canvas::canvas_restore_state(canvas);
    if (role_) canvas::canvas_end_tag(canvas);
}

}  // namespace qm::layout
