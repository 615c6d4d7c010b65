#include "story/inline_runs.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "layout/collapsible_space_flowable.h"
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

}  // namespace
}  // namespace qm::story
