// Dashed strokes far wider than the target or magnified far past it, onto a 64 × 48 target: long
// lines with fine dashes under scales of 1e3 and 1e6, a dashed curve, dots (zero-length dashes),
// a width of 1e5 pixels, and a narrow clip. Reports the time to build the outline and, as
// `pieces`, how many dashes are cut within the stroke's reach (goal: following the visible
// pixels, not the length of line within the reach, which grows with the width).
//
// Measured (median ms, pieces) before and after cutting only the dashes whose outline can meet
// the visible pixels: 0: 76, 141420 -> 0.018, 36; 1: 87, 152139 -> 0.003, 3; 2: 13.4, 18333 ->
// 8.5, 3805; 3: 7.8, 37734 -> 1.6, 6690; 4: 120, 282877 -> 12.2, 50035; 5: 43, 141389 -> 0.002,
// 5. Round and square caps reach half the width along the line, so in 2 to 4 every dash that
// close still meets the target: their pieces follow the width over the dash period. Stroked
// solid once the pieces cost more than 16 times the visible pixels, each the pixels its outline
// spans (their caps overlap all the way, so the pixels are the solid stroke's): 2: 1.32, 3805 ->
// 0.73, 1; 3: 1.08, 6690 -> 0.048, 1; the others as they were.

#include <benchmark/benchmark.h>

#include <vector>

#include "raster/stroke.h"

namespace {

using namespace qm::raster;

struct DashCase {
    RasterPath path;
    StrokeStyle style;
    RasterTransform t;
    PixelBounds visible;
};

const PixelBounds kTarget{0, 0, 64, 48};

StrokeStyle dashed(float width, std::uint8_t cap, std::vector<float> pattern) {
    StrokeStyle style;
    style.width = width;
    style.cap = cap;
    style.dash = std::move(pattern);
    return style;
}

const DashCase& dash_case(std::int64_t which) {
    static const std::vector<DashCase> cases = {
        // 0: 50 wide with 1-pixel dashes under a scale of 1e3.
        {{move_seg(-1000, 0), line_seg(1000, 0)}, dashed(50, 0, {1e-3f, 1e-3f}), {1e3f, 0, 0, 1e3f, 32, 24}, kTarget},
        // 1: 1 wide with 20-pixel dashes under a scale of 1e6, slanting.
        {{move_seg(-5, -2), line_seg(5, 2)}, dashed(1, 0, {2e-5f, 2e-5f}), {1e6f, 0, 0, 1e6f, 32, 24}, kTarget},
        // 2: a curve through the target, round dashes, under a scale of 1e4.
        {{move_seg(-20, 0), cubic_seg(-5, 30, 5, -30, 20, 0)},
         dashed(8, 1, {2e-3f, 1e-3f}),
         {1e4f, 0, 0, 1e4f, 32, 24},
         kTarget},
        // 3: dots and a zero-length gap under a scale of 1e3.
        {{move_seg(-1000, 0), line_seg(1000, 0)}, dashed(20, 1, {0, 4e-3f, 2e-3f, 0}), {1e3f, 0, 0, 1e3f, 32, 24}, kTarget},
        // 4: 1e5 pixels wide with 1-pixel dashes, no scale.
        {{move_seg(-1e6f, 20), line_seg(1e6f, 30)}, dashed(1e5f, 2, {1, 1}), {}, kTarget},
        // 5: the first through a clip 2 pixels wide.
        {{move_seg(-1000, 0), line_seg(1000, 0)}, dashed(50, 0, {1e-3f, 1e-3f}), {1e3f, 0, 0, 1e3f, 32, 24}, {30, 0, 32, 48}},
    };
    return cases[static_cast<std::size_t>(which)];
}

void BM_WideDashOutline(benchmark::State& state) {
    const DashCase& c = dash_case(state.range(0));
    for (auto _ : state) benchmark::DoNotOptimize(stroke_outline(c.path, c.style, c.t, &c.visible));
    const std::optional<StrokeReach> reach = stroke_reach(c.visible, c.style, c.t);
    const std::vector<Polyline> lines = flatten_raster_path_in_path_units(c.path, c.t, nullptr);
    state.counters["pieces"] =
        static_cast<double>(dash_polylines(lines, *c.style.dash, c.style.dash_offset, reach ? &*reach : nullptr).size());
}
BENCHMARK(BM_WideDashOutline)->DenseRange(0, 5)->Unit(benchmark::kMillisecond);

}  // namespace
