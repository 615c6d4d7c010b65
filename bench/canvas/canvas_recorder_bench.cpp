// Recording a typical text page through the Canvas: tagged paragraphs of glyph runs, box
// backgrounds and borders, clips inside saved states, and positioned boxes in a deferred layer.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "canvas/canvas.h"

namespace qm::canvas {
namespace {

Pt milli(std::int64_t m) { return pt_from_milli(m); }

void draw_paragraph(Canvas& canvas, int index, std::int64_t top) {
    canvas_begin_tag(canvas, "P", std::nullopt, {}, std::nullopt, std::nullopt, std::nullopt, false);
    canvas_set_font_name(canvas, index % 3 == 0 ? "Serif-Bold" : "Serif");
    canvas_set_font_size(canvas, milli(index % 3 == 0 ? 14000 : 11000));
    canvas_set_fill_color(canvas, Color{0.1f, 0.1f, 0.1f});
    for (int line = 0; line < 6; ++line) {
        DrawGlyphRun run;
        run.x = milli(72000);
        run.y = milli(top + line * 14000);
        run.glyph_ids.resize(60);
        run.advances.resize(60);
        for (std::size_t g = 0; g < run.glyph_ids.size(); ++g) {
            run.glyph_ids[g] = static_cast<std::uint16_t>(36 + (g * 7 + line) % 60);
            run.advances[g] = {milli(5500), Pt{}};
        }
        canvas_push_command(canvas, std::move(run));
    }
    canvas_end_tag(canvas);
}

void draw_box(Canvas& canvas, std::int64_t top) {
    canvas_save_state(canvas);
    canvas_clip_rect(canvas, milli(60000), milli(top), milli(480000), milli(90000));
    canvas_set_fill_color(canvas, Color{0.95f, 0.95f, 1.0f});
    canvas_fill_rect(canvas, milli(60000), milli(top), milli(480000), milli(90000));
    canvas_set_stroke_color(canvas, Color{0.2f, 0.2f, 0.6f});
    canvas_set_line_width(canvas, milli(750));
    canvas_move_to(canvas, milli(60000), milli(top));
    canvas_line_to(canvas, milli(540000), milli(top));
    canvas_curve_to(canvas, milli(545000), milli(top), milli(550000), milli(top + 5000),
                    milli(550000), milli(top + 10000));
    canvas_stroke(canvas);
    canvas_restore_state(canvas);
}

void record_page(Canvas& canvas) {
    canvas_set_page_size(canvas, milli(612000), milli(792000));
    canvas_set_page_presentation(canvas, PagePresentation{});
    canvas_push_deferred_layer(canvas);
    for (int block = 0; block < 150; ++block) {
        const std::int64_t top = 36000 + (block % 8) * 90000;
        const std::size_t mark = canvas_command_count(canvas);
        draw_box(canvas, top);
        draw_paragraph(canvas, block, top + 12000);
        if (block % 10 == 9) canvas_defer_commands_since(canvas, mark, block % 3 - 1);
    }
    canvas_pop_deferred_layer(canvas);
    canvas_show_page(canvas);
}

void BM_RecordTypicalPage(benchmark::State& state) {
    std::size_t commands = 0;
    for (auto _ : state) {
        Canvas canvas = canvas_new(milli(612000), milli(792000));
        record_page(canvas);
        commands = canvas.pages()[0].commands.size();
        Document document = canvas_finish(std::move(canvas));
        benchmark::DoNotOptimize(document);
    }
    state.counters["commands"] = static_cast<double>(commands);
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * commands));
}
BENCHMARK(BM_RecordTypicalPage);

void BM_RecordTypicalPageFolded(benchmark::State& state) {
    for (auto _ : state) {
        Canvas canvas = canvas_new(milli(612000), milli(792000));
        canvas_begin_folding(canvas, CanvasMatrix::affine(0.98, 0.02, -0.02, 0.98, 4, 6));
        record_page(canvas);
        benchmark::DoNotOptimize(canvas.pages());
    }
}
BENCHMARK(BM_RecordTypicalPageFolded);

}  // namespace
}  // namespace qm::canvas
