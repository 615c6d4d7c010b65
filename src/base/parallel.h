#pragma once
// The parallel maps of the system and the worker count every spawner uses.
//
// parallel_map splits its items into contiguous chunks, runs each chunk on a worker thread of
// its own, waits for every worker and returns the results in input order; parallel_map_dealt
// hands the items to its workers one at a time instead. The workers are kept parked between
// calls, for the next map of the process to take up, and live until the process ends. Work started
// from inside a worker runs inline on that worker, so only one level of nested maps is ever
// parallel. A worker that fails (a qm::Panic or any other exception) makes the call fail with
// the panic "a scoped thread panicked" once every worker has ended; a worker that runs out of
// memory makes it throw std::bad_alloc instead, after the join too.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <span>
#include <string_view>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

#include "base/panic.h"
#include "base/result.h"

namespace qm {

// The environment variables read, in this order, for the worker count.
inline constexpr const char* kThreadsEnvVar = "QUILLMARK_THREADS";
inline constexpr const char* kGenericThreadsEnvVar = "OMP_NUM_THREADS";
// Byte count that replaces the default stack size of worker threads.
inline constexpr const char* kThreadStackEnvVar = "QUILLMARK_THREAD_STACK_BYTES";
// Worker threads render whole documents, whose recursion over deep trees needs the stack a
// main thread has; only touched pages are committed.
inline constexpr std::size_t kDefaultWorkerStackBytes = std::size_t{8} << 20;
// A smaller stack setting overflows on the first render, so it counts as invalid.
inline constexpr std::size_t kMinWorkerStackBytes = std::size_t{1} << 20;
// No spawner starts more threads than this, whatever the configured count says.
inline constexpr std::uint32_t kMaxSpawnWorkers = 256;

// A worker count written as an optional single "+" and ASCII digits, at most 2^32 - 1 and not
// zero. Nothing is trimmed; anything else (absent text included) gives nothing.
[[nodiscard]] std::optional<std::uint32_t> parse_worker_count(std::optional<std::string_view> text);

// The worker count from its sources: the first variable that parses, else the second, else
// the available parallelism, else 1.
[[nodiscard]] std::uint32_t resolve_worker_count(std::optional<std::string_view> threads_var,
                                                 std::optional<std::string_view> generic_var,
                                                 std::optional<std::uint32_t> available);

// The stack size of worker threads from the environment text (unsigned decimal bytes); an
// absent or invalid text, or one below kMinWorkerStackBytes, gives kDefaultWorkerStackBytes.
[[nodiscard]] std::size_t resolve_worker_stack_bytes(std::optional<std::string_view> text);

// The process-wide worker count, computed once on first use from the environment and the
// processors available to the process. Always at least 1.
[[nodiscard]] std::uint32_t configured_worker_count();

// The count a spawner uses on the current thread: 1 inside a chunk worker, else the thread's
// override when one is installed, else configured_worker_count().
[[nodiscard]] std::uint32_t effective_worker_count();

// The number of threads a spawner starts at most: effective_worker_count() capped at
// kMaxSpawnWorkers.
[[nodiscard]] std::uint32_t spawn_worker_count();

// Whether the current thread is a worker (a chunk of parallel_map or a ScopedThreads body).
[[nodiscard]] bool in_parallel_worker();

// Installs a worker count for the current thread for the guard's lifetime (max(count, 1)),
// restoring the previous one on every way out.
class WorkerCountOverride {
public:
    explicit WorkerCountOverride(std::uint32_t count);
    ~WorkerCountOverride();
    WorkerCountOverride(const WorkerCountOverride&) = delete;
    WorkerCountOverride& operator=(const WorkerCountOverride&) = delete;

private:
    std::uint32_t saved_;
};

// How the workers of a join ended; running out of memory is told apart so that the caller can
// fail as it would have failed on its own thread.
enum class JoinOutcome { Finished, Failed, OutOfMemory };

// Throws std::bad_alloc for OutOfMemory and a Panic for Failed.
void rethrow_failure(JoinOutcome outcome);

// Worker threads that run beside the calling thread, each marked as a parallel worker, with the
// worker stack size and the stop request of the thread that starts them (base/stop_request.h).
// A body that throws is recorded as failed, or as out of memory. Every started thread is joined
// by join_all() and at the latest by the destructor.
class ScopedThreads {
public:
    ScopedThreads();
    ~ScopedThreads();
    ScopedThreads(const ScopedThreads&) = delete;
    ScopedThreads& operator=(const ScopedThreads&) = delete;

