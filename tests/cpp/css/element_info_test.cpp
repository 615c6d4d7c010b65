#include "css/element_info.h"

#include <gtest/gtest.h>

#include <utility>

namespace qm::css {
namespace {

TEST(CssElementInfo, CloneIsDeep) {
    ElementInfo child;
    child.tag = "img";
    ElementInfo info;
    info.tag = "div";
    info.classes = {"a"};
    info.attributes = {{"id", "x"}};
    info.children.push_back(child);
    info.following_siblings.push_back(child);
    ElementInfo copy = info.clone();
    copy.children[0].tag = "p";
    copy.classes.push_back("b");
    EXPECT_EQ(info.children[0].tag, "img");
    EXPECT_EQ(info.classes.size(), 1u);
    EXPECT_EQ(copy.following_siblings[0].tag, "img");
    // Defaults of a freshly built record.
    const ElementInfo fresh;
    EXPECT_EQ(fresh.child_position, 1u);
    EXPECT_EQ(fresh.type_count, 1u);
    EXPECT_EQ(fresh.is_defined, 1);
    EXPECT_FALSE(fresh.container_width.has_value());
    EXPECT_EQ(fresh.container_type, ContainerType::Normal);
}

TEST(CssElementInfo, DeepTreesAreTornDownWithoutRecursion) {
    // Far deeper than the stack would allow a recursive destructor to go.
    ElementInfo root;
    ElementInfo* tip = &root;
    for (int i = 0; i < 300000; ++i) {
        tip->children.emplace_back();
        tip = &tip->children.back();
        tip->tag = "div";
    }
    ElementInfo moved = std::move(root);
    EXPECT_EQ(moved.children.size(), 1u);
}

}  // namespace
}  // namespace qm::css
