// Splitting a story of nested containers across pages and drawing the pieces loses nothing and
// repeats nothing: every line and block is drawn exactly once, in document order, and every
// first fragment fits its page but for a bottom margin that the break truncates.

#include <gtest/gtest.h>

#include <random>

#include "canvas/canvas.h"
#include "container_test_kinds.h"
#include "layout/container_flowable.h"

namespace qm::layout {
namespace {

using namespace test;

// A random tree of containers over line blocks and small fixed blocks; `expected` receives the
// keys the leaves draw, in document order.
class StoryMaker {
public:
    explicit StoryMaker(std::uint32_t seed) : random_(seed) {}

    FlowableBox make(int depth, std::vector<std::string>& expected) {
        std::vector<FlowableBox> children;
        const int count = pick(1, 4);
        for (int i = 0; i < count; ++i) children.push_back(make_child(depth, expected));
        ContainerFlowable c = container(std::move(children));
        const double edge = pick(0, 3) * 2.0;
        c.record_mut().margin = edges(edge, 0, pick(0, 2) * 3.0, 0);
        c.record_mut().border_widths = edges(pick(0, 1), 0, pick(0, 1), 0);
        c.record_mut().padding = edges(pick(0, 2), 0, pick(0, 2), 0);
        c.record_mut().fragmented_flow_off = pick(0, 5) == 0;
        if (pick(0, 6) == 0) c.record_mut().own_break_hints.break_before = BreakValue::Page;
        return std::make_unique<ContainerFlowable>(std::move(c));
    }

private:
    FlowableBox make_child(int depth, std::vector<std::string>& expected) {
        const int kind = pick(0, 9);
        if (depth > 0 && kind < 4) return make(depth - 1, expected);
        if (kind < 7) {
            const std::string name = "p" + std::to_string(next_++);
            const int lines = pick(1, 30);
            for (int line = 0; line < lines; ++line) expected.push_back(name + ":" + std::to_string(line));
            BreakHints hints;
            hints.orphans = static_cast<std::uint32_t>(pick(1, 3));
            hints.widows = static_cast<std::uint32_t>(pick(1, 3));
            return std::make_unique<LinesKind>(name, 0, lines, pt(12), hints);
        }
        const std::string name = "b" + std::to_string(next_++);
        expected.push_back(name);
        BlockKind::Settings settings;
        settings.height = pt(pick(5, 200));
        settings.margins = VerticalMargins{pt(pick(0, 8)), pt(pick(0, 8))};
        if (pick(0, 3) == 0) settings.hints.break_after = BreakValue::Avoid;
        return block(name, settings);
    }

    int pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }

    std::mt19937 random_;
    int next_ = 0;
};

// Places the story page by page as pagination does: whole when it fits, its bottom margin
// truncated by the break after it, else its first fragment, the rest on the next page. Returns
// the keys drawn, in order.
std::vector<std::string> paginate(FlowableBox story, Pt width, Pt height, int& pages) {
    std::vector<std::string> keys;
    Canvas canvas = canvas::canvas_new(width, height);
    pages = 0;
    while (story) {
        ++pages;
        if (pages > 10'000) break;
        FlowableBox placed;
        const WrapSize size = story->wrap(width, height);
        if (height_at_break(*story, width, size.height) <= height) {
            placed = std::move(story);
        } else if (SplitResult cut = story->split(width, height)) {
            placed = std::move(cut->first);
            story = std::move(cut->rest);
            EXPECT_LE(height_at_break(*placed, width, placed->wrap(width, height).height), height) << "page " << pages;
        } else {
            // Nothing could be cut: placed whole, overflowing, as pagination does.
            placed = std::move(story);
        }
        const WrapSize placed_size = placed->wrap(width, height);
        placed->draw(canvas, Pt{}, Pt{}, placed_size.width, placed_size.height);
        canvas::canvas_show_page(canvas);
    }
    canvas::Document document = canvas::canvas_finish(std::move(canvas));
    for (const canvas::Page& page : document.pages) {
        for (auto& [key, value] : metas(page.commands)) keys.push_back(key);
    }
    return keys;
}

TEST(ContainerProperty, SplittingNeverLosesOrRepeatsContent) {
    for (std::uint32_t seed = 1; seed <= 60; ++seed) {
        StoryMaker maker(seed);
        std::vector<std::string> expected;
        FlowableBox story = maker.make(4, expected);
        int pages = 0;
        const std::vector<std::string> keys = paginate(std::move(story), pt(300), pt(240), pages);
        ASSERT_EQ(keys, expected) << "seed " << seed;
        ASSERT_LT(pages, 10'000) << "seed " << seed;
    }
}

}  // namespace
}  // namespace qm::layout
