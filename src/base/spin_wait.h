#pragma once
// Waiting a little by spinning before a thread parks on a condition variable or a contended
// lock. Waking a parked thread costs the waker a system call and the sleeper a scheduling delay
// (over 100 µs on virtual machines), longer than the short waits between pipeline stages that
// each take tens of microseconds, and far longer than a lock held for a fraction of one.
// Spinning for long only pays while every busy thread has a processor of its own.

#include <chrono>
#include <cstdint>
#include <mutex>

namespace qm {

// The longest a thread spins before it parks.
inline constexpr std::chrono::microseconds kSpinBeforeParking{200};
// The spin of a wait that lasts a few microseconds when all goes well, short enough to spend
// whether or not every thread has a processor.
inline constexpr std::chrono::microseconds kShortSpin{20};

// Whether `busy_threads` threads that spin while they wait leave every one a processor: the
// process's available processors (read once) are at least that many.
[[nodiscard]] bool spinning_leaves_a_processor_each(std::uint32_t busy_threads);

// One step of a spin: tells the processor the thread is waiting.
inline void spin_pause() noexcept {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#elif defined(__aarch64__)
    asm volatile("yield");
#endif
}

// Spins while `unchanged()` holds, for at most `budget`; true once it stopped holding.
// `unchanged` must only read atomics: no lock is held while spinning.
template <typename Unchanged>
[[nodiscard]] bool spin_while(Unchanged&& unchanged, std::chrono::microseconds budget = kSpinBeforeParking) {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = Clock::now() + budget;
    // The clock is read once per this many steps.
    constexpr unsigned kStepsPerClockRead = 64;
    for (unsigned step = 1;; ++step) {
        if (!unchanged()) return true;
        spin_pause();
        if (step % kStepsPerClockRead == 0 && Clock::now() >= deadline) return !unchanged();
    }
}

// Attempts at a contended lock before the thread parks on it: a few microseconds.
inline constexpr unsigned kLockAttemptsBeforeParking = 128;

// The mutex locked, tried a few times first while its holder is likely to let go soon. Usable
// with std::condition_variable like any unique_lock.
[[nodiscard]] inline std::unique_lock<std::mutex> lock_spinning(std::mutex& mutex) {
    for (unsigned attempt = 0; attempt < kLockAttemptsBeforeParking; ++attempt) {
        if (mutex.try_lock()) return std::unique_lock(mutex, std::adopt_lock);
        spin_pause();
    }
    return std::unique_lock(mutex);
}

}  // namespace qm
