#include "base/parallel.h"

#include <pthread.h>

#include <condition_variable>
#include <cstdlib>
#include <exception>
#include <mutex>
#include <new>
#include <string>
#include <system_error>

#include "base/available_parallelism.h"
#include "base/stop_request.h"

namespace qm {
namespace {

thread_local bool tls_in_parallel_worker = false;
thread_local std::uint32_t tls_worker_count_override = 0;

std::optional<std::string_view> env_text(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr) return std::nullopt;
    return std::string_view(value);
}

std::size_t worker_stack_bytes() {
    static const std::size_t bytes = resolve_worker_stack_bytes(env_text(kThreadStackEnvVar));
    return bytes;
}

// Starts `entry(argument)` on a new thread with the worker stack size; the error is the system's.
int start_thread(pthread_t& thread, void* (*entry)(void*), void* argument) {
    pthread_attr_t attr;
    QM_VERIFY(pthread_attr_init(&attr) == 0);
    int error = pthread_attr_setstacksize(&attr, worker_stack_bytes());
    if (error == 0) error = pthread_create(&thread, &attr, entry, argument);
    pthread_attr_destroy(&attr);
    return error;
}

std::string spawn_failure(int error) { return "failed to spawn thread: " + std::system_category().message(error); }

}  // namespace

struct ScopedThreads::Worker {
    std::function<void()> body;
    const StopRequest* stop = nullptr;
    pthread_t thread{};
    bool failed = false;
    bool out_of_memory = false;
};

void* ScopedThreads::thread_main(void* raw) {
    auto& worker = *static_cast<Worker*>(raw);
    tls_in_parallel_worker = true;
    const StopScope stop(worker.stop);
    // A failure must not escape the thread (that would end the process); it is carried to the
    // caller, which fails the whole call after the join. Running out of memory is carried as
    // such, so the caller sees the same failure as on its own thread.
    try {
        worker.body();
    } catch (const std::bad_alloc&) {
        worker.out_of_memory = true;
    } catch (...) {
        worker.failed = true;
    }
    return nullptr;
}

std::optional<std::uint32_t> parse_worker_count(std::optional<std::string_view> text) {
    if (!text) return std::nullopt;
    std::string_view digits = *text;
    if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
    if (digits.empty()) return std::nullopt;
    std::uint64_t value = 0;
    for (const char ch : digits) {
        if (ch < '0' || ch > '9') return std::nullopt;
        value = value * 10 + static_cast<std::uint64_t>(ch - '0');
        if (value > UINT32_MAX) return std::nullopt;
    }
    if (value == 0) return std::nullopt;
    return static_cast<std::uint32_t>(value);
}

std::uint32_t resolve_worker_count(std::optional<std::string_view> threads_var,
                                   std::optional<std::string_view> generic_var,
                                   std::optional<std::uint32_t> available) {
    if (auto count = parse_worker_count(threads_var)) return *count;
    if (auto count = parse_worker_count(generic_var)) return *count;
    if (available && *available > 0) return *available;
    return 1;
}

std::size_t resolve_worker_stack_bytes(std::optional<std::string_view> text) {
    if (!text || text->empty()) return kDefaultWorkerStackBytes;
    std::size_t value = 0;
    for (const char ch : *text) {
        if (ch < '0' || ch > '9') return kDefaultWorkerStackBytes;
        if (__builtin_mul_overflow(value, std::size_t{10}, &value) ||
            __builtin_add_overflow(value, static_cast<std::size_t>(ch - '0'), &value))
            return kDefaultWorkerStackBytes;
    }
    return value < kMinWorkerStackBytes ? kDefaultWorkerStackBytes : value;
}

std::uint32_t configured_worker_count() {
    static const std::uint32_t count = resolve_worker_count(
        env_text(kThreadsEnvVar), env_text(kGenericThreadsEnvVar), available_parallelism());
    return count;
}

std::uint32_t effective_worker_count() {
    if (tls_in_parallel_worker) return 1;
    if (tls_worker_count_override != 0) return tls_worker_count_override;
    return configured_worker_count();
}

