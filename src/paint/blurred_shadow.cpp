#include "paint/blurred_shadow.h"

#include <cmath>
#include <cstdint>

#include "base/numeric.h"

namespace qm::paint {

using canvas::pt_add;
using canvas::pt_from_f32;
using canvas::pt_max;
using canvas::pt_min;
using canvas::pt_sub;
using canvas::pt_to_f32;

namespace {

constexpr std::uint32_t kMinRings = 6;
constexpr std::uint32_t kMaxRings = 24;

Rect inset_box(const Rect& box, const EdgeInsets& e) {
    return Rect{pt_add(box.x, e.left), pt_add(box.y, e.top), pt_sub(pt_sub(box.width, e.left), e.right),
                pt_sub(pt_sub(box.height, e.top), e.bottom)};
}

void fill_if_area(Canvas& canvas, Pt x, Pt y, Pt w, Pt h) {
    if (w > Pt{} && h > Pt{}) canvas_fill_rect(canvas, x, y, w, h);
}

}  // namespace

EdgeInsets shadow_ring_insets(const EdgeInsets& bands, const EdgeInsets& growth, Pt limit, float fraction) {
    auto edge = [&](Pt band, Pt grow) {
        return pt_min(pt_add(band, pt_from_f32(pt_to_f32(grow) * fraction)), limit);
    };
    return EdgeInsets{edge(bands.top, growth.top), edge(bands.right, growth.right), edge(bands.bottom, growth.bottom),
                      edge(bands.left, growth.left)};
}

void fill_inset_ring(Canvas& canvas, const Rect& box, const EdgeInsets& outer, const EdgeInsets& inner) {
    const Rect o = inset_box(box, outer);
    const Rect i = inset_box(box, inner);
    const Pt o_bottom = pt_add(o.y, o.height), i_bottom = pt_add(i.y, i.height);
    const Pt o_right = pt_add(o.x, o.width), i_right = pt_add(i.x, i.width);
    fill_if_area(canvas, o.x, o.y, o.width, pt_sub(i.y, o.y));
    fill_if_area(canvas, o.x, i_bottom, o.width, pt_sub(o_bottom, i_bottom));
    fill_if_area(canvas, o.x, i.y, pt_sub(i.x, o.x), i.height);
    fill_if_area(canvas, i_right, i.y, pt_sub(o_right, i_right), i.height);
}

void paint_blurred_shadow(Canvas& canvas, const Rect& box, Pt ox, Pt oy, Pt spread, Pt blur, const Color& color,
                          float alpha) {
    const Pt limit = pt_min(pt_from_f32(pt_to_f32(box.width) * 0.5f), pt_from_f32(pt_to_f32(box.height) * 0.5f));
    const Pt s = pt_max(spread, Pt{});
    const EdgeInsets bands{pt_min(pt_add(s, pt_max(oy, Pt{})), limit), pt_min(pt_add(s, pt_max(canvas::pt_neg(ox), Pt{})), limit),
                           pt_min(pt_add(s, pt_max(canvas::pt_neg(oy), Pt{})), limit),
                           pt_min(pt_add(s, pt_max(ox, Pt{})), limit)};
    const bool any_band = bands.top > Pt{} || bands.right > Pt{} || bands.bottom > Pt{} || bands.left > Pt{};
    auto grow = [&](Pt band) { return band > Pt{} || !any_band ? blur : Pt{}; };
    const EdgeInsets growth{grow(bands.top), grow(bands.right), grow(bands.bottom), grow(bands.left)};
    if (!(alpha > 0.0f) || (!any_band && blur == Pt{})) return;
    canvas_set_fill_color(canvas, color);
    const float band_opacity = nan_min(alpha, 1.0f);
    if (blur <= Pt{}) {
        canvas_set_opacity(canvas, band_opacity, band_opacity);
        fill_inset_ring(canvas, box, EdgeInsets{}, bands);
        canvas_set_opacity(canvas, 1.0f, 1.0f);
        return;
    }
    if (any_band) {
        canvas_set_opacity(canvas, band_opacity, band_opacity);
        fill_inset_ring(canvas, box, EdgeInsets{}, bands);
    }
    float blur_f = pt_to_f32(blur);
    if (blur_f < 0.0f) blur_f = 0.0f;
    std::uint32_t rings = saturating_cast<std::uint32_t>(std::ceil(blur_f / 1.5f));
    if (rings < kMinRings) rings = kMinRings;
    if (rings > kMaxRings) rings = kMaxRings;
    const float n = static_cast<float>(rings);
    for (std::uint32_t k = 0; k < rings; ++k) {
        const float kf = static_cast<float>(k);
        const EdgeInsets outer = shadow_ring_insets(bands, growth, limit, kf / n);
        const EdgeInsets inner = shadow_ring_insets(bands, growth, limit, static_cast<float>(k + 1) / n);
        const float u = ((kf + 0.5f) / n) / 0.45f;
        const float opacity = nan_min(1.0f, std::exp(u * -0.5f * u) * alpha);
        if (!(opacity > 0.0f)) continue;
        canvas_set_opacity(canvas, opacity, opacity);
        fill_inset_ring(canvas, box, outer, inner);
    }
    canvas_set_opacity(canvas, 1.0f, 1.0f);
}

}  // namespace qm::paint
