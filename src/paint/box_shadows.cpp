#include "paint/box_shadows.h"

#include <cmath>
#include <string>
#include <utility>

#include "base/numeric.h"
#include "canvas/form_digest.h"
#include "paint/blurred_shadow.h"
#include "paint/color_filter.h"
#include "paint/rounded_paths.h"

namespace qm::paint {

using canvas::pt_add;
using canvas::pt_from_milli;
using canvas::pt_max;
using canvas::pt_mul_int;
using canvas::pt_sub;
using canvas::pt_to_milli;

namespace {

// The standard deviation of a shadow's Gaussian: half the blur length, halves rounded up.
Pt blur_sigma(Pt blur) { return canvas::pt_mul_div(blur, 1, 2); }

// The room around a blurred shape in its form: 3 sigma and a CSS pixel, at least 2 pt.
Pt blur_margin(Pt sigma) { return pt_max(pt_add(pt_mul_int(sigma, 3), pt_from_milli(750)), pt_from_milli(2000)); }

Pt resolve(const css::CssLength& length, Pt base, const ShadowContext& context) {
    return css::resolve_length_to_pt(length, base, context.font_size, context.root_font_size);
}

// A rectangle, or the rounded rectangle when some radius is positive, filled non-zero.
void fill_shape(Canvas& canvas, const Rect& r, const CornerRadii& radii) {
    if (!has_positive_radius(radii)) {
        canvas_fill_rect(canvas, r.x, r.y, r.width, r.height);
        return;
    }
    fill_rounded_rect(canvas, r.x, r.y, r.width, r.height, radii);
}

// "{prefix}:{n}:{x}:{y}" with the milli-point position, then the digest of the form.
std::string shadow_form_id(std::string_view prefix, std::size_t command_count, Pt x, Pt y,
                           const std::vector<canvas::CanvasCommand>& commands) {
    std::string key(prefix);
    key += ':' + std::to_string(command_count) + ':' + canvas::format_i64_decimal(pt_to_milli(x)) + ':' +
           canvas::format_i64_decimal(pt_to_milli(y));
    return canvas::form_id_with_digest(key, commands);
}

// Records the form and draws it through a Gaussian blur of `sigma`, unmapped.
void draw_blurred_form(Canvas& canvas, std::string id, const Rect& placement, std::vector<canvas::CanvasCommand> commands,
                       Pt sigma) {
    canvas_push_command(canvas, canvas::DefineForm{id, placement.width, placement.height, std::move(commands)});
    PaintFilterSpec blur;
    blur.blur_radius = sigma;
    canvas_push_command(canvas, canvas::DrawFilteredForm{placement.x, placement.y, placement.width, placement.height,
                                                         std::move(id), std::move(blur), true});
}

std::vector<canvas::CanvasCommand> first_page_commands(Canvas&& form) {
    canvas::Document document = canvas::canvas_finish(std::move(form));
    return std::move(document.pages.front().commands);
}

bool all_radii_equal(const CornerRadii& r) {
    const Pt v = r.top_left_h;
    return r.top_left_v == v && r.top_right_h == v && r.top_right_v == v && r.bottom_right_h == v &&
           r.bottom_right_v == v && r.bottom_left_h == v && r.bottom_left_v == v;
}

// An outer shadow shows only outside the border box (CSS Backgrounds 3, section 7.1.1), so a
// box without a background does not show its own shadow through itself: clip to the ring
// between the extent of what is drawn and the box's outline.
void clip_outside_box(Canvas& canvas, const Rect& drawn, const Rect& border_box, const CornerRadii& radii) {
    const Pt left = pt_min(drawn.x, border_box.x), top = pt_min(drawn.y, border_box.y);
    const Pt right = pt_max(pt_add(drawn.x, drawn.width), pt_add(border_box.x, border_box.width));
    const Pt bottom = pt_max(pt_add(drawn.y, drawn.height), pt_add(border_box.y, border_box.height));
    canvas_quad_path(canvas, left, top, pt_sub(right, left), pt_sub(bottom, top));
    append_rounded_rect_path(canvas, border_box.x, border_box.y, border_box.width, border_box.height, radii, false);
    canvas_clip_path(canvas, true);
}

}  // namespace

Pt outer_shadow_radius(Pt radius, Pt spread) {
    if (radius <= Pt{}) return Pt{};
    if (radius >= spread) return pt_max(pt_add(radius, spread), Pt{});
    const double r = static_cast<double>(pt_to_milli(radius));
    const double s = static_cast<double>(pt_to_milli(spread));
    const double q = r / s - 1.0;
    return pt_from_milli(saturating_cast<std::int64_t>(round_half_away(r + s * (1.0 + q * q * q))));
}

CornerRadii inset_shadow_radii(const CornerRadii& radii, Pt spread) {
    auto one = [spread](Pt r) { return r > Pt{} ? pt_max(pt_sub(r, spread), Pt{}) : Pt{}; };
    return CornerRadii{one(radii.top_left_h),     one(radii.top_left_v),     one(radii.top_right_h),
                       one(radii.top_right_v),    one(radii.bottom_right_h), one(radii.bottom_right_v),
                       one(radii.bottom_left_h),  one(radii.bottom_left_v)};
}

void paint_outer_shadow(Canvas& canvas, const ShadowContext& context, const Rect& border_box,
                        const CornerRadii& radii, const BoxShadow& shadow) {
    if (shadow.inset) return;
    const Pt ox = resolve(shadow.offset_x, border_box.width, context);
    const Pt oy = resolve(shadow.offset_y, border_box.height, context);
    const Pt blur = pt_max(resolve(shadow.blur, border_box.width, context), Pt{});
    const Pt s = resolve(shadow.spread, border_box.width, context);
    const Pt twice = pt_mul_int(s, 2);
    const Rect shape{pt_sub(pt_add(border_box.x, ox), s), pt_sub(pt_add(border_box.y, oy), s),
                     pt_add(border_box.width, twice), pt_add(border_box.height, twice)};
    const CornerRadii shape_radii{
        outer_shadow_radius(radii.top_left_h, s),     outer_shadow_radius(radii.top_left_v, s),
        outer_shadow_radius(radii.top_right_h, s),    outer_shadow_radius(radii.top_right_v, s),
        outer_shadow_radius(radii.bottom_right_h, s), outer_shadow_radius(radii.bottom_right_v, s),
        outer_shadow_radius(radii.bottom_left_h, s),  outer_shadow_radius(radii.bottom_left_v, s)};
    if (shape.width <= Pt{} || shape.height <= Pt{}) return;
    const canvas::Color color = apply_color_filter(context.filter, shadow.color);
    const float alpha = clamp_unit(shadow.alpha);
    if (blur <= Pt{}) {
        // Inside its own state, so that an opacity set by an enclosing painter survives.
        canvas_save_state(canvas);
        clip_outside_box(canvas, shape, border_box, radii);
        canvas_set_opacity(canvas, alpha, alpha);
        canvas_set_fill_color(canvas, color);
        fill_shape(canvas, shape, shape_radii);
        canvas_restore_state(canvas);
        return;
    }
    const Pt sigma = blur_sigma(blur);
    const Pt m = blur_margin(sigma);
    const Pt margins = pt_mul_int(m, 2);
    const Rect form_box{pt_sub(shape.x, m), pt_sub(shape.y, m), pt_add(shape.width, margins),
                        pt_add(shape.height, margins)};
    const std::size_t command_count = canvas_command_count(canvas);
    Canvas form = canvas::canvas_new(form_box.width, form_box.height);
    canvas_set_fill_color(form, color);
    canvas_set_opacity(form, alpha, alpha);
    fill_shape(form, Rect{m, m, shape.width, shape.height}, shape_radii);
    auto commands = first_page_commands(std::move(form));
    std::string id = shadow_form_id("box-shadow", command_count, shape.x, shape.y, commands);
    canvas_save_state(canvas);
    clip_outside_box(canvas, form_box, border_box, radii);
    draw_blurred_form(canvas, std::move(id), form_box, std::move(commands), sigma);
    canvas_restore_state(canvas);
}

void paint_box_shadows(Canvas& canvas, const ShadowContext& context, const Rect& padding_box,
                       const CornerRadii& radii, const BoxShadow& shadow) {
    const Rect& box = padding_box;
    if (!shadow.inset || !(shadow.alpha > 0.0f) || box.width <= Pt{} || box.height <= Pt{}) return;
    const Pt blur = pt_max(resolve(shadow.blur, box.width, context), Pt{});
    const Pt ox = resolve(shadow.offset_x, box.width, context);
    const Pt oy = resolve(shadow.offset_y, box.height, context);
    const Pt s = pt_max(resolve(shadow.spread, box.width, context), Pt{});
    const float opacity = nan_min(shadow.alpha, 1.0f);
    const canvas::Color color = apply_color_filter(context.filter, shadow.color);

    canvas_save_state(canvas);
    clip_rounded_box(canvas, box.x, box.y, box.width, box.height, radii);
    // The hole: the padding box moved by the offset and shrunk by t on every side.
    auto hole_at = [&](Pt x, Pt y, Pt t) {
        const Pt twice = pt_mul_int(t, 2);
        return Rect{pt_add(pt_add(x, ox), t), pt_add(pt_add(y, oy), t), pt_sub(box.width, twice),
                    pt_sub(box.height, twice)};
    };
    auto has_area = [](const Rect& r) { return r.width > Pt{} && r.height > Pt{}; };

    if (blur > Pt{}) {
        const Pt sigma = blur_sigma(blur);
        const Pt m = blur_margin(sigma);
        const Pt e = canvas::pt_from_f32(canvas::pt_to_f32(sigma) * 0.925f);
        const Pt margins = pt_mul_int(m, 2);
        const Rect form_box{pt_sub(box.x, m), pt_sub(box.y, m), pt_add(box.width, margins), pt_add(box.height, margins)};
        const std::size_t command_count = canvas_command_count(canvas);
        Canvas form = canvas::canvas_new(form_box.width, form_box.height);
        canvas_set_fill_color(form, color);
        canvas_set_opacity(form, opacity, opacity);
        const Rect hole = hole_at(m, m, s);
        if (has_area(hole)) {
            const Pt near = pt_sub(m, e);
            canvas_quad_path(form, near, near, pt_add(box.width, pt_mul_int(e, 2)), pt_add(box.height, pt_mul_int(e, 2)));
            append_rounded_rect_path(form, hole.x, hole.y, hole.width, hole.height, inset_shadow_radii(radii, s), false);
            canvas_fill_even_odd(form);
        } else {
            canvas_fill_rect(form, Pt{}, Pt{}, form_box.width, form_box.height);
        }
        auto commands = first_page_commands(std::move(form));
        std::string id = shadow_form_id("inset-box-shadow", command_count, box.x, box.y, commands);
        draw_blurred_form(canvas, std::move(id), form_box, std::move(commands), sigma);
    } else if (!has_positive_radius(radii) || all_radii_equal(radii)) {
        paint_blurred_shadow(canvas, box, ox, oy, s, Pt{}, color, opacity);
    } else {
        canvas_set_fill_color(canvas, color);
        canvas_set_opacity(canvas, opacity, opacity);
        canvas_quad_path(canvas, box.x, box.y, box.width, box.height);
        const Pt limit = canvas::pt_min(canvas::pt_from_f32(canvas::pt_to_f32(box.width) * 0.5f),
                                        canvas::pt_from_f32(canvas::pt_to_f32(box.height) * 0.5f));
        const Pt t = canvas::pt_min(s, limit);
        const Rect hole = hole_at(box.x, box.y, t);
        if (has_area(hole)) {
            append_rounded_rect_path(canvas, hole.x, hole.y, hole.width, hole.height, inset_shadow_radii(radii, t), false);
            canvas_fill_even_odd(canvas);
        } else {
            canvas_fill(canvas);
        }
    }
    canvas_restore_state(canvas);
}

}  // namespace qm::paint
