#include "base/native_cell.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#if defined(__linux__)
#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

#include "base/panic.h"

namespace qm {
namespace {

TEST(NativeCell, TryLockRefusesASecondCallerWithoutWaiting) {
    NativeCell<std::string> cell("payload");
    {
        auto first = cell.try_lock();
        ASSERT_TRUE(first.is_ok());
        EXPECT_EQ(cell.lock_word(), kLockHeld);
        EXPECT_EQ(guarded_payload<std::string>(*first), "payload");
        auto second = cell.try_lock();
        ASSERT_TRUE(second.is_err());
        EXPECT_EQ(second.error(), LockRefusal::InUse);
    }
    EXPECT_EQ(cell.lock_word(), kLockFree);
    EXPECT_TRUE(cell.try_lock().is_ok());
    EXPECT_FALSE(cell.poisoned());
}

TEST(NativeCell, ExplicitReleaseAndMoveReleaseExactlyOnce) {
    NativeCell<int> cell(7);
    auto locked = cell.try_lock();
    ASSERT_TRUE(locked.is_ok());
    NativeGuard moved(std::move(locked).value());
    EXPECT_EQ(cell.lock_word(), kLockHeld);
    moved.release();
    EXPECT_FALSE(moved.holds_lock());
    EXPECT_EQ(cell.lock_word(), kLockFree);
    // A new holder must not be unlocked by the old guard's destructor.
    auto again = cell.try_lock();
    ASSERT_TRUE(again.is_ok());
    moved.release();
    EXPECT_EQ(cell.lock_word(), kLockHeld);
}

void panic_while_locked(NativeCellBase& cell) {
    auto guard = cell.try_lock();
    ASSERT_TRUE(guard.is_ok());
    QM_PANIC("handler fault");
}

TEST(NativeCell, PanicUnwindingThroughTheGuardPoisonsForGood) {
    NativeCell<int> cell(1);
    NativeCell<int> other(2);
    EXPECT_THROW(panic_while_locked(cell), Panic);
    EXPECT_TRUE(cell.poisoned());
    EXPECT_EQ(cell.lock_word(), kLockFree);
    for (int attempt = 0; attempt < 2; ++attempt) {
        auto refused = cell.try_lock();
        ASSERT_TRUE(refused.is_err());
        EXPECT_EQ(refused.error(), LockRefusal::Poisoned);
        // The refusal leaves the lock free, so the next caller sees the poison, not "in use".
        EXPECT_EQ(cell.lock_word(), kLockFree);
    }
    EXPECT_TRUE(other.try_lock().is_ok());
}

// Takes and releases a lock from a destructor that runs while another exception unwinds: the
// unwinding began before the lock was taken, so it must not poison the cell.
struct LocksDuringUnwinding {
    NativeCellBase& cell;
    bool locked = false;
    ~LocksDuringUnwinding() {
        auto guard = cell.try_lock();
        locked = guard.is_ok();
    }
};

TEST(NativeCell, LockTakenWhileAlreadyUnwindingDoesNotPoison) {
    NativeCell<int> cell(0);
    EXPECT_THROW(
        {
            LocksDuringUnwinding probe{cell};
            QM_PANIC("earlier fault");
        },
        Panic);
    EXPECT_FALSE(cell.poisoned());
    EXPECT_EQ(cell.lock_word(), kLockFree);
}

TEST(NativeCell, ErrorReturnWithoutUnwindingDoesNotPoison) {
    NativeCell<int> cell(0);
    const auto fails = [&]() -> Result<int, std::string> {
        auto guard = cell.try_lock();
        if (guard.is_err()) return make_err(std::string("busy"));
        return make_err(std::string("handler error"));
    };
    EXPECT_TRUE(fails().is_err());
    EXPECT_FALSE(cell.poisoned());
    EXPECT_TRUE(cell.try_lock().is_ok());
}

TEST(NativeCell, AtMostOneHolderAcrossThreads) {
    NativeCell<long> cell(0);
    std::atomic<int> holders{0};
    std::atomic<int> overlap{0};
    std::atomic<long> wins{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 20000; ++i) {
                auto guard = cell.try_lock();
                if (guard.is_err()) {
                    EXPECT_EQ(guard.error(), LockRefusal::InUse);
                    continue;
                }
                if (holders.fetch_add(1) != 0) overlap.fetch_add(1);
                ++guarded_payload<long>(*guard);
                holders.fetch_sub(1);
                wins.fetch_add(1);
            }
        });
    }
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(overlap.load(), 0);
    EXPECT_EQ(cell.payload, wins.load());
    EXPECT_EQ(cell.lock_word(), kLockFree);
}

#if defined(__linux__)
TEST(NativeCell, ReleaseWakesAFutexWaiter) {
    NativeCell<int> cell(0);
    auto guard = cell.try_lock();
    ASSERT_TRUE(guard.is_ok());
    std::atomic<std::uint32_t>& word = cell.lock_word_for_waiters();
    std::atomic<bool> woke{false};
    std::thread waiter([&] {
        std::uint32_t expected = kLockHeld;
        word.compare_exchange_strong(expected, kLockHeldWithWaiters);
        // Returns at once if the word already changed; otherwise sleeps until woken.
        while (word.load() == kLockHeldWithWaiters) {
            syscall(SYS_futex, reinterpret_cast<std::uint32_t*>(&word), FUTEX_WAIT_PRIVATE, kLockHeldWithWaiters,
                    nullptr, nullptr, 0);
        }
        woke = true;
    });
    while (word.load() != kLockHeldWithWaiters) std::this_thread::yield();
    guard->release();
    waiter.join();
    EXPECT_TRUE(woke.load());
    EXPECT_EQ(cell.lock_word(), kLockFree);
}
#endif

}  // namespace
}  // namespace qm
