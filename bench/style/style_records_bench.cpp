// Copying style records: every compiled rule keeps blocks and every element seeds from its
// parent, so a copy must stay cheap however many lists and custom properties a record holds.

#include <string>

#include <benchmark/benchmark.h>

#include "style/computed_style.h"
#include "style/custom_maps.h"
#include "style/specified_style.h"

namespace {

using namespace qm::style;

ComputedStyle busy_computed_style() {
    ComputedStyle style = root_computed_style(qm::canvas::pt_from_milli(12000).value);
    for (int i = 0; i < 50; ++i) {
        const std::string name = "--p" + std::to_string(i);
        insert_custom(style.custom_declared, name, std::string("12pt"));
        insert_custom(style.custom_lengths, name, CssLength::absolute(qm::canvas::pt_from_milli(12000)));
    }
    style.text_shadow = ShadowList(3);
    style.box_shadow = ShadowList(2);
    style.background_layers = ImageList(4);
    style.grid_template_columns = TrackList(12);
    return style;
}

void BM_CopyComputedStyle(benchmark::State& state) {
    const ComputedStyle parent = busy_computed_style();
    for (auto _ : state) {
        ComputedStyle child = parent;
        benchmark::DoNotOptimize(child);
    }
}
BENCHMARK(BM_CopyComputedStyle);

// A copy followed by the common first write: one custom property declared on the child.
void BM_CopyComputedStyleAndDeclareOne(benchmark::State& state) {
    const ComputedStyle parent = busy_computed_style();
    for (auto _ : state) {
        ComputedStyle child = parent;
        insert_custom(child.custom_declared, "--local", std::string("1"));
        benchmark::DoNotOptimize(child);
    }
}
BENCHMARK(BM_CopyComputedStyleAndDeclareOne);

void BM_CopySpecifiedStyle(benchmark::State& state) {
    SpecifiedStyle block = SpecifiedStyle::new_unset();
    block.background_image = ImageList(3);
    block.background_position = BackgroundPositionList(3);
    block.color_raw = std::string("var(--brand)");
    block.border_declarations.mut().resize(6);
    for (auto _ : state) {
        SpecifiedStyle copy = block;
        benchmark::DoNotOptimize(copy);
    }
}
BENCHMARK(BM_CopySpecifiedStyle);

void BM_IsAllUnset(benchmark::State& state) {
    const SpecifiedStyle block = SpecifiedStyle::new_unset();
    for (auto _ : state) benchmark::DoNotOptimize(block.is_all_unset());
}
BENCHMARK(BM_IsAllUnset);

}  // namespace
