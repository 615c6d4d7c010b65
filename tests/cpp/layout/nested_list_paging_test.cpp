// Lists nested in each other across small pages: every page cuts through each level its content
// is nested in, and each level's rest is laid out once for that page, not once more by every
// level above it.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "canvas/canvas.h"
#include "container_test_kinds.h"
#include "layout/container_flowable.h"
#include "layout/list_item_flowable.h"
#include "recorded_commands.h"

namespace qm::layout {
namespace {

using namespace test;

const Pt kNestPageWidth = pt(300);
const Pt kNestPageHeight = pt(100);
const Pt kNestLine = pt(14);

// Level `level` of `depth`: a list holding one item of three lines with the next level's list
// below them, then an empty block that every layout of the list or of a rest of it measures.
FlowableBox nested_list(int level, int depth, const std::shared_ptr<int>& rest_layouts) {
    std::vector<FlowableBox> body;
    body.push_back(std::make_unique<LinesKind>("l" + std::to_string(level), 0, 3, kNestLine));
    if (level + 1 < depth) body.push_back(nested_list(level + 1, depth, rest_layouts));
    ContainerFlowable item_body = container(std::move(body));
    item_body.record_mut().padding = edges(0, 0, 0, 4);
    BlockKind::Settings marker;
    marker.width = pt(10);
    marker.height = kNestLine;
    marker.first_baseline = kNestLine;
    FlowableBox item = std::make_unique<ListItemFlowable>(
        kNestLine, BreakHints{}, block("m" + std::to_string(level), marker),
        std::make_unique<ContainerFlowable>(std::move(item_body)), pt(2), false);
    auto tail = std::make_unique<BlockKind>("t" + std::to_string(level), BlockKind::Settings{});
    tail->wraps = rest_layouts;
    return std::make_unique<ContainerFlowable>(container(boxes(std::move(item), std::move(tail))));
}

struct NestedPaging {
    // The lines drawn, in order.
    std::vector<std::string> lines;
    // By page: the deepest level whose lines the page draws, and how many times the lists'
    // empty blocks were measured while the page was cut and drawn.
    std::vector<int> deepest;
    std::vector<int> tail_wraps;
};

NestedPaging paginate_nested(int depth) {
    const auto rest_layouts = std::make_shared<int>(0);
    FlowableBox story = nested_list(0, depth, rest_layouts);
    (void)story->wrap(kNestPageWidth, canvas::kPtUnbounded);
    NestedPaging paging;
    int deepest = 0;
    while (story && paging.deepest.size() < 1'000) {
        const int before = *rest_layouts;
        FlowableBox placed;
        if (story->wrap(kNestPageWidth, kNestPageHeight).height <= kNestPageHeight) {
            placed = std::move(story);
        } else if (SplitResult cut = story->split(kNestPageWidth, kNestPageHeight)) {
            placed = std::move(cut->first);
            story = std::move(cut->rest);
        } else {
            placed = std::move(story);
        }
        const WrapSize size = placed->wrap(kNestPageWidth, kNestPageHeight);
        Canvas canvas = canvas::canvas_new(kNestPageWidth, kNestPageHeight);
        placed->draw(canvas, Pt{}, Pt{}, size.width, size.height);
        canvas::canvas_show_page(canvas);
        const canvas::Document document = canvas::canvas_finish(std::move(canvas));
        for (const canvas::Page& page : document.pages) {
            for (const auto& [key, value] : metas(page.commands)) {
                if (key[0] != 'l') continue;
                paging.lines.push_back(key);
                deepest = std::max(deepest, std::stoi(key.substr(1, key.find(':') - 1)));
            }
        }
        paging.deepest.push_back(deepest);
        paging.tail_wraps.push_back(*rest_layouts - before);
    }
    return paging;
}

TEST(NestedListPaging, EachPageLaysOutTheRestOfEveryLevelItCutsOnce) {
    for (const int depth : {12, 48}) {
        const NestedPaging paging = paginate_nested(depth);
        std::vector<std::string> expected;
        for (int level = 0; level < depth; ++level) {
            for (int line = 0; line < 3; ++line) expected.push_back("l" + std::to_string(level) + ":" + std::to_string(line));
        }
        EXPECT_EQ(paging.lines, expected) << depth << " levels";
        ASSERT_GT(paging.deepest.size(), static_cast<std::size_t>(depth / 4)) << depth << " levels";
        // A page cut inside level d cuts the lists of levels 0 to d: their rests are measured once
        // each, and the rest left from the page before once more as a whole.
        for (std::size_t page = 0; page < paging.deepest.size(); ++page) {
            EXPECT_LE(paging.tail_wraps[page], paging.deepest[page] + 3)
                << depth << " levels, page " << page + 1 << " of " << paging.deepest.size();
        }
    }
}

}  // namespace
}  // namespace qm::layout
