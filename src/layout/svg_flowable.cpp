#include "layout/svg_flowable.h"

#include <utility>

#include "canvas/canvas.h"
#include "layout/flowable_kinds.h"
#include "layout/replaced_fit.h"
#include "layout/structure_roles.h"

namespace qm::layout {

namespace {

constexpr std::string_view kFragmentScope = "svg-authoring-fragment";

}  // namespace

SvgFlowable SvgFlowable::with_role(std::string_view role) const {
    SvgFlowable copy = *this;
    copy.fields_.role = shared_role(role).storage();
    return copy;
}

FlowableBox SvgFlowable::clone_box() const { return std::make_unique<SvgFlowable>(*this); }

WrapSize SvgFlowable::used_size(Pt avail_w, Pt avail_h) const {
    const WrapSize& natural = fields_.natural_size;
    return WrapSize{fields_.stretch && is_fillable(avail_w) ? avail_w : natural.width,
                    fields_.stretch && is_fillable(avail_h) ? avail_h : natural.height};
}

WrapSize SvgFlowable::wrap(Pt avail_w, Pt avail_h) const { return used_size(avail_w, avail_h); }

SplitResult SvgFlowable::split(Pt avail_w, Pt avail_h) const {
    const WrapSize& natural = fields_.natural_size;
    if (avail_h <= Pt{} || fields_.stretch || avail_h >= natural.height) return std::nullopt;
    const WrapSize fitting_box =
        fields_.unsplit_size.value_or(WrapSize{canvas::pt_max(Pt{}, canvas::pt_min(natural.width, avail_w)), natural.height});
    const Pt rest = canvas::pt_sub(natural.height, avail_h);
    if (rest <= Pt{}) return std::nullopt;
    Fields first = fields_;
    first.natural_size = WrapSize{natural.width, avail_h};
    first.unsplit_size = fitting_box;
    Fields second = fields_;
    second.natural_size = WrapSize{natural.width, rest};
    second.unsplit_size = fitting_box;
    second.slice_offset = canvas::pt_add(fields_.slice_offset, avail_h);
    return SplitPair{std::make_unique<SvgFlowable>(std::move(first)), std::make_unique<SvgFlowable>(std::move(second))};
}

svg::CompiledSvgRef SvgFlowable::drawing_for(Pt width, Pt height) const {
    const svg::CompiledSvgRef& compiled = fields_.compiled;
    const bool other_size = compiled->width != width || compiled->height != height;
    if (!fields_.recompile_cache || !(other_size || fields_.raster_fallback)) return compiled;
    SvgRecompileSlot& slot = *fields_.recompile_cache;
    std::lock_guard lock(slot.mutex);
    if (slot.drawing && slot.drawing->width == width && slot.drawing->height == height) return slot.drawing;
    svg::SvgCompileOptions options;
    options.resolve_image = slot.resolve_image;
    options.fonts.registry = slot.fonts.get();
    options.text_style = slot.text_style.get();
    slot.drawing = svg::compile_svg_shared(fields_.source, width, height, options, fields_.raster_fallback, slot.rasterize);
    return slot.drawing;
}

void SvgFlowable::mark_fragments(Canvas& canvas, const svg::CompiledSvg& drawing, Rect box, Pt content_x,
                                 Pt content_y, Pt content_w, Pt content_h) const {
    if (drawing.width <= Pt{} || drawing.height <= Pt{} || content_w <= Pt{} || content_h <= Pt{}) return;
    const float sx = canvas::pt_to_f32(content_w) / canvas::pt_to_f32(drawing.width);
    const float sy = canvas::pt_to_f32(content_h) / canvas::pt_to_f32(drawing.height);
    const Pt box_right = canvas::pt_add(box.x, box.width);
    const Pt box_bottom = canvas::pt_add(box.y, box.height);
    for (const svg::SvgElementBox& fragment : drawing.element_boxes) {
        const Pt left = canvas::pt_add(content_x, canvas::pt_from_f32(canvas::pt_to_f32(fragment.x) * sx));
        const Pt top = canvas::pt_add(content_y, canvas::pt_from_f32(canvas::pt_to_f32(fragment.y) * sy));
        const Pt right = canvas::pt_add(left, canvas::pt_from_f32(canvas::pt_to_f32(fragment.width) * sx));
        const Pt bottom = canvas::pt_add(top, canvas::pt_from_f32(canvas::pt_to_f32(fragment.height) * sy));
        const Pt l = canvas::pt_max(left, box.x);
        const Pt t = canvas::pt_max(top, box.y);
        const Pt r = canvas::pt_min(right, box_right);
        const Pt b = canvas::pt_min(bottom, box_bottom);
        if (canvas::pt_sub(r, l) < Pt{} || canvas::pt_sub(b, t) < Pt{}) continue;
        canvas::canvas_meta(canvas, "__qm_diag_scope_begin", kFragmentScope);
        canvas::canvas_meta_owned(canvas, "qm.owner.source_id", fragment.source_id);
        canvas::canvas_mark_bbox(canvas, l, t, canvas::pt_sub(r, l), canvas::pt_sub(b, t));
        canvas::canvas_meta(canvas, "__qm_diag_scope_end", kFragmentScope);
    }
}

void SvgFlowable::draw(Canvas& canvas, Pt x, Pt y, Pt w, Pt h) const {
    if (!fields_.visible) return;
    const WrapSize size = used_size(w, h);
    if (fields_.role) canvas::canvas_begin_image_content(canvas, *fields_.role, fields_.alt_text, fields_.lang);
    const WrapSize fitting_box = fields_.unsplit_size.value_or(size);
    const FitResult content = fit_replaced_content(fields_.object_fit, canvas::Size{fitting_box.width, fitting_box.height},
                                                   fields_.intrinsic_size, fields_.object_position_x,
                                                   fields_.object_position_y, fields_.lengths);
    const Pt content_x = canvas::pt_add(x, content.offset_x);
    const Pt content_y = canvas::pt_sub(canvas::pt_add(y, content.offset_y), fields_.slice_offset);
    const svg::CompiledSvgRef drawing = drawing_for(content.content_width, content.content_height);

    canvas::canvas_save_state(canvas);
    canvas::canvas_clip_rect(canvas, x, y, size.width, size.height);
    const bool blend = fields_.blend_mode != canvas::BlendMode::Normal;
    const bool scaled = drawing->width != content.content_width || drawing->height != content.content_height;
    if (blend || fields_.always_form || scaled) {
        svg::SvgFormDefinition form = svg::svg_form_definition(fields_.pixelated, *drawing, blend);
        if (blend) {
            canvas::canvas_define_isolated_form(canvas, form.resource_id, drawing->width, drawing->height,
                                                std::move(form.commands));
            canvas::canvas_set_blend_mode(canvas, fields_.blend_mode);
        } else {
            canvas::canvas_define_form(canvas, form.resource_id, drawing->width, drawing->height, std::move(form.commands));
        }
        canvas::canvas_draw_form(canvas, content_x, content_y, content.content_width, content.content_height,
                                 std::move(form.resource_id));
    } else {
        svg::draw_compiled_svg(canvas, *drawing, fields_.pixelated, content_x, content_y);
    }
    canvas::canvas_restore_state(canvas);

    mark_fragments(canvas, *drawing, Rect{x, y, size.width, size.height}, content_x, content_y, content.content_width,
                   content.content_height);
    if (fields_.role) canvas::canvas_end_image_content(canvas, *fields_.role);
}

FlowableBox SvgFlowable::with_fixed_size(Pt w, Pt h) const {
    if (!fields_.stretch || w <= Pt{} || h <= Pt{}) return nullptr;
    Fields copy = fields_;
    copy.natural_size = WrapSize{w, h};
    copy.stretch = false;
    copy.unsplit_size.reset();
    copy.slice_offset = Pt{};
    return std::make_unique<SvgFlowable>(std::move(copy));
}

std::optional<Pt> SvgFlowable::natural_width() const { return fields_.natural_size.width; }

bool SvgFlowable::contains_replaced() const { return true; }

bool SvgFlowable::is_replaced() const { return true; }

bool SvgFlowable::is_atomic() const { return true; }

BreakHints SvgFlowable::break_hints() const { return fields_.break_hints; }

std::string_view SvgFlowable::type_name() const { return flowable_type_name(FlowableKind::Svg); }

}  // namespace qm::layout