    // Starts one thread; the error is "failed to spawn thread: {system text}".
    [[nodiscard]] Result<Unit, std::string> spawn(std::function<void()> body);
    // Joins every started thread and says how the worst of them ended.
    JoinOutcome join_all();

private:
    struct Worker;
    static void* thread_main(void* worker);
    std::vector<std::unique_ptr<Worker>> workers_;
};

// One body run on a thread of its own, with the worker stack size, while the calling thread
// waits for it in slices. The thread is no parallel worker, so the maps its body starts are
// parallel. What the body throws is thrown again by finish(), on the calling thread.
class CallThread {
public:
    // The error is "failed to spawn thread: {system text}".
    [[nodiscard]] static Result<std::unique_ptr<CallThread>, std::string> start(std::function<void()> body);
    // Waits for the body if it still runs.
    ~CallThread();
    CallThread(const CallThread&) = delete;
    CallThread& operator=(const CallThread&) = delete;

    // Whether the body has ended, after waiting at most `slice` for it.
    [[nodiscard]] bool wait_for(std::chrono::milliseconds slice);
    // Waits for the body to end and throws what it threw.
    void finish();

private:
    struct State;
    explicit CallThread(std::unique_ptr<State> state);
    void join() noexcept;
    std::unique_ptr<State> state_;
};

// One body handed to a parked worker of the pool while the calling thread goes on with its own
// work, which it overlaps. The body runs as a parallel worker with the caller's stop request.
// What it throws, finish() throws again on the calling thread, the very exception, so a failure
// surfaces as it would have inline. Without a thread to run on, the body runs inline at start.
class BackgroundTask {
public:
    [[nodiscard]] static std::unique_ptr<BackgroundTask> start(std::function<void()> body);
    // Waits for the body if it still runs; what it threw is dropped.
    ~BackgroundTask();
    BackgroundTask(const BackgroundTask&) = delete;
    BackgroundTask& operator=(const BackgroundTask&) = delete;

