#include "base/counted_apart.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace qm {
namespace {

TEST(CountedApart, CopiesCountOnTheirOwnBlockThatHoldsOneCountOfTheOriginal) {
    auto original = std::make_shared<const std::string>("registry");
    const std::shared_ptr<const std::string> apart = counted_apart(original);
    EXPECT_EQ(apart.get(), original.get());
    EXPECT_EQ(original.use_count(), 2);

    const std::vector<std::shared_ptr<const std::string>> copies(5, apart);
    EXPECT_EQ(original.use_count(), 2);
    EXPECT_EQ(apart.use_count(), 6);
}

TEST(CountedApart, TheObjectLivesAsLongAsAnyCopy) {
    std::weak_ptr<const std::string> watch;
    std::shared_ptr<const std::string> last_copy;
    {
        auto original = std::make_shared<const std::string>("registry");
        watch = original;
        last_copy = counted_apart(original);
    }
    ASSERT_FALSE(watch.expired());
    EXPECT_EQ(*last_copy, "registry");
    last_copy.reset();
    EXPECT_TRUE(watch.expired());
}

TEST(CountedApart, NullStaysNull) {
    EXPECT_EQ(counted_apart(std::shared_ptr<const int>()), nullptr);
}

}  // namespace
}  // namespace qm
