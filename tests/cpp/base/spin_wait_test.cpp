// A spin ends as soon as what it watches changes, and gives up once its time is spent.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <cstdint>
#include <thread>

#include "base/spin_wait.h"

namespace qm {
namespace {

TEST(SpinWait, EndsWhenAnotherThreadChangesTheValue) {
    std::atomic<int> value{0};
    std::thread changer([&] { value.store(1, std::memory_order_release); });
    bool changed = false;
    // The other thread may start later than one spin lasts: spin again until it has run.
    while (!changed) changed = spin_while([&] { return value.load(std::memory_order_acquire) == 0; });
    changer.join();
    EXPECT_EQ(value.load(), 1);
}

TEST(SpinWait, GivesUpAfterItsTimeWhenNothingChanges) {
    const auto started = std::chrono::steady_clock::now();
    EXPECT_FALSE(spin_while([] { return true; }));
    EXPECT_GE(std::chrono::steady_clock::now() - started, kSpinBeforeParking);
    EXPECT_TRUE(spin_while([] { return false; }));
}

TEST(SpinWait, SpinsOnlyWhileEveryThreadHasAProcessor) {
    EXPECT_TRUE(spinning_leaves_a_processor_each(1));
    EXPECT_FALSE(spinning_leaves_a_processor_each(UINT32_MAX));
}

// A lock held longer than the attempts last is still taken, once its holder lets go, and the
// lock it gives waits on a condition variable like any other.
TEST(SpinWait, LockIsTakenOnceTheHolderLetsGo) {
    std::mutex mutex;
    std::condition_variable changed;
    bool released = false;
    std::unique_lock held(mutex);
    std::thread taker([&] {
        auto lock = lock_spinning(mutex);
        EXPECT_TRUE(lock.owns_lock());
        released = true;
        changed.notify_one();
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    EXPECT_FALSE(released);
    changed.wait(held, [&] { return released; });
    held.unlock();
    taker.join();
    EXPECT_TRUE(lock_spinning(mutex).owns_lock());
}

}  // namespace
}  // namespace qm
