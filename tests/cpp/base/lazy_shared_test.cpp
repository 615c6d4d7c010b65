#include "base/lazy_shared.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace qm {
namespace {

// Counts the live objects, so a test sees what is made and what is freed.
std::atomic<int> lazy_shared_live{0};

struct LazySharedCounted {
    LazySharedCounted() { ++lazy_shared_live; }
    ~LazySharedCounted() { --lazy_shared_live; }
    int value = 0;
};

TEST(BaseLazyShared, MakesNothingUntilAsked) {
    {
        const LazyShared<LazySharedCounted> cache;
        const LazyShared<LazySharedCounted> copy = cache;
        EXPECT_EQ(cache.existing(), nullptr);
        EXPECT_EQ(lazy_shared_live.load(), 0);
        cache->value = 7;
        EXPECT_EQ(lazy_shared_live.load(), 1);
        ASSERT_NE(cache.existing(), nullptr);
        EXPECT_EQ(cache.existing()->value, 7);
    }
    EXPECT_EQ(lazy_shared_live.load(), 0);
}

TEST(BaseLazyShared, CopiesMadeBeforeTheFirstUseShareTheObject) {
    const LazyShared<LazySharedCounted> cache;
    const LazyShared<LazySharedCounted> copy = cache;
    copy->value = 3;
    EXPECT_EQ(&*cache, &*copy);
    EXPECT_EQ(cache->value, 3);
    EXPECT_TRUE(cache == copy);
    EXPECT_EQ(lazy_shared_live.load(), 1);
}

TEST(BaseLazyShared, RenewLeavesTheCopies) {
    const LazyShared<LazySharedCounted> cache;
    LazyShared<LazySharedCounted> copy = cache;
    cache->value = 5;
    copy.renew();
    EXPECT_FALSE(cache == copy);
    EXPECT_EQ(copy.existing(), nullptr);
    EXPECT_EQ(copy->value, 0);
    EXPECT_EQ(cache->value, 5);
    EXPECT_EQ(lazy_shared_live.load(), 2);
}

TEST(BaseLazyShared, ThreadsAskingFirstTogetherGetOneObject) {
    const LazyShared<LazySharedCounted> cache;
    constexpr int kThreads = 8;
    std::vector<const LazySharedCounted*> seen(kThreads, nullptr);
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i) {
        threads.emplace_back([&, i, copy = cache] {
            while (!go.load()) std::this_thread::yield();
            seen[i] = &*copy;
        });
    }
    go = true;
    for (std::thread& thread : threads) thread.join();
    for (const LazySharedCounted* object : seen) EXPECT_EQ(object, cache.existing());
    EXPECT_EQ(lazy_shared_live.load(), 1);
}

}  // namespace
}  // namespace qm
