#pragma once
// A request to stop the work of one call early, made by the thread that waits for the work (on
// Ctrl-C) and read by the work's long loops between documents, records and pages. A loop that
// sees it ends early and hands back what it has; the caller that can say so ends the call with
// its "cancelled" error, and no output file is replaced.
//
// The request reaches a thread through a scope: the thread that runs a call's work installs it,
// and the threads the parallel helpers start read the request of the thread that started them.

#include <atomic>

namespace qm {

class StopRequest {
public:
    void request() noexcept { requested_.store(true, std::memory_order_relaxed); }
    [[nodiscard]] bool requested() const noexcept { return requested_.load(std::memory_order_relaxed); }

private:
    std::atomic<bool> requested_{false};
};

// The request the current thread's work answers to, or null.
[[nodiscard]] const StopRequest* current_stop_request() noexcept;

// Whether the current thread's work was asked to stop.
[[nodiscard]] bool stop_requested() noexcept;

// Installs a request for the current thread for the scope's lifetime, restoring the previous one.
class StopScope {
public:
    explicit StopScope(const StopRequest* request) noexcept;
    ~StopScope();
    StopScope(const StopScope&) = delete;
    StopScope& operator=(const StopScope&) = delete;

private:
    const StopRequest* saved_;
};

}  // namespace qm
