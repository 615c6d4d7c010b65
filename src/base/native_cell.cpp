#include "base/native_cell.h"

#include <exception>

#if defined(__linux__)
#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

namespace qm {

namespace {

void wake_one_waiter(std::atomic<std::uint32_t>& word) noexcept {
#if defined(__linux__)
    static_assert(sizeof(std::atomic<std::uint32_t>) == sizeof(std::uint32_t));
    syscall(SYS_futex, reinterpret_cast<std::uint32_t*>(&word), FUTEX_WAKE_PRIVATE, 1, nullptr, nullptr, 0);
#else
    word.notify_one();
#endif
}

}  // namespace

Result<NativeGuard, LockRefusal> NativeCellBase::try_lock() noexcept {
    std::uint32_t expected = kLockFree;
    if (!lock_.compare_exchange_strong(expected, kLockHeld, std::memory_order_acquire, std::memory_order_relaxed)) {
        return make_err(LockRefusal::InUse);
    }
    NativeGuard guard(*this, std::uncaught_exceptions());
    if (poisoned_ != 0) {
        guard.release();
        return make_err(LockRefusal::Poisoned);
    }
    return guard;
}

void NativeCellBase::unlock() noexcept {
    if (lock_.exchange(kLockFree, std::memory_order_release) == kLockHeldWithWaiters) wake_one_waiter(lock_);
}

void NativeGuard::release() noexcept {
    if (cell_ == nullptr) return;
    if (std::uncaught_exceptions() > exceptions_at_lock_) cell_->poisoned_ = 1;
    std::exchange(cell_, nullptr)->unlock();
}

}  // namespace qm
