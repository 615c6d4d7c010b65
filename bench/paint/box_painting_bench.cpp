// Painting the decoration of 10,000 boxes into one canvas: outer shadows (sharp and blurred),
// background colours, linear gradients and a small repeated image, and borders (solid,
// dashed, rounded solid rings and rounded dotted sides), the order a block container uses.
// Reports boxes per second and recorded commands per box. No peer library paints CSS boxes,
// so there is no ratio to give.

#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <optional>

#include "canvas/canvas.h"
#include "paint/border_dispatch.h"
#include "paint/border_rings.h"
#include "paint/box_shadows.h"
#include "paint/image_layer.h"
#include "paint/rounded_paths.h"

namespace qm::paint {
namespace {

constexpr int kBoxes = 10000;

Pt milli(std::int64_t m) { return canvas::pt_from_milli(m); }

struct Scene {
    css::CssImage gradient;
    css::CssImage tile{css::CssImage::Image{SharedString("bundle://dots.png")}};
    BoxShadow sharp;
    BoxShadow blurred;

    Scene() {
        css::CssImage::LinearGradient g;
        g.angle_deg = 135;
        g.stops = {{0, {0.9f, 0.9f, 1.0f}, 1}, {0.6f, {0.6f, 0.7f, 0.9f}, 1}, {1, {0.2f, 0.3f, 0.6f}, 1}};
        gradient = css::CssImage{g};
        sharp.offset_x = css::CssLength::absolute(milli(2000));
        sharp.offset_y = css::CssLength::absolute(milli(2000));
        sharp.color = {0, 0, 0};
        sharp.alpha = 0.3f;
        blurred = sharp;
        blurred.blur = css::CssLength::absolute(milli(6000));
        blurred.spread = css::CssLength::absolute(milli(1000));
    }
};

void paint_box(Canvas& canvas, const Scene& scene, int i) {
    const Rect box{milli(36000 + (i % 5) * 110000), milli(36000 + (i / 5 % 7) * 105000), milli(100000), milli(90000)};
    const bool rounded = i % 3 == 0;
    const CornerRadii radii = rounded ? uniform_corner_radii(milli(8000)) : CornerRadii{};
    const ShadowContext shadow_context{milli(12000), milli(12000), nullptr};
    if (i % 4 == 0) paint_outer_shadow(canvas, shadow_context, box, radii, i % 8 == 0 ? scene.blurred : scene.sharp);

    const EdgeInsets widths{milli(2250), milli(2250), milli(2250), milli(2250)};
    switch (i % 3) {
        case 0:
            canvas_set_fill_color(canvas, canvas::Color{0.98f, 0.95f, 0.9f});
            fill_rounded_rect(canvas, box.x, box.y, box.width, box.height, radii);
            break;
        case 1: {
            const LayerBox layer_box{box, widths, EdgeInsets{}, milli(95500), milli(85500), radii, Pt{},
                                     milli(12000), milli(12000)};
            const ImageLayer layer{scene.gradient, css::BackgroundSize{}, css::BackgroundPosition{},
                                   css::BackgroundRepeat{css::RepeatStyle::NoRepeat, css::RepeatStyle::NoRepeat}};
            paint_image_layer(canvas, layer_box, layer, LayerServices{});
            break;
        }
        default: {
            const LayerBox layer_box{box, widths, EdgeInsets{}, milli(95500), milli(85500), radii, Pt{},
                                     milli(12000), milli(12000)};
            css::BackgroundSize size{css::CssLength::absolute(milli(24000)), css::CssLength::absolute(milli(24000)),
                                     css::BackgroundSize::Mode::Explicit};
            const ImageLayer layer{scene.tile, size, css::BackgroundPosition{}, css::BackgroundRepeat{}};
            paint_image_layer(canvas, layer_box, layer, LayerServices{});
            break;
        }
    }

    const canvas::Color ink{0.2f, 0.25f, 0.3f};
    const BorderColors colors{ink, ink, ink, ink};
    using S = css::BorderStyle;
    if (rounded) {
        if (i % 2 == 0) {
            paint_uniform_rounded_border_ring(canvas, box, widths, ink, radii);
        } else {
            paint_border_sides(canvas, box, widths, colors, BorderStyles{S::Dotted, S::Solid, S::Dotted, S::Solid}, radii);
        }
    } else {
        const S style = i % 2 == 0 ? S::Solid : S::Dashed;
        paint_border_sides(canvas, box, widths, colors, BorderStyles{style, style, style, style}, std::nullopt);
    }
}

void BM_PaintBoxes(benchmark::State& state) {
    const Scene scene;
    std::size_t commands = 0;
    for (auto _ : state) {
        Canvas canvas = canvas::canvas_new(milli(612000), milli(792000));
        for (int i = 0; i < kBoxes; ++i) paint_box(canvas, scene, i);
        commands = canvas_command_count(canvas);
        benchmark::DoNotOptimize(canvas.commands().data());
    }
    state.counters["boxes_per_second"] =
        benchmark::Counter(static_cast<double>(kBoxes) * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["commands_per_box"] = static_cast<double>(commands) / kBoxes;
}
BENCHMARK(BM_PaintBoxes)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace qm::paint
