#include "base/parallel.h"

#include <pthread.h>
#include <unistd.h>

#include <algorithm>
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

// Runs a worker's body with its starter's stop request. A failure must not escape the thread
// (that would end the process); it is carried to the caller, which fails the whole call after
// the join. Running out of memory is carried as such, so the caller sees the same failure as
// on its own thread.
template <typename Body>
JoinOutcome run_worker_body(const StopRequest* stop_request, Body&& body) {
    const StopScope stop(stop_request);
    try {
        body();
    } catch (const std::bad_alloc&) {
        return JoinOutcome::OutOfMemory;
    } catch (...) {
        return JoinOutcome::Failed;
    }
    return JoinOutcome::Finished;
}

// The worse of two ends: running out of memory, then failing, then finishing.
JoinOutcome worse(JoinOutcome a, JoinOutcome b) {
    if (a == JoinOutcome::OutOfMemory || b == JoinOutcome::OutOfMemory) return JoinOutcome::OutOfMemory;
    if (a == JoinOutcome::Failed || b == JoinOutcome::Failed) return JoinOutcome::Failed;
    return JoinOutcome::Finished;
}

}  // namespace

struct ScopedThreads::Worker {
    std::function<void()> body;
    const StopRequest* stop = nullptr;
    pthread_t thread{};
    JoinOutcome outcome = JoinOutcome::Finished;
};

void* ScopedThreads::thread_main(void* raw) {
    auto& worker = *static_cast<Worker*>(raw);
    tls_in_parallel_worker = true;
    worker.outcome = run_worker_body(worker.stop, worker.body);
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
    // The room is made first: once the thread runs, its record must not be lost to a failed push.
    workers_.reserve(workers_.size() + 1);
    if (const int error = start_thread(worker->thread, thread_main, worker.get()); error != 0)
        return make_err(spawn_failure(error));
    workers_.push_back(std::move(worker));
    return Unit{};
}

