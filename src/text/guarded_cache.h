#pragma once
// A small cache behind a mutex that a failure can mark unusable. Work done under the lock is
// only a scan or an insertion; when one unwinds with an exception, the entries may be half
// changed, so the cache is marked failed and every later use bypasses it.

#include <mutex>
#include <optional>
#include <type_traits>

namespace qm::text {

template <typename Entries>
class GuardedCache {
public:
    // Runs f(entries) under the lock and returns its answer; nothing when the cache has failed.
    template <typename F>
    auto with_entries(F&& f) -> std::optional<std::invoke_result_t<F, Entries&>> {
        std::lock_guard lock(mutex_);
        if (failed_) return std::nullopt;
        // Marked failed while f runs, and cleared once it returns: an exception leaves the mark,
        // without asking the runtime for the count of exceptions in flight on every lookup.
        failed_ = true;
        std::optional<std::invoke_result_t<F, Entries&>> answer(std::in_place, std::forward<F>(f)(entries_));
        failed_ = false;
        return answer;
    }

    // Forgets every entry and gives back their storage; a failed cache stays bypassed.
    void clear() {
        std::lock_guard lock(mutex_);
        entries_ = Entries{};
    }

    bool failed() const {
        std::lock_guard lock(mutex_);
        return failed_;
    }

private:
    mutable std::mutex mutex_;
    bool failed_ = false;
    Entries entries_;
};

}  // namespace qm::text
