#include "css/element_info.h"

#include <gtest/gtest.h>

#include <utility>

namespace qm::css {
namespace {

TEST(CssElementInfo, CopiesShareTheirListsAndOwnTheirFields) {
    ElementInfo child;
    child.tag = "img";
    ElementInfo info;
    info.tag = "div";
    info.classes = {"a"};
    info.attributes = {{"id", "x"}};
    info.children = {child};
    info.following_siblings = {child, child};
    ElementInfo copy = info.clone();
    copy.classes.push_back("b");
    EXPECT_EQ(info.classes.size(), 1u);
    // The lists are immutable, so a copy views the same records instead of copying them.
    EXPECT_EQ(&copy.children[0], &info.children[0]);
    EXPECT_EQ(copy.following_siblings[1].tag, "img");
    const ElementInfoList tail = info.following_siblings.slice(1, 2);
    ASSERT_EQ(tail.size(), 1u);
    EXPECT_EQ(&tail.front(), &info.following_siblings[1]);
    EXPECT_TRUE(info.following_siblings.slice(2, 2).empty());
    // Defaults of a freshly built record.
    const ElementInfo fresh;
    EXPECT_EQ(fresh.child_position, 1u);
    EXPECT_EQ(fresh.type_count, 1u);
    EXPECT_EQ(fresh.is_defined, 1);
    EXPECT_TRUE(fresh.children.empty());
    EXPECT_FALSE(fresh.container_width.has_value());
    EXPECT_EQ(fresh.container_type, ContainerType::Normal);
}

TEST(CssElementInfo, ListsOutliveTheRecordsTheyCameFrom) {
    ElementInfoList kept;
    {
        ElementInfo parent;
        parent.children = {ElementInfo{}, ElementInfo{}};
        kept = parent.children.slice(1, 2);
    }
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0].child_position, 1u);
}

TEST(CssElementInfo, DeepTreesAreTornDownWithoutRecursion) {
    // Far deeper than the stack would allow a recursive destructor to go.
    ElementInfo tip;
    for (int i = 0; i < 300000; ++i) {
        ElementInfo parent;
        parent.tag = "div";
        std::vector<ElementInfo> one;
        one.push_back(std::move(tip));
        parent.children = std::move(one);
        tip = std::move(parent);
    }
    ElementInfo moved = std::move(tip);
    EXPECT_EQ(moved.children.size(), 1u);
}

}  // namespace
}  // namespace qm::css