std::uint32_t spawn_worker_count() { return std::min(effective_worker_count(), kMaxSpawnWorkers); }

bool in_parallel_worker() { return tls_in_parallel_worker; }

WorkerCountOverride::WorkerCountOverride(std::uint32_t count) : saved_(tls_worker_count_override) {
    tls_worker_count_override = count == 0 ? 1 : count;
}

WorkerCountOverride::~WorkerCountOverride() { tls_worker_count_override = saved_; }

ScopedThreads::ScopedThreads() = default;

ScopedThreads::~ScopedThreads() { join_all(); }

Result<Unit, std::string> ScopedThreads::spawn(std::function<void()> body) {
    auto worker = std::make_unique<Worker>();
    worker->body = std::move(body);
    worker->stop = current_stop_request();
    if (const int error = start_thread(worker->thread, thread_main, worker.get()); error != 0)
        return make_err(spawn_failure(error));
    workers_.push_back(std::move(worker));
    return Unit{};
}

JoinOutcome ScopedThreads::join_all() {
    JoinOutcome outcome = JoinOutcome::Finished;
    for (const auto& worker : workers_) {
        QM_VERIFY(pthread_join(worker->thread, nullptr) == 0);
        if (worker->out_of_memory) outcome = JoinOutcome::OutOfMemory;
        else if (worker->failed && outcome == JoinOutcome::Finished) outcome = JoinOutcome::Failed;
    }
    workers_.clear();
    return outcome;
}

struct CallThread::State {
    std::function<void()> body;
    pthread_t thread{};
    bool joined = false;
    std::mutex mutex;
    std::condition_variable ended;
    bool done = false;
    std::exception_ptr failure;

    static void* main(void* raw) {
        auto& state = *static_cast<State*>(raw);
        std::exception_ptr failure;
        // Carried to the calling thread, which throws it again after the join.
        try {
            state.body();
        } catch (...) {
            failure = std::current_exception();
        }
        const std::lock_guard lock(state.mutex);
        state.failure = std::move(failure);
        state.done = true;
        state.ended.notify_all();
        return nullptr;
    }
};

CallThread::CallThread(std::unique_ptr<State> state) : state_(std::move(state)) {}

Result<std::unique_ptr<CallThread>, std::string> CallThread::start(std::function<void()> body) {
    auto state = std::make_unique<State>();
    state->body = std::move(body);
    if (const int error = start_thread(state->thread, State::main, state.get()); error != 0)
        return make_err(spawn_failure(error));
    return std::unique_ptr<CallThread>(new CallThread(std::move(state)));
}

CallThread::~CallThread() { join(); }

bool CallThread::wait_for(std::chrono::milliseconds slice) {
    std::unique_lock lock(state_->mutex);
    return state_->ended.wait_for(lock, slice, [this] { return state_->done; });
}

void CallThread::join() noexcept {
    if (state_->joined) return;
    QM_VERIFY(pthread_join(state_->thread, nullptr) == 0);
    state_->joined = true;
}

void CallThread::finish() {
    join();
    if (state_->failure) std::rethrow_exception(std::exchange(state_->failure, nullptr));
}

void rethrow_failure(JoinOutcome outcome) {
    if (outcome == JoinOutcome::OutOfMemory) throw std::bad_alloc();
    if (outcome == JoinOutcome::Failed) throw Panic("a scoped thread panicked");
}

namespace parallel_detail {

void run_scoped_chunks(std::size_t chunk_count, ChunkBody body, void* context) {
    std::optional<std::string> spawn_error;
    ScopedThreads threads;
    for (std::size_t k = 0; k < chunk_count && !spawn_error; ++k) {
        if (auto spawned = threads.spawn([body, context, k] { body(context, k); }); spawned.is_err())
            spawn_error = spawned.error();
    }
    // Every started worker is joined before anything is reported, so no thread outlives the
    // items and results it borrows.
    const JoinOutcome outcome = threads.join_all();
    if (spawn_error) throw Panic(*spawn_error);
    rethrow_failure(outcome);
}

}  // namespace parallel_detail
}  // namespace qm
