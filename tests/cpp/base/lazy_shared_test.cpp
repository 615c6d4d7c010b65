#include "base/lazy_shared.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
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

// Threads asking first at the same time get one object, whether their copies were made before
// they started or by each of them at once from a holder that had no slot yet.
TEST(BaseLazyShared, ThreadsAskingFirstTogetherGetOneObject) {
    for (const bool copied_in_thread : {false, true}) {
        SCOPED_TRACE(copied_in_thread ? "copied together" : "copied before");
        const LazyShared<LazySharedCounted> cache;
        constexpr int kThreads = 8;
        std::vector<const LazySharedCounted*> seen(kThreads, nullptr);
        std::atomic<bool> go{false};
        std::vector<std::thread> threads;
        for (int i = 0; i < kThreads; ++i) {
            threads.emplace_back([&, i, before = copied_in_thread ? LazyShared<LazySharedCounted>() : cache] {
                while (!go.load()) std::this_thread::yield();
                const LazyShared<LazySharedCounted> copy = copied_in_thread ? cache : before;
                seen[i] = &*copy;
            });
        }
        go = true;
        for (std::thread& thread : threads) thread.join();
        for (const LazySharedCounted* object : seen) EXPECT_EQ(object, cache.existing());
        EXPECT_EQ(lazy_shared_live.load(), 1);
    }
}

// Moved from, a holder starts over with a cache of its own; what it held goes with the move.
TEST(BaseLazyShared, AMovedFromHolderStartsOver) {
    LazyShared<LazySharedCounted> cache;
    cache->value = 8;
    const LazyShared<LazySharedCounted> moved = std::move(cache);
    EXPECT_EQ(moved->value, 8);
    EXPECT_EQ(cache.existing(), nullptr);
    EXPECT_EQ(cache->value, 0);
    EXPECT_FALSE(cache == moved);
    LazyShared<LazySharedCounted> assigned;
    assigned = moved;
    EXPECT_TRUE(assigned == moved);
    EXPECT_EQ(lazy_shared_live.load(), 2);
}

// Asked inside a transient scope, a holder that has no object yet gets one that lives only as
// long as the scope: copies asked in the scope share it, the slot keeps none, and an object the
// slot made before the scope is used as it is and outlives it.
TEST(BaseLazyShared, TransientScopeKeepsWhatItMakesUntilItEnds) {
    const LazyShared<LazySharedCounted> fresh;
    const LazyShared<LazySharedCounted> copy = fresh;
    const LazyShared<LazySharedCounted> made;
    made->value = 9;
    {
        const TransientCaches scope;
        fresh->value = 4;
        EXPECT_EQ(&*copy, &*fresh);
        EXPECT_EQ(copy->value, 4);
        EXPECT_EQ(fresh.existing(), nullptr);
        EXPECT_EQ(&*made, made.existing());
        made->value = 10;
        EXPECT_EQ(lazy_shared_live.load(), 2);
    }
    EXPECT_EQ(lazy_shared_live.load(), 1);
    EXPECT_EQ(fresh.existing(), nullptr);
    EXPECT_EQ(fresh->value, 0);
    EXPECT_EQ(made->value, 10);
    EXPECT_EQ(lazy_shared_live.load(), 2);
}

// A scope inside another finds what the outer one made and frees only its own; the holders it
// was asked for may be gone before it ends.
TEST(BaseLazyShared, NestedTransientScopesFreeTheirOwnObjects) {
    const LazyShared<LazySharedCounted> outer_cache;
    {
        const TransientCaches outer;
        outer_cache->value = 1;
        {
            const TransientCaches inner;
            EXPECT_EQ(outer_cache->value, 1);
            auto gone = std::make_unique<LazyShared<LazySharedCounted>>();
            (*gone)->value = 2;
            gone.reset();
            const LazyShared<LazySharedCounted> inner_cache;
            EXPECT_EQ(inner_cache->value, 0);
            EXPECT_EQ(lazy_shared_live.load(), 3);
        }
        EXPECT_EQ(lazy_shared_live.load(), 1);
        EXPECT_EQ(outer_cache->value, 1);
    }
    EXPECT_EQ(lazy_shared_live.load(), 0);
}

// Another thread never sees a scope's objects: it makes its own in the slot, which from then on
// answers on every thread.
TEST(BaseLazyShared, TransientObjectsStayOnTheirThread) {
    const LazyShared<LazySharedCounted> cache;
    const TransientCaches scope;
    cache->value = 6;
    const LazySharedCounted* other = nullptr;
    std::thread([&] { other = &*cache; }).join();
    EXPECT_EQ(other, cache.existing());
    EXPECT_EQ(other->value, 0);
    EXPECT_EQ(&*cache, other);
    EXPECT_EQ(lazy_shared_live.load(), 2);
}

}  // namespace
}  // namespace qm
