#pragma once
// The cell behind every native object that Python code holds: a lock word, a poison flag and
// the payload. The lock is a try-lock that never waits: a second call is refused at once. An
// object whose operation unwound with an exception while it held the lock is poisoned for good.

#include <atomic>
#include <cstdint>
#include <utility>

#include "base/result.h"

namespace qm {

class NativeGuard;

enum class LockRefusal : std::uint8_t {
    InUse,     // another call holds the lock
    Poisoned,  // an earlier call unwound while holding it
};

// Lock word values. The try-lock only ever writes kFree and kHeld; the release honours
// kHeldWithWaiters so that a futex waiter, should one ever exist, is woken.
inline constexpr std::uint32_t kLockFree = 0;
inline constexpr std::uint32_t kLockHeld = 1;
inline constexpr std::uint32_t kLockHeldWithWaiters = 2;

// The lock word and poison flag; `NativeCell<T>` adds the payload after them.
class NativeCellBase {
public:
    NativeCellBase() = default;
    NativeCellBase(const NativeCellBase&) = delete;
    NativeCellBase& operator=(const NativeCellBase&) = delete;

    // Compare-and-swap free to held. A poisoned cell is released again before the refusal.
    [[nodiscard]] Result<NativeGuard, LockRefusal> try_lock() noexcept;

    bool poisoned() const noexcept { return poisoned_ != 0; }
    std::uint32_t lock_word() const noexcept { return lock_.load(std::memory_order_relaxed); }

    // For a waiter-aware lock that sets kHeldWithWaiters; the boundary itself never does.
    std::atomic<std::uint32_t>& lock_word_for_waiters() noexcept { return lock_; }

private:
    friend class NativeGuard;
    void unlock() noexcept;

    std::atomic<std::uint32_t> lock_{kLockFree};
    // Written only while the lock is held, so a plain byte.
    std::uint8_t poisoned_ = 0;
};

template <typename T>
struct NativeCell final : NativeCellBase {
    template <typename... Args>
    explicit NativeCell(Args&&... args) : payload(std::forward<Args>(args)...) {}
    T payload;
};

// Proof of a held lock; releases it when dropped. If an exception that started after the lock
// was taken is unwinding through the release, the cell is poisoned first.
class [[nodiscard]] NativeGuard {
public:
    NativeGuard(NativeGuard&& other) noexcept
        : cell_(std::exchange(other.cell_, nullptr)), exceptions_at_lock_(other.exceptions_at_lock_) {}
    NativeGuard& operator=(NativeGuard&&) = delete;
    NativeGuard(const NativeGuard&) = delete;
    NativeGuard& operator=(const NativeGuard&) = delete;
    ~NativeGuard() { release(); }

    // Releases early; dropping the guard afterwards does nothing.
    void release() noexcept;

    NativeCellBase& cell() const noexcept { return *cell_; }
    bool holds_lock() const noexcept { return cell_ != nullptr; }

private:
    friend class NativeCellBase;
    NativeGuard(NativeCellBase& cell, int exceptions_at_lock) noexcept
        : cell_(&cell), exceptions_at_lock_(exceptions_at_lock) {}

    NativeCellBase* cell_;
    int exceptions_at_lock_;  // std::uncaught_exceptions() when the lock was taken
};

// The payload behind a guard taken on a NativeCell<T>.
template <typename T>
T& guarded_payload(const NativeGuard& guard) noexcept {
    return static_cast<NativeCell<T>&>(guard.cell()).payload;
}

}  // namespace qm
