#include "base/recent_values.h"

#include <gtest/gtest.h>

#include <string>

namespace qm {
namespace {

TEST(BaseRecentValues, KeepsTheLastKeysStored) {
    RecentValues<int, std::string, 2> kept;
    EXPECT_EQ(kept.find(1), nullptr);
    kept.insert(1, "a");
    kept.insert(2, "b");
    kept.insert(1, "c");  // replaces, and 1 becomes the newest
    ASSERT_NE(kept.find(1), nullptr);
    EXPECT_EQ(*kept.find(1), "c");
    kept.insert(3, "d");  // the oldest, 2, leaves
    EXPECT_EQ(kept.find(2), nullptr);
    EXPECT_EQ(*kept.find(1), "c");
    EXPECT_EQ(*kept.find(3), "d");
}

}  // namespace
}  // namespace qm
