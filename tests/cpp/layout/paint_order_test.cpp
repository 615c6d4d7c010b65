// The painting order of the items of one line box.

#include <gtest/gtest.h>

#include "container_test_kinds.h"
#include "layout/paint_order.h"

namespace qm::layout {
namespace {

using namespace test;

BlockKind item(std::int32_t z, bool positioned) {
    BlockKind::Settings s;
    s.height = pt(10);
    s.z = z;
    s.positioned = positioned;
    return BlockKind("i", s);
}

std::vector<std::size_t> order_of(const std::vector<BlockKind>& line) {
    std::vector<const Flowable*> items;
    std::vector<std::uint32_t> indices;
    for (std::size_t i = 0; i < line.size(); ++i) {
        items.push_back(&line[i]);
        indices.push_back(static_cast<std::uint32_t>(10 + i));
    }
    return paint_order(items, indices);
}

TEST(PaintOrder, StackingLevelThenPositionedThenDocumentOrder) {
    struct Case {
        std::vector<BlockKind> line;
        std::vector<std::size_t> order;
    };
    const Case cases[] = {
        {{item(2, false), item(-1, false), item(0, false)}, {1, 2, 0}},
        {{item(0, true), item(0, false)}, {1, 0}},
        {{item(0, false), item(0, false), item(0, true), item(0, false)}, {0, 1, 3, 2}},
        {{item(3, true), item(3, true)}, {0, 1}},
    };
    for (const Case& c : cases) EXPECT_EQ(order_of(c.line), c.order);
}

TEST(PaintOrder, CompareKeys) {
    EXPECT_LT(compare_paint_order(PaintOrderKey{-5, false, 9, false, 9}, PaintOrderKey{5, false, 0, false, 0}), 0);
    EXPECT_GT(compare_paint_order(PaintOrderKey{0, true, 0, false, 0}, PaintOrderKey{0, false, 1, false, 1}), 0);
    EXPECT_EQ(compare_paint_order(PaintOrderKey{1, true, 4, false, 4}, PaintOrderKey{1, true, 4, false, 4}), 0);
    // An element's item later in the line paints before a box it holds that stands earlier.
    EXPECT_LT(compare_paint_order(PaintOrderKey{0, true, 2, false, 5}, PaintOrderKey{0, true, 3, true, 3}), 0);
    EXPECT_LT(compare_paint_order(PaintOrderKey{0, true, 3, false, 5}, PaintOrderKey{0, true, 3, true, 3}), 0);
}

}  // namespace
}  // namespace qm::layout
