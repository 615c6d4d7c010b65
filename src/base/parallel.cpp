#include "base/parallel.h"

#include <pthread.h>

#include <climits>
#include <cstdlib>
#include <exception>
#include <new>
#include <string>
#include <system_error>

#include "base/available_parallelism.h"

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

struct WorkerSlot {
    parallel_detail::ChunkBody body = nullptr;
    void* context = nullptr;
    std::size_t chunk = 0;
    bool failed = false;
    bool out_of_memory = false;
};

void* worker_main(void* raw) {
    auto& slot = *static_cast<WorkerSlot*>(raw);
    const bool previous = tls_in_parallel_worker;
    tls_in_parallel_worker = true;
    // A failure must not escape the thread (that would end the process); it is carried to the
    // caller, which fails the whole call after the join. Running out of memory is carried as
    // such, so the caller sees the same failure as on its own thread.
    try {
        slot.body(slot.context, slot.chunk);
    } catch (const std::bad_alloc&) {
        slot.out_of_memory = true;
    } catch (...) {
        slot.failed = true;
    }
    tls_in_parallel_worker = previous;
    return nullptr;
}

}  // namespace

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
    return value;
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

bool in_parallel_worker() { return tls_in_parallel_worker; }

WorkerCountOverride::WorkerCountOverride(std::uint32_t count) : saved_(tls_worker_count_override) {
    tls_worker_count_override = count == 0 ? 1 : count;
}

WorkerCountOverride::~WorkerCountOverride() { tls_worker_count_override = saved_; }

namespace parallel_detail {

void run_scoped_chunks(std::size_t chunk_count, ChunkBody body, void* context) {
    std::vector<WorkerSlot> slots(chunk_count);
    std::vector<pthread_t> threads;
    threads.reserve(chunk_count);

    pthread_attr_t attr;
    QM_VERIFY(pthread_attr_init(&attr) == 0);
    std::size_t stack = worker_stack_bytes();
    if (stack < static_cast<std::size_t>(PTHREAD_STACK_MIN)) stack = PTHREAD_STACK_MIN;
    int spawn_error = pthread_attr_setstacksize(&attr, stack);

    if (spawn_error == 0) {
        for (std::size_t k = 0; k < chunk_count; ++k) {
            slots[k] = WorkerSlot{body, context, k, false, false};
            pthread_t thread;
            spawn_error = pthread_create(&thread, &attr, worker_main, &slots[k]);
            if (spawn_error != 0) break;
            threads.push_back(thread);
        }
    }
    pthread_attr_destroy(&attr);

    // Every started worker is joined before anything is reported, so no thread outlives the
    // items and results it borrows.
    bool failed = false;
    bool out_of_memory = false;
    for (std::size_t k = 0; k < threads.size(); ++k) {
        QM_VERIFY(pthread_join(threads[k], nullptr) == 0);
        failed = failed || slots[k].failed;
        out_of_memory = out_of_memory || slots[k].out_of_memory;
    }
    if (spawn_error != 0)
        throw Panic("failed to spawn thread: " + std::system_category().message(spawn_error));
    if (out_of_memory) throw std::bad_alloc();
    if (failed) throw Panic("a scoped thread panicked");
}

}  // namespace parallel_detail
}  // namespace qm
