#include "story/inline_runs.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "layout/collapsible_space_flowable.h"
#include "layout/inline_background_flowable.h"
#include "layout/small_flowables.h"

namespace qm::story {
namespace {

// Items spelled one letter each: s a collapsible space, i another inline item, b a block.
StoryItems spelled_items(const std::string& spelling) {
    StoryItems items;
    for (char kind : spelling) {
        if (kind == 's') {
            items.push_back(StoryItem::inline_item(
                std::make_unique<layout::CollapsibleSpaceFlowable>(layout::SpaceLineMetrics{}), VerticalAlign{}));
        } else {
            auto spacer = std::make_unique<layout::Spacer>(layout::BreakHints{}, canvas::Pt{});
            items.push_back(kind == 'i' ? StoryItem::inline_item(std::move(spacer), VerticalAlign{})
                                        : StoryItem::block(std::move(spacer)));
        }
    }
    return items;
}

// Spaces that open or close a run of inline items beside a block go; every other item stays, in
// its order.
TEST(StoryInlineRuns, SpacesBesideBlocksAreDropped) {
    struct Case {
        const char* items;
        const char* kept;
    };
    const Case cases[] = {
        {"sbs", "b"}, {"isi", "isi"}, {"sisbsis", "ibi"}, {"bssib", "bib"}, {"isbi", "ibi"}, {"ss", "ss"}, {"b", "b"},
    };
    for (const Case& c : cases) {
        StoryItems items = spelled_items(c.items);
        std::vector<const layout::Flowable*> before;
        for (const StoryItem& item : items) before.push_back(item.box.flowable.get());
        const StoryItems kept = without_spaces_beside_blocks(std::move(items));
        std::string spelled;
        std::size_t next = 0;
        for (const StoryItem& item : kept) {
            const layout::Flowable* flowable = item.box.flowable.get();
            while (next < before.size() && before[next] != flowable) ++next;
            ASSERT_LT(next, before.size()) << c.items << ": an item out of order or made anew";
            spelled += c.items[next++];
        }
        EXPECT_EQ(spelled, c.kept) << c.items;
    }
}

// A space inside an inline element's background, the element's start (3 pt of padding) or
// a place within it.
StoryItem banded_space(bool starts) {
    layout::InlineBackgroundSettings band;
    band.starts = starts;
    band.ends = false;
    band.edges.padding.left = canvas::pt_from_milli(3000);
    layout::SpaceLineMetrics metrics;
    metrics.width = canvas::pt_from_milli(4000);
    auto space = std::make_unique<layout::CollapsibleSpaceFlowable>(metrics);
    return StoryItem::inline_item(std::make_unique<layout::InlineBackgroundFlowable>(std::move(space), band),
                                  VerticalAlign{});
}

// Items spelled as above, with p a space at an element's start and q one within it. A space after
// another collapses whichever element holds it; where it holds an element's start, the
// element's edges stay in its place (3 pt wide, nothing of the space).
TEST(StoryInlineRuns, AdjacentSpacesCollapseInsideInlineEdges) {
    struct Case {
        const char* items;
        const char* kept;  // an item kept by its letter, a collapsed copy by e
    };
    const Case cases[] = {
        {"isi", "isi"}, {"issi", "isi"}, {"ispi", "isei"}, {"isqi", "isi"}, {"ipsi", "ipi"}, {"iqsi", "iqi"}, {"ipqpi", "ipei"},
    };
    for (const Case& c : cases) {
        StoryItems items;
        for (const char* kind = c.items; *kind != '\0'; ++kind) {
            if (*kind == 'p' || *kind == 'q') {
                items.push_back(banded_space(*kind == 'p'));
                continue;
            }
            for (StoryItem& item : spelled_items(std::string(1, *kind))) items.push_back(std::move(item));
        }
        std::vector<const layout::Flowable*> before;
        for (const StoryItem& item : items) before.push_back(item.box.flowable.get());
        AdjacentSpaceFilter filter;
        std::string spelled;
        for (std::size_t i = 0; i < items.size(); ++i) {
            if (!filter.keeps(items[i])) continue;
            if (items[i].box.flowable.get() == before[i]) {
                spelled += c.items[i];
                continue;
            }
            spelled += 'e';
            EXPECT_EQ(items[i].box.flowable->natural_width(), canvas::pt_from_milli(3000)) << c.items;
            EXPECT_FALSE(items[i].box.flowable->holds_collapsible_space()) << c.items;
        }
        EXPECT_EQ(spelled, c.kept) << c.items;
    }
}

}  // namespace
}  // namespace qm::story
