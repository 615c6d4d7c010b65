#pragma once
// CSS box shadows (CSS Backgrounds and Borders 3, section 7). Outer shadows are painted before
// the background, filled straight or drawn as a form through a Gaussian blur; inset shadows
// after it, inside the padding box, as a blurred form, rectangular bands or an even-odd fill.

#include "canvas/canvas.h"
#include "canvas/filter_spec.h"
#include "css/image_types.h"
#include "paint/box_geometry.h"

namespace qm::paint {

using canvas::Canvas;
using canvas::PaintFilterSpec;

// One entry of a box-shadow list: offsets, blur and spread as CSS lengths, colour and alpha.
using BoxShadow = css::CssShadow;

// The resolved-length context of a shadow: the em and rem bases and the box's colour filter
// (null for none), which changes only the shadow's colour.
struct ShadowContext {
    Pt font_size;
    Pt root_font_size;
    const PaintFilterSpec* filter = nullptr;
};

// The corner radius r of an outer shadow grown by its spread s: r + s when r >= s (and for
// every s <= 0, not below zero), r + s(1 + (r/s - 1)^3) for 0 < r < s, zero when r is not
// positive.
[[nodiscard]] Pt outer_shadow_radius(Pt radius, Pt spread);
// Each positive radius reduced by s (not below zero); zero radii stay zero.
[[nodiscard]] CornerRadii inset_shadow_radii(const CornerRadii& radii, Pt spread);

// One outer shadow of the border box; inset entries record nothing. Without blur the shape is
// filled under the shadow's opacity inside a saved state; with blur it becomes a form
// ("box-shadow:{n}:{x}:{y}:{digest}") drawn through a Gaussian blur of half the blur length.
void paint_outer_shadow(Canvas& canvas, const ShadowContext& context, const Rect& border_box,
                        const CornerRadii& radii, const BoxShadow& shadow);

// One inset shadow inside the padding box (with the padding box's radii); outer entries, an
// alpha of zero or less and an empty box record nothing.
void paint_box_shadows(Canvas& canvas, const ShadowContext& context, const Rect& padding_box,
                       const CornerRadii& radii, const BoxShadow& shadow);

}  // namespace qm::paint
