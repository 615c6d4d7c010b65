// Lists and columns over pages: a 10,000-item list nested three levels deep with mixed markers
// (disc, circle and square bullets, CJK numerals, text labels), and a 200-page article of
// paragraphs in three balanced columns, each laid out and drawn page by page; plus the cost per
// box of multi-column boxes nested 1 to 4 deep, which must not grow with the depth. Paragraphs
// are a stand-in of fixed line height that splits between its lines, as in the container
// benchmark, so the figures are those of the list and column layout.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <deque>
#include <memory>
#include <string_view>
#include <vector>

#include "canvas/canvas.h"
#include "bench_lines.h"
#include "layout/container_flowable.h"
#include "layout/list_item_flowable.h"
#include "layout/list_marker_flowables.h"
#include "layout/multi_column_flowable.h"
#include "layout/paragraph_flowable.h"

namespace qm::layout {
namespace {

// A4 less 2 cm margins.
const Pt kFrameWidth = canvas::pt_from_milli(538'583);
const Pt kFrameHeight = canvas::pt_from_milli(785'197);
const Pt kFontSize = canvas::pt_from_milli(12'000);

using bench::Lines;

// Places the story frame by frame as pagination does: whole when it fits, else its cut, else
// whole on a fresh page. Answers the number of pages.
std::int64_t paginate(std::vector<FlowableBox> story) {
    Canvas canvas = canvas::canvas_new(kFrameWidth, kFrameHeight);
    std::deque<FlowableBox> queue;
    for (FlowableBox& item : story) queue.push_back(std::move(item));
    std::int64_t pages = 1;
    Pt used;
    while (!queue.empty()) {
        FlowableBox item = std::move(queue.front());
        queue.pop_front();
        const Pt room = canvas::pt_sub(kFrameHeight, used);
        const WrapSize size = item->wrap(kFrameWidth, room);
        if (size.height <= room) {
            item->draw(canvas, Pt{}, used, kFrameWidth, room);
            used = canvas::pt_add(used, size.height);
            continue;
        }
        if (SplitResult parts = item->split(kFrameWidth, room)) {
            parts->first->draw(canvas, Pt{}, used, kFrameWidth, room);
            queue.push_front(std::move(parts->rest));
        } else if (used == Pt{}) {
            item->draw(canvas, Pt{}, used, kFrameWidth, room);
        } else {
            queue.push_front(std::move(item));
        }
        canvas::canvas_show_page(canvas);
        used = Pt{};
        ++pages;
    }
    return pages;
}

FlowableBox marker_for(int item, int level) {
    const canvas::Color black{};
    switch ((item + level) % 5) {
        case 0:
        case 1:
        case 2: {
            ListBullet bullet;
            bullet.size = canvas::pt_from_milli(3'818);
            bullet.height = canvas::pt_from_milli(14'400);
            bullet.stroke_width = canvas::pt_from_milli(545);
            bullet.offset_y = canvas::pt_from_milli(545);
            bullet.color = black;
            bullet.role = text::SharedString(std::string("Lbl"));
            bullet.kind = static_cast<std::uint8_t>((item + level) % 3);
            return std::make_unique<ListBulletFlowable>(bullet);
        }
        case 3: {
            CjkDecimalMarker cjk;
            cjk.ordinal = static_cast<std::uint32_t>(item % 3 + 1);
            cjk.font_size = kFontSize;
            cjk.height = canvas::pt_from_milli(14'400);
            cjk.role = text::SharedString(std::string("Lbl"));
            return std::make_unique<CjkDecimalMarkerFlowable>(cjk);
        }
        default: {
            auto label = std::make_unique<ParagraphFlowable>(
                text::Paragraph::from_text(std::to_string(item + 1) + ". "));
            label->set_role(text::SharedString(std::string("Lbl")));
            return label;
        }
    }
}

FlowableBox list_item(int& made, int level, int total) {
    const int ordinal = made++;
    std::vector<FlowableBox> body;
    body.push_back(std::make_unique<Lines>(1 + ordinal % 3));
    // Every fourth item of the first two levels holds a nested list of four items.
    if (level < 2 && ordinal % 4 == 0) {
        std::vector<FlowableBox> nested;
        for (int i = 0; i < 4 && made < total; ++i) nested.push_back(list_item(made, level + 1, total));
        body.push_back(std::make_unique<ContainerFlowable>(std::move(nested), kFontSize, kFontSize));
    }
    FlowableBox body_box = std::make_unique<ContainerFlowable>(std::move(body), kFontSize, kFontSize);
    return std::make_unique<ListItemFlowable>(std::nullopt, BreakHints{}, marker_for(ordinal, level),
                                              std::move(body_box), canvas::pt_from_milli(7'091), false);
}

std::vector<FlowableBox> nested_list(int total) {
    std::vector<FlowableBox> story;
    int made = 0;
    while (made < total) story.push_back(list_item(made, 0, total));
    return story;
}

void BM_NestedList(benchmark::State& state) {
    constexpr int kItems = 10'000;
    std::int64_t pages = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<FlowableBox> story = nested_list(kItems);
        state.ResumeTiming();
        pages = paginate(std::move(story));
    }
    state.counters["pages"] = static_cast<double>(pages);
    state.counters["items/s"] = benchmark::Counter(kItems, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_NestedList)->Unit(benchmark::kMillisecond);

ColumnStyle three_balanced_columns() {
    ColumnStyle style;
    style.column_count = 3;
    style.column_gap_normal = true;
    style.font_size = kFontSize;
    style.root_font_size = kFontSize;
    return style;
}

// Paragraphs of 4 to 12 lines: about 200 pages in three columns.
void BM_ThreeColumnArticle(benchmark::State& state) {
    std::int64_t pages = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<FlowableBox> paragraphs;
        for (int i = 0; i < 4'950; ++i) paragraphs.push_back(std::make_unique<Lines>(4 + i % 9));
        std::vector<FlowableBox> story;
        story.push_back(std::make_unique<MultiColumnFlowable>(three_balanced_columns(), std::move(paragraphs)));
        state.ResumeTiming();
        pages = paginate(std::move(story));
    }
    state.counters["pages"] = static_cast<double>(pages);
    state.counters["pages/s"] = benchmark::Counter(static_cast<double>(pages), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_ThreeColumnArticle)->Unit(benchmark::kMillisecond);

// 64 boxes, each `depth` two-column boxes nested, the innermost holding paragraphs: the time
// per box should stay flat with the depth.
void BM_NestedColumns(benchmark::State& state) {
    const auto depth = static_cast<int>(state.range(0));
    constexpr int kBoxes = 64;
    ColumnStyle style = three_balanced_columns();
    style.column_count = 2;
    std::vector<FlowableBox> story;
    for (int b = 0; b < kBoxes; ++b) {
        std::vector<FlowableBox> inner;
        for (int p = 0; p < 6; ++p) inner.push_back(std::make_unique<Lines>(3 + (b + p) % 5));
        FlowableBox box = std::make_unique<MultiColumnFlowable>(style, std::move(inner));
        for (int level = 1; level < depth; ++level) {
            std::vector<FlowableBox> children;
            children.push_back(std::move(box));
            children.push_back(std::make_unique<Lines>(4));
            box = std::make_unique<MultiColumnFlowable>(style, std::move(children));
        }
        story.push_back(std::move(box));
    }
    for (auto _ : state) {
        std::vector<FlowableBox> copy = clone_flowable_list(story);
        benchmark::DoNotOptimize(paginate(std::move(copy)));
    }
    // Seconds per box, printed with an SI prefix.
    state.counters["s/box"] = benchmark::Counter(kBoxes * depth, benchmark::Counter::kIsIterationInvariantRate |
                                                                    benchmark::Counter::kInvert);
}
BENCHMARK(BM_NestedColumns)->DenseRange(1, 4)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace qm::layout
