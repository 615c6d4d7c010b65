#include "text/guarded_cache.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

namespace qm::text {
namespace {

// A use that unwinds leaves the cache failed, so no later use reads its half-changed entries; a
// use that returns keeps it, however many came before.
TEST(GuardedCache, AnUnwindingUseBypassesTheCacheFromThenOn) {
    GuardedCache<std::vector<int>> cache;
    const auto add = [](int value) {
        return [value](std::vector<int>& entries) {
            entries.push_back(value);
            return entries.size();
        };
    };
    EXPECT_EQ(cache.with_entries(add(1)), 1u);
    EXPECT_EQ(cache.with_entries(add(2)), 2u);
    EXPECT_FALSE(cache.failed());
    EXPECT_THROW((void)cache.with_entries([](std::vector<int>& entries) -> std::size_t {
                     entries.push_back(3);
                     throw std::runtime_error("half changed");
                 }),
                 std::runtime_error);
    EXPECT_TRUE(cache.failed());
    EXPECT_EQ(cache.with_entries(add(4)), std::nullopt);
    cache.clear();
    EXPECT_TRUE(cache.failed());
    EXPECT_EQ(cache.with_entries(add(5)), std::nullopt);
}

}  // namespace
}  // namespace qm::text