JoinOutcome ScopedThreads::join_all() {
    JoinOutcome outcome = JoinOutcome::Finished;
    for (const auto& worker : workers_) {
        QM_VERIFY(pthread_join(worker->thread, nullptr) == 0);
        outcome = worse(outcome, worker->outcome);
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
    // Made before the thread starts, so that nothing allocates once the thread uses the state.
    std::unique_ptr<CallThread> call(new CallThread(std::move(state)));
    State& started = *call->state_;
    if (const int error = start_thread(started.thread, State::main, &started); error != 0) {
        started.joined = true;  // there is no thread to wait for
        return make_err(spawn_failure(error));
    }
    return call;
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

// Threads that stay parked between maps and take the chunks of the next one: a map's chunks
// often take less time than starting and ending a thread with its stack, and a render runs
// hundreds of maps. The pool grows to the most threads that maps running at once have asked
// for, and its threads live until the process ends.
class WorkerPool {
public:
    // The chunks of one map and how its workers ended.
    struct Batch {
        parallel_detail::ChunkBody body;
        void* context;
        const StopRequest* stop;
        std::mutex mutex;
        std::condition_variable all_ended;
        std::size_t running = 0;
        JoinOutcome outcome = JoinOutcome::Finished;
    };

    // The pool of this process; a child forked from a process with a pool starts its own, since
    // the threads did not come along.
    static WorkerPool& current() {
        static std::mutex created_lock;
        static WorkerPool* pool = nullptr;
        const std::lock_guard lock(created_lock);
        // The old pool is left behind in a forked child: its threads and locks are not there.
        if (pool == nullptr || pool->owner_ != getpid()) pool = new WorkerPool();
        return *pool;
    }

    // Hands chunk k of the batch to the k-th of `count` distinct threads; the error is the
    // system's when a thread could not be started, after which fewer chunks run.
    std::optional<std::string> start(Batch& batch, std::size_t count) {
        std::vector<Worker*> taken;
        taken.reserve(count);
        {
            const std::lock_guard lock(mutex_);
            while (taken.size() < count && !idle_.empty()) {
                taken.push_back(idle_.back());
                idle_.pop_back();
            }
        }
        std::optional<std::string> spawn_error;
        try {
            while (taken.size() < count) {
                auto worker = std::make_unique<Worker>();
                worker->pool = this;
                // Room among the idle for every worker there is, so that a worker going idle
                // never allocates: its thread has nowhere to report running out of memory.
                {
                    const std::lock_guard lock(mutex_);
                    idle_.reserve(created_ + 1);
                }
                if (const int error = start_thread(worker->thread, worker_main, worker.get()); error != 0) {
                    spawn_error = spawn_failure(error);
                    break;
                }
                {
                    const std::lock_guard lock(mutex_);
                    ++created_;
                }
                // Workers are never destroyed: the thread keeps using its record until the process ends.
                taken.push_back(worker.release());
            }
        } catch (const std::bad_alloc&) {
            // Nothing is handed yet: the workers taken go back among the idle, which has room.
            const std::lock_guard lock(mutex_);
            for (Worker* worker : taken) idle_.push_back(worker);
            throw;
        }
        {
            const std::lock_guard lock(batch.mutex);
            batch.running = taken.size();
        }
        for (std::size_t k = 0; k < taken.size(); ++k) taken[k]->hand(batch, k);
        return spawn_error;
    }

    // Waits until every worker the batch started has ended and says how the worst ended.
    static JoinOutcome join(Batch& batch) {
        std::unique_lock lock(batch.mutex);
        batch.all_ended.wait(lock, [&] { return batch.running == 0; });
        return batch.outcome;
    }

private:
    struct Worker {
        WorkerPool* pool = nullptr;
        pthread_t thread{};
        std::mutex mutex;
        std::condition_variable handed;
        Batch* batch = nullptr;
        std::size_t chunk = 0;

        void hand(Batch& next, std::size_t next_chunk) {
            {
                const std::lock_guard lock(mutex);
                batch = &next;
                chunk = next_chunk;
            }
            handed.notify_one();
        }
    };

    WorkerPool() : owner_(getpid()) {}

    static void* worker_main(void* raw) {
        auto& worker = *static_cast<Worker*>(raw);
        tls_in_parallel_worker = true;
        while (true) {
            Batch* batch = nullptr;
            std::size_t chunk = 0;
            {
                std::unique_lock lock(worker.mutex);
                worker.handed.wait(lock, [&] { return worker.batch != nullptr; });
                batch = std::exchange(worker.batch, nullptr);
                chunk = worker.chunk;
            }
            const JoinOutcome outcome =
                run_worker_body(batch->stop, [batch, chunk] { batch->body(batch->context, chunk); });
            // Back among the idle before the batch can end, so that the caller's next map finds it.
            {
                const std::lock_guard lock(worker.pool->mutex_);
                worker.pool->idle_.push_back(&worker);
            }
            // The caller may free the batch as soon as the lock is let go.
            const std::lock_guard lock(batch->mutex);
            batch->outcome = worse(batch->outcome, outcome);
            if (--batch->running == 0) batch->all_ended.notify_one();
        }
    }

    const pid_t owner_;
    std::mutex mutex_;
    std::vector<Worker*> idle_;
    std::size_t created_ = 0;  // workers started; idle_ has room for them all
};

}  // namespace parallel_detail

struct BackgroundTask::State {
    std::function<void()> body;
    std::exception_ptr failure;
    parallel_detail::WorkerPool::Batch batch{&State::run, nullptr, nullptr, {}, {}, 0, JoinOutcome::Finished};

    static void run(void* raw, std::size_t) {
        auto& state = *static_cast<State*>(raw);
        // Carried to the caller as it is, which throws it again from finish().
        try {
            state.body();
        } catch (...) {
            state.failure = std::current_exception();
        }
    }
};

BackgroundTask::BackgroundTask(std::unique_ptr<State> state) : state_(std::move(state)) {}

std::unique_ptr<BackgroundTask> BackgroundTask::start(std::function<void()> body) {
    auto state = std::make_unique<State>();
    state->body = std::move(body);
    state->batch.context = state.get();
    state->batch.stop = current_stop_request();
    // No worker started: the batch has nothing running, and the body runs here.
    if (parallel_detail::WorkerPool::current().start(state->batch, 1)) State::run(state.get(), 0);
    return std::unique_ptr<BackgroundTask>(new BackgroundTask(std::move(state)));
}

BackgroundTask::~BackgroundTask() { (void)parallel_detail::WorkerPool::join(state_->batch); }

void BackgroundTask::finish() {
    (void)parallel_detail::WorkerPool::join(state_->batch);
    if (state_->failure) std::rethrow_exception(std::exchange(state_->failure, nullptr));
}

void release_on_owner_threads(std::span<const std::thread::id> owners, const std::function<void(std::size_t)>& release) {
    std::vector<std::thread::id> threads(owners.begin(), owners.end());
    std::sort(threads.begin(), threads.end());
    threads.erase(std::unique(threads.begin(), threads.end()), threads.end());
    const auto group_of = [&threads](std::thread::id id) -> std::optional<std::size_t> {
        const auto it = std::lower_bound(threads.begin(), threads.end(), id);
        if (it == threads.end() || *it != id) return std::nullopt;
        return static_cast<std::size_t>(it - threads.begin());
    };
    std::vector<std::vector<std::size_t>> groups(threads.size());
    for (std::size_t i = 0; i < owners.size(); ++i) groups[*group_of(owners[i])].push_back(i);
    // Written only by the group's owner, and read after the join.
    std::vector<char> released(groups.size(), 0);
    const auto release_group = [&](std::size_t group) {
        for (const std::size_t item : groups[group]) release(item);
        released[group] = 1;
    };
    const std::size_t workers = spawn_worker_count();
    const std::thread::id caller = std::this_thread::get_id();
    const bool made_elsewhere = std::any_of(threads.begin(), threads.end(), [caller](std::thread::id owner) {
        return owner != caller && owner != std::thread::id();
    });
    if (workers >= 2 && made_elsewhere) {
        // As many workers as the maps before took: the pool hands the ones that went idle last,
        // which are the threads of those maps.
        auto own_group = [&] {
            if (const std::optional<std::size_t> group = group_of(std::this_thread::get_id())) release_group(*group);
        };
        using OwnGroup = decltype(own_group);
        parallel_detail::run_scoped_chunks(
            workers, [](void* raw, std::size_t) { (*static_cast<OwnGroup*>(raw))(); }, &own_group);
    }
    for (std::size_t group = 0; group < groups.size(); ++group)
        if (released[group] == 0) release_group(group);
}

namespace parallel_detail {

void run_scoped_chunks(std::size_t chunk_count, ChunkBody body, void* context) {
    WorkerPool::Batch batch{body, context, current_stop_request(), {}, {}, 0, JoinOutcome::Finished};
    const std::optional<std::string> spawn_error = WorkerPool::current().start(batch, chunk_count);
    // Every started worker has ended before anything is reported, so no thread outlives the
    // items and results it borrows.
    const JoinOutcome outcome = WorkerPool::join(batch);
    if (spawn_error) throw Panic(*spawn_error);
    rethrow_failure(outcome);
}

}  // namespace parallel_detail
}  // namespace qm