    // Waits for the body to end and throws what it threw.
    void finish();

private:
    struct State;
    explicit BackgroundTask(std::unique_ptr<State> state);
    std::unique_ptr<State> state_;
};

// Calls release(i) for every item i, on the thread owners[i] names when that thread is a
// worker of the pool that takes part, else on the calling thread once the workers are done. A
// free goes back to the allocator arena of the thread that allocated, and takes that arena's
// lock: a thread that frees what it made waits for no one, while threads that free each
// other's memory queue on one another's arenas. Runs inline where maps do.
void release_on_owner_threads(std::span<const std::thread::id> owners, const std::function<void(std::size_t)>& release);

namespace parallel_detail {

using ChunkBody = void (*)(void* context, std::size_t chunk);

// Runs body(context, k) for every k below chunk_count, each on a worker thread of its own,
// and waits for them all. Throws qm::Panic after the join when a worker failed or a thread could
// not be started.
void run_scoped_chunks(std::size_t chunk_count, ChunkBody body, void* context);

// The worker threads a map of n items starts: fewer than two means none.
inline std::size_t map_worker_count(std::size_t n) {
    QM_VERIFY(n <= UINT32_MAX);
    return std::min<std::size_t>(n, spawn_worker_count());
}

// The items mapped in order on the calling thread.
template <typename R, typename Item, typename Task>
std::vector<R> map_in_order(std::span<const Item> items, Task& task) {
    std::vector<R> results;
    results.reserve(items.size());
    for (std::size_t i = 0; i < items.size(); ++i) results.push_back(task(static_cast<std::uint32_t>(i), items[i]));
    return results;
}

}  // namespace parallel_detail

// Applies task(index, item) to every item and returns the results in input order. The task
// is called on several threads at once for different items and must be safe for that.
template <typename Item, typename Task>
auto parallel_map(std::span<const Item> items, Task&& task)
    -> std::vector<std::invoke_result_t<Task&, std::uint32_t, const Item&>> {
    using R = std::invoke_result_t<Task&, std::uint32_t, const Item&>;
    const std::size_t n = items.size();
    const std::size_t workers = parallel_detail::map_worker_count(n);
    if (workers < 2) return parallel_detail::map_in_order<R>(items, task);
    const std::size_t chunk_size = (n + workers - 1) / workers;
    const std::size_t chunk_count = (n + chunk_size - 1) / chunk_size;
    std::vector<std::vector<R>> parts(chunk_count);

    struct Context {
        std::span<const Item> items;
        Task& task;
        std::size_t chunk_size;
        std::vector<std::vector<R>>& parts;
    } context{items, task, chunk_size, parts};
    auto body = [](void* raw, std::size_t chunk) {
        auto& ctx = *static_cast<Context*>(raw);
        const std::size_t start = chunk * ctx.chunk_size;
        const std::size_t end = std::min(start + ctx.chunk_size, ctx.items.size());
        std::vector<R> local;
        local.reserve(end - start);
        for (std::size_t i = start; i < end; ++i)
            local.push_back(ctx.task(static_cast<std::uint32_t>(i), ctx.items[i]));
        // Each worker writes only its own slot; the join publishes it to the caller.
        ctx.parts[chunk] = std::move(local);
    };
    parallel_detail::run_scoped_chunks(chunk_count, body, &context);

    std::vector<R> results;
    results.reserve(n);
    for (auto& part : parts)
        for (auto& value : part) results.push_back(std::move(value));
    return results;
}

template <typename Item, typename Task>
auto parallel_map(const std::vector<Item>& items, Task&& task) {
    return parallel_map(std::span<const Item>(items), std::forward<Task>(task));
}

// parallel_map with the items dealt out one at a time, in input order, to whichever worker is
// free, for items whose costs differ widely (whole documents): with fixed chunks the call lasts
// as long as its costliest chunk while the other workers sit idle.
template <typename Item, typename Task>
auto parallel_map_dealt(std::span<const Item> items, Task&& task)
    -> std::vector<std::invoke_result_t<Task&, std::uint32_t, const Item&>> {
    using R = std::invoke_result_t<Task&, std::uint32_t, const Item&>;
    const std::size_t n = items.size();
    const std::size_t workers = parallel_detail::map_worker_count(n);
    if (workers < 2) return parallel_detail::map_in_order<R>(items, task);
    std::vector<std::optional<R>> slots(n);
    struct Context {
        std::span<const Item> items;
        Task& task;
        std::vector<std::optional<R>>& slots;
        std::atomic<std::size_t> next{0};
    } context{items, task, slots};
    auto body = [](void* raw, std::size_t) {
        auto& ctx = *static_cast<Context*>(raw);
        // Each item's slot is written by the one worker that took it; the join publishes it.
        for (std::size_t i = ctx.next.fetch_add(1, std::memory_order_relaxed); i < ctx.items.size();
             i = ctx.next.fetch_add(1, std::memory_order_relaxed))
            ctx.slots[i].emplace(ctx.task(static_cast<std::uint32_t>(i), ctx.items[i]));
    };
    parallel_detail::run_scoped_chunks(workers, body, &context);
    std::vector<R> results;
    results.reserve(n);
    for (std::optional<R>& slot : slots) results.push_back(std::move(*slot));
    return results;
}

// parallel_map for lists of at least min_items items; shorter lists are mapped in order on the
// calling thread, where starting and joining threads would cost more than the items take.
template <typename Item, typename Task>
auto parallel_map_from(std::size_t min_items, std::span<const Item> items, Task&& task)
    -> std::vector<std::invoke_result_t<Task&, std::uint32_t, const Item&>> {
    if (items.size() >= min_items) return parallel_map(items, std::forward<Task>(task));
    return parallel_detail::map_in_order<std::invoke_result_t<Task&, std::uint32_t, const Item&>>(items, task);
}

}  // namespace qm
